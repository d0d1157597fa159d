// The two playlist writers: M3U (ANSI code page, or UTF-8 with a byte order mark for ".m3u8")
// and PLS (ANSI), with entry paths reduced against a base folder. They build the file's bytes;
// SavePlaylistFile writes them as a new file that then replaces the old one, so a failed or
// interrupted save never leaves a torn list.
#pragma once

#include "playlist/PlaylistReaders.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class FileSystem;

// One entry as a writer sees it. Title and length are written only when infoKnown.
struct WritableEntry {
    std::u16string path;
    std::u16string title;
    std::int32_t lengthSeconds = -1; // -1: no length
    bool infoKnown = false;
    std::int32_t repeatCount = 0; // PLS "RepeatN" when > 0
};

// An entry as the writers read it from a list in place (no copy of its texts).
struct WritableView {
    std::u16string_view path;
    std::u16string_view title;
    std::int32_t lengthSeconds = -1;
    bool infoKnown = false;
    std::int32_t repeatCount = 0;
};
// Calls its argument once per entry to write, in list order.
using WritableWalk = std::function<void(const std::function<void(const WritableView &)> &)>;
// A walk over entries held in a span (which must outlive the walk).
[[nodiscard]] WritableWalk WalkOf(std::span<const WritableEntry> entries);
[[nodiscard]] WritableWalk WalkOf(std::span<const WritableView> views);

// How a path or title becomes ANSI bytes. The player passes its ANSI path rule (the short
// form for names the code page cannot hold); the default is the plain conversion.
using AnsiConverter = std::function<std::string(std::u16string_view)>;

struct WriteOptions {
    // Empty: paths are written as they are. Else each path is reduced against it (see
    // ReduceEntryPath); an M3U path that would then begin with '#' is written whole.
    std::u16string baseDir;
    AnsiConverter ansiPath;  // null: WideToAnsi
    AnsiConverter ansiTitle; // null: WideToAnsi
    // ansiPath gives WideToAnsi's bytes for a path of fewer than kAnsiPathBuffer units that the
    // code page holds exactly (as ToAnsiPath does); such paths are then converted without it.
    bool ansiPathKeepsHeldPaths = false;
};

// "#EXTM3U", then per entry "#EXTINF:seconds,title" (when infoKnown) and the path, every line
// ending in CR LF. Line breaks in titles become blanks; a path is cut at a line break, and an
// entry whose path is blank is left out.
[[nodiscard]] std::string FormatM3uList(std::span<const WritableEntry> entries,
                                        ListEncoding encoding, const WriteOptions &options);
[[nodiscard]] std::string FormatM3uList(const WritableWalk &walk, ListEncoding encoding,
                                        const WriteOptions &options);

// FormatM3uList's bytes, byte for byte, handed to emit in pieces of pieceBytes (the last may be
// shorter), so that a long list is written out as it is made. Entries without line breaks or
// surrogates are built straight into the piece. False when emit returned false (nothing more is handed on).
using ByteEmitter = std::function<bool(std::span<const std::uint8_t>)>;
inline constexpr std::size_t kM3uPieceBytes = std::size_t{1} << 20;
bool WriteM3uList(const WritableWalk &walk, ListEncoding encoding, const WriteOptions &options,
                  const ByteEmitter &emit, std::size_t pieceBytes = kM3uPieceBytes);

// "[playlist]", "FileN=", "TitleN=" and "LengthN=" (when infoKnown), "RepeatN=" (when > 0),
// "NumberOfEntries=", "Version=2"; N counts the written entries from 1.
[[nodiscard]] std::string FormatPlsList(std::span<const WritableEntry> entries,
                                        const WriteOptions &options);
[[nodiscard]] std::string FormatPlsList(const WritableWalk &walk, const WriteOptions &options);

enum class SaveFormat { M3uAnsi, M3uUtf8, Pls };
// ".pls" (any case) -> Pls, ".m3u8" -> M3uUtf8, anything else -> M3uAnsi.
[[nodiscard]] SaveFormat SaveFormatFor(std::u16string_view path);

// Formats the list for path's type and replaces the file as a whole. With relative true the
// base is options.baseDir when set (the default list's base), else the file's own folder; PLS
// paths are always relative to the PLS file's folder. False when the file could not be written
// (the old one is then untouched).
bool SavePlaylistFile(FileSystem &fs, std::u16string_view path,
                      std::span<const WritableEntry> entries, bool relative,
                      WriteOptions options = {});
bool SavePlaylistFile(FileSystem &fs, std::u16string_view path, const WritableWalk &walk,
                      bool relative, WriteOptions options = {});

} // namespace velmor
