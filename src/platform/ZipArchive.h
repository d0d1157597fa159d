// Zip archives read whole into memory through minizip, and unpacked under a directory with the
// entry-name safety rules and size caps every package kind shares (language packs, skins).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class FileSystem;

// Archives larger than this are not read at all.
inline constexpr std::uint64_t kZipArchiveMaxBytes = 256u << 20;

struct ZipLimits {
    std::uint64_t entryMaxBytes = 0; // uncompressed, as declared and as actually inflated
    std::uint64_t totalMaxBytes = 0; // everything written
    std::size_t maxEntries = 0;      // entries visited; the walk stops there
};

// The parts of an entry name ('/' and '\' both separate), or nullopt when the name could point
// anywhere but below the directory it is unpacked into: empty, a leading separator (absolute or
// a share), any ':' (a drive letter or an alternate stream), a "." or ".." part, or an
// embedded zero.
std::optional<std::vector<std::u16string_view>> SplitEntryName(std::u16string_view name);
// A part that names a file or folder of its own inside its parent, and nothing else: not empty,
// no trailing dot or blank (Windows would drop them), no control or wildcard characters, not a
// reserved device name (IsReservedDeviceName: CON, NUL, COM0-COM9, ..., with or without an
// extension).
bool IsPlainPathComponent(std::u16string_view part);
// True when path, after dir and one separator, holds only plain parts: the final check before
// a file is written.
bool PathStaysInside(std::u16string_view path, std::u16string_view dir);

struct ZipWrittenFile {
    std::u16string target; // relative to the directory, '\' separated
    std::u16string path;   // where it was written
};

struct ZipExtraction {
    std::size_t filesWritten = 0;
    std::size_t entriesSkipped = 0; // not unpacked: refused by the rule, hostile, broken, too large
    bool entryLimitReached = false; // the walk stopped at ZipLimits::maxEntries
    std::vector<ZipWrittenFile> files; // in archive order (a later duplicate appears again)
};

// Where an entry goes, relative to the directory, or nullopt to skip it. The rule sees the
// decoded entry name (UTF-8 when the archive says so, else ANSI).
using ZipTargetRule = std::function<std::optional<std::u16string>(std::u16string_view name)>;

class ZipArchive {
public:
    // Reads the file whole through fs (so no path encoding is involved); nullptr when it cannot
    // be read, is larger than kZipArchiveMaxBytes or is not a zip archive.
    static std::unique_ptr<ZipArchive> OpenFile(FileSystem &fs, std::u16string_view path);
    static std::unique_ptr<ZipArchive> OpenBytes(std::vector<std::uint8_t> bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // The decoded names of the first maxEntries entries (an unreadable name is left out).
    std::vector<std::u16string> EntryNames(std::size_t maxEntries);

    // Unpacks every entry the rule accepts into dir (which must exist), creating sub-folders.
    // An entry that is broken, encrypted, larger than its cap (declared or inflated), would
    // pass the total cap, or whose file cannot be written is skipped; the others go on. A later
    // entry of the same target replaces the earlier file.
    ZipExtraction ExtractTo(std::u16string_view dir, FileSystem &fs, const ZipLimits &limits,
                            const ZipTargetRule &rule);

private:
    struct Impl;
    explicit ZipArchive(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace velmor
