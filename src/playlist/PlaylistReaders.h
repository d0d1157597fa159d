// Readers of the playlist formats: M3U and M3U8 (ANSI or UTF-8, "#EXTINF", relative and
// absolute entries, "file://" addresses), PLS (FileN/TitleN/LengthN/RepeatN in number order,
// gaps skipped) and the "[Reference]" stub. They read from a ByteSource in pieces, never hold a
// whole file, drop over-long lines, and hand items to a sink in chunks, so a list of a million
// entries loads in one batch and a hostile file ends with what can be read.
#pragma once

#include "playlist/PlaylistFileAccess.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmor {

// A line longer than this (bytes) is skipped whole: no path or title is that long.
inline constexpr std::size_t kMaxPlaylistLineBytes = 64 * 1024;
// Items handed to the sink at once.
inline constexpr std::size_t kPlaylistChunkItems = 4096;

// One item as a list holds it, its path already resolved.
struct PlaylistItem {
    std::u16string path;
    std::optional<std::u16string> title; // none: the player looks one up
    std::int32_t lengthMs = -1;          // -1: unknown
    // Extra values by key ("Repeat" from PLS), in file order.
    std::vector<std::pair<std::u16string, std::u16string>> info;
};

// Receives the items in file order. Items may be moved from. Returning false stops the read.
class PlaylistItemSink {
public:
    [[nodiscard]] virtual bool Items(std::span<PlaylistItem> items) = 0;

protected:
    ~PlaylistItemSink() = default;
};

enum class ListEncoding {
    Ansi, // the ANSI code page, unless the first line with non-ASCII bytes is valid UTF-8
    Utf8
};

struct ReadOptions {
    ListEncoding encoding = ListEncoding::Ansi; // a UTF-8 byte order mark overrides it
    std::u16string baseDir;                     // relative entries are taken against it
};

struct ReadResult {
    std::size_t items = 0;        // handed to the sink
    std::size_t skippedLines = 0; // over-long, or holding control characters
    bool stopped = false;         // the sink asked to stop
};

// ListEncoding::Utf8 for ".m3u8" (any case), Ansi for everything else.
[[nodiscard]] ListEncoding EncodingForList(std::u16string_view pathOrHint);

// Every path line is an item; "#EXTINF:seconds[ attributes],title" right before it gives its
// title and length (fractions and -1 allowed). Other "#" lines and blank lines are skipped, as
// are lines with control characters (binary data). Line ends CR LF, LF or CR.
ReadResult ReadM3u(ByteSource &source, const ReadOptions &options, PlaylistItemSink &sink);

// "[playlist]" keys (outside any section too; other sections are ignored; key names ignore
// case; the first of a repeated key wins). Items are ordered by their number, whatever
// NumberOfEntries says; a number without File is skipped. Length is in seconds.
ReadResult ReadPls(ByteSource &source, const ReadOptions &options, PlaylistItemSink &sink);

// The "[Reference]" stub: values of Ref1, Ref2, ... up to the first missing one (or one that
// is "?"), each at most 1039 characters, empty values skipped; an "http://" value whose last
// '/' or '.' is a '/' (or that has neither) gets a type hint ("&=.wma" after a '?', else
// "?.wma"). UTF-16 (with its byte order mark), UTF-8 (with its mark) or ANSI text.
[[nodiscard]] std::vector<std::u16string> ReadReference(ByteSource &source);

// The reader for a type hint (".m3u", ".m3u8", ".pls"), or for the content when its first
// bytes name a format ("#EXTM3U", "[playlist]"; these win over the hint).
enum class ListFormat { None, M3u, Pls, Reference };
[[nodiscard]] ListFormat FormatForHint(std::u16string_view typeHint);
[[nodiscard]] ListFormat FormatFor(std::u16string_view typeHint,
                                   std::span<const std::uint8_t> head);

// Collects every item (tests, tools).
class CollectingSink final : public PlaylistItemSink {
public:
    std::vector<PlaylistItem> items;
    bool Items(std::span<PlaylistItem> chunk) override {
        for (PlaylistItem &item : chunk)
            items.push_back(std::move(item));
        return true;
    }
};

} // namespace velmor
