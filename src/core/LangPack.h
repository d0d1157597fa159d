// Language packs: which entries of a ".vlz" archive are unpacked and where, the unpacking into
// the scratch directory, and the choice of the library that serves the program's resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class FileSystem;

// Extensions unpacked (compared without regard to case).
inline constexpr std::u16string_view kLangPackExtensions[] = {
    u"lng", u"ini", u"txt", u"png", u"bmp", u"gif", u"jpg", u"xml", u"dll",
};

// Refused: larger entries (uncompressed), and more than this in all.
inline constexpr std::uint64_t kLangPackEntryMaxBytes = 64u << 20;
inline constexpr std::uint64_t kLangPackTotalMaxBytes = 512u << 20;
inline constexpr std::size_t kLangPackMaxEntries = 4096;

// Where an archive entry goes, relative to the scratch directory ('\' separated), or nullopt
// when it is not unpacked. Entries of an unpacked extension go under their bare file name,
// except those below a folder named "freeform" (either separator, any case), which keep their
// path below it. Never leaves the scratch directory: names with "." or ".." parts, absolute
// paths, drive letters or stream colons, reserved device names, control or wildcard characters
// are refused, as are empty names.
std::optional<std::u16string> LangPackEntryTarget(std::u16string_view entryName);

struct ExtractedLibrary {
    std::u16string name; // the entry's file name (e.g. "Velmor.lng")
    std::u16string path; // where it was written
};

struct LangPackExtraction {
    bool opened = false;                     // false: no archive (nothing written)
    std::vector<ExtractedLibrary> libraries; // the ".lng" files, in archive order
    std::size_t filesWritten = 0;
    std::size_t entriesSkipped = 0; // not unpacked: other types, hostile names, broken, too large
};

// Unpacks the archive at zipPath (read whole through fs, so no path encoding is involved)
// into scratchDir, which is created. Entry names are UTF-8 when the archive says so, else ANSI.
// A broken entry is skipped; the others are still unpacked. The ".lng" files are resource
// libraries of the pack: they must be loaded as data files (never as code) by the caller.
LangPackExtraction ExtractLanguagePack(std::u16string_view zipPath, std::u16string_view scratchDir,
                                       FileSystem &fs);

struct LangLibraryInfo {
    std::u16string name;       // file name of the library
    std::u16string identifier; // text of its string 65535 (a braced 128-bit identifier)
};

// The library that serves the program's resources: the first whose identifier equals
// programIdentifier (any case), else the first named like the program file with the extension
// ".lng" (any case), else nullopt (the program module serves).
std::optional<std::size_t> ChooseResourceLibrary(std::span<const LangLibraryInfo> libraries,
                                                 std::u16string_view programIdentifier,
                                                 std::u16string_view programFileName);

// `langpack` values: a ".vlz" value names an archive (a bare name lies in langDir), any other
// value only a directory and loads nothing: nullopt.
std::optional<std::u16string> LangPackArchivePath(std::u16string_view langpack,
                                                  std::u16string_view langDir);

} // namespace velmor
