// ID3 tags of MPEG audio files: reading ID3v1/v1.1 and ID3v2.2/2.3/2.4 into named fields, and
// editing them for a rewrite of the file: only the frames behind changed fields are replaced.
// Pure functions over byte buffers; no I/O, safe on any input (sizes are bounded by the buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Field name (lower case, as the player asks: "title", "artist", "album", "albumartist",
// "year", "genre", "comment", "track", "disc", "composer", "publisher", "bpm",
// "replaygain_track_gain", "replaygain_track_peak", "replaygain_album_gain",
// "replaygain_album_peak") -> value.
using TagFields = std::map<std::string, std::u16string>;

// The fields this module reads and writes, in display order.
std::span<const std::string_view> Id3FieldNames();
// True when the name (case-insensitive) is one of Id3FieldNames(); sets *canonical to it.
bool IsId3Field(std::string_view name, std::string *canonical = nullptr);

constexpr std::size_t kId3v2HeaderSize = 10;
constexpr std::size_t kId3v1Size = 128;

// From the first 10 bytes of a file: the whole ID3v2 tag's size (header, body, footer), or
// nullopt when the bytes are no ID3v2 header (bad magic, version, or non-syncsafe size).
std::optional<std::uint64_t> Id3v2TotalSize(std::span<const std::uint8_t> header);

// Parses a complete ID3v2 tag (starting with its header). Fields already in *out are
// overwritten by the tag's values. Returns false when the header is invalid; a damaged
// frame ends the walk but keeps the fields read so far.
bool ParseId3v2(std::span<const std::uint8_t> tag, TagFields &out);

// Parses the last 128 bytes of a file as ID3v1(.1); fields are added only where *out has no
// value yet (ID3v2 wins). Text is ISO-8859-1. Returns false when there is no "TAG" block.
bool ParseId3v1(std::span<const std::uint8_t> block, TagFields &out);

// The ID3v1 genre name for a number, or empty.
std::u16string_view Id3v1GenreName(int number);

// A new ID3v2.4 tag holding every non-empty field, UTF-8 encoded, with `padding` zero bytes.
std::vector<std::uint8_t> BuildId3v2(const TagFields &fields, std::size_t padding = 1024);

// Edits a complete ID3v2 tag (from its header; empty when the file has none) for `changes`
// (field name as in Id3FieldNames() -> new value; an empty value removes the field).
// Every frame that carries no changed field (pictures, lyrics, private data, other TXXX and
// described comments, unknown frames) is copied byte for byte, in order; the frames a changed
// field was read from are dropped, and one new frame is appended per non-empty value. The tag
// keeps its version: new 2.4 frames are UTF-8, new 2.2/2.3 frames ISO-8859-1 or UTF-16 with a
// BOM. A whole-tag unsynchronisation of 2.2/2.3 is undone (the flag is optional); extended
// header and footer are dropped (their CRC and sizes would be stale). Without an old tag the
// result is BuildId3v2 of the non-empty values, or empty when there are none.
// nullopt when the tag cannot be edited without losing data: the buffer holds less than the
// header states, the frame list is damaged, or the 2.2 tag is compressed.
std::optional<std::vector<std::uint8_t>>
EditId3v2(std::span<const std::uint8_t> tag, const TagFields &changes, std::size_t padding = 1024);

// A new ID3v1.1 block (fields truncated to their slots; characters outside ISO-8859-1
// become '?').
std::vector<std::uint8_t> BuildId3v1(const TagFields &fields);
// Rewrites in an existing 128-byte "TAG" block only the slots of the fields in `changes`
// (emptied for an empty value); other bytes stay as they are. No-op on a shorter block.
void PatchId3v1(std::span<std::uint8_t> block, const TagFields &changes);

} // namespace velmor
