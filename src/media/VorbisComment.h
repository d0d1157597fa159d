// Vorbis comment blocks (the tag format of FLAC and Ogg Vorbis files): parsing, editing and
// writing them back, and the map from the player's field names to comment keys. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

struct VorbisCommentEntry {
    std::string key;   // as stored (ASCII 0x20..0x7D without '='); compared case-insensitively
    std::string value; // UTF-8 as stored, not validated
};

struct VorbisComments {
    std::string vendor;
    std::vector<VorbisCommentEntry> entries; // in file order; a key may repeat
};

// Limits on hostile input: a block claiming more is rejected, never allocated.
inline constexpr std::size_t kMaxVorbisCommentEntries = 65536;

// Parses a comment block: vendor length and text, entry count, then length-prefixed
// "KEY=value" entries (all lengths 32-bit little-endian). Lengths past the end, more entries
// than kMaxVorbisCommentEntries, or an entry with no '=' or a bad key give nullopt. Bytes after
// the last entry (the Vorbis framing bit, padding) are ignored.
[[nodiscard]] std::optional<VorbisComments> ParseVorbisComment(std::span<const std::uint8_t> block);

// The block for `comments`, in the layout ParseVorbisComment reads (no framing bit).
[[nodiscard]] std::vector<std::uint8_t> SerializeVorbisComment(const VorbisComments &comments);

// The first value stored under `key` (case-insensitive), or nullopt.
[[nodiscard]] std::optional<std::string_view> FindComment(const VorbisComments &comments,
                                                          std::string_view key);

// The comment keys a player field reads, most preferred first ("year" -> DATE, YEAR); empty
// for fields that are not tags. Case-insensitive on the field name.
[[nodiscard]] std::span<const std::string_view> CommentKeysForField(std::string_view field);

// The value of a player field: the first key of CommentKeysForField that is present.
[[nodiscard]] std::optional<std::string_view> FieldComment(const VorbisComments &comments,
                                                           std::string_view field);

// Sets a player field: removes every entry under any of its keys and, unless `value` is empty,
// appends one entry under the preferred key. False for fields that are not tags.
[[nodiscard]] bool SetFieldComment(VorbisComments &comments, std::string_view field,
                                   std::string_view value);

} // namespace velmor
