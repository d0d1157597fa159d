// Reading and writing the player's own list files: M3U in the ANSI code page and M3U8 in UTF-8
// with a byte order mark, "#EXTM3U" header, "#EXTINF:len,title" lines, one path per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class FileSystem;
class Playlist;

// One entry as a list file holds it. Paths and titles are UTF-16.
struct M3uEntry {
    std::u16string path;
    std::u16string title{};
    std::int32_t lengthSeconds = -1; // -1: no length
    bool infoKnown = false;          // title and length are written (an "#EXTINF" line)
};

enum class M3uEncoding { Ansi, Utf8 };

// Utf8 for the extension ".m3u8" (any case), Ansi for everything else.
[[nodiscard]] M3uEncoding EncodingForListFile(std::u16string_view path);

// Every path line becomes an entry, in file order; the "#EXTINF" line right before it gives its
// title and length. Line ends may be CR LF, LF or CR; blank lines and other "#" lines are
// skipped. A UTF-8 byte order mark makes the text UTF-8 whatever `encoding` says. Relative
// paths are resolved against baseDir (see ResolveListPath). Never fails: malformed lengths read
// as -1 and undecodable bytes become U+FFFD (UTF-8) or the code page's idea of them (ANSI).
[[nodiscard]] std::vector<M3uEntry> ParseM3u(std::span<const std::uint8_t> bytes,
                                             M3uEncoding encoding, std::u16string_view baseDir);

// The file's bytes, lines ending in CR LF. With a non-empty baseDir each path is written
// relative to it where that reads back as the same path (see ListLinePath); a relative path
// that would begin with '#' is written whole instead. Line breaks inside titles become blanks so that no entry is split; a path
// holding a line break cannot be represented and is written as far as the first break.
[[nodiscard]] std::vector<std::uint8_t>
FormatM3u(std::span<const M3uEntry> entries, M3uEncoding encoding, std::u16string_view baseDir);

// A path as read from a list: addresses ("scheme://") and absolute paths ("X:\...", "\\server")
// stay as they are; "\dir\f" takes the base's drive; anything else is joined to baseDir.
// An empty baseDir leaves every path unchanged.
[[nodiscard]] std::u16string ResolveListPath(std::u16string_view path, std::u16string_view baseDir);

// The reverse: a path below baseDir (whole components, letter case ignored) becomes the rest
// after it; a path on the base's drive loses the drive letter and colon; UNC paths, addresses
// and paths elsewhere stay whole. baseDir may end in a backslash.
[[nodiscard]] std::u16string RelativeListPath(std::u16string_view path,
                                              std::u16string_view baseDir);

// ---- the player's own list ("Velmor.m3u8" and "Velmor.m3u") ----

struct DefaultListFiles {
    std::u16string m3u8;    // the full list, read first
    std::u16string m3u;     // the ANSI copy for older readers
    std::u16string baseDir; // relative entries are resolved against it and written relative to it
};

// UI thread, at start-up. Appends the entries of the m3u8 file, or, when it is missing or
// cannot be read, of the m3u file, which is then written out as m3u8 at once (only when the
// m3u8 file is missing: an unreadable one is never overwritten here). Entries without an
// "#EXTINF" title get the model's title lookup. Returns the number of entries added.
std::size_t LoadDefaultList(Playlist &playlist, FileSystem &fs, const DefaultListFiles &files);

// The entries a list file holds, in list order: entries with alternatives or an extra text are
// not written (they come from playlist sources that are loaded again).
[[nodiscard]] std::vector<M3uEntry> WritableEntries(const Playlist &playlist);

// Writes m3u8, then m3u, each replacing its file as a whole (a failed or interrupted write
// leaves the previous file). False when either write failed.
bool SaveDefaultList(const Playlist &playlist, FileSystem &fs, const DefaultListFiles &files);

} // namespace velmor
