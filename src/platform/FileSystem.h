// The file operations the platform-free code needs. Paths are UTF-16, Windows style
// (backslashes; the native implementation maps them onto the host file system for tests).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// One name a directory listing gave.
struct DirectoryEntry {
    std::u16string name; // without the directory
    bool directory = false;
    bool link = false; // a symbolic link or junction: never followed by tree walks
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool FileExists(std::u16string_view path) = 0;
    virtual bool DirectoryExists(std::u16string_view path) = 0;
    // Creates one directory level; true when it exists afterwards.
    virtual bool CreateDirectory(std::u16string_view path) = 0;
    // Creates every missing level of path.
    virtual bool CreateDirectories(std::u16string_view path) = 0;
    virtual bool DeleteFile(std::u16string_view path) = 0;
    // Deletes a directory with everything below it.
    virtual bool RemoveTree(std::u16string_view path) = 0;
    virtual bool CopyFile(std::u16string_view from, std::u16string_view to, bool overwrite) = 0;
    virtual std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) = 0;
    // Writes a new file beside the target and moves it over the target, so the target is
    // either the old or the new content.
    virtual bool WriteFileReplacing(std::u16string_view path,
                                    const std::vector<std::uint8_t> &bytes) = 0;
    // The same for content made in pieces (a long playlist is written without holding all of
    // its bytes at once): produce hands each piece in order to its argument, which returns
    // false once a piece could not be written, and returns whether the content is whole. The
    // target is replaced only then. The default collects the pieces for WriteFileReplacing.
    using PieceWriter = std::function<bool(std::span<const std::uint8_t>)>;
    virtual bool WriteFileReplacingInPieces(std::u16string_view path,
                                            const std::function<bool(const PieceWriter &)> &produce) {
        std::vector<std::uint8_t> bytes;
        const PieceWriter collect = [&bytes](std::span<const std::uint8_t> piece) {
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            return true;
        };
        return produce(collect) && WriteFileReplacing(path, bytes);
    }
    // Creates one directory level; true only when this call created it (false when anything of
    // that name existed before), so two processes never share it.
    virtual bool CreateDirectoryExclusive(std::u16string_view path) = 0;

    // The names in dir that match pattern ('*' and '?', letters without regard to case),
    // without "." and "..", in the order the platform lists them; empty when dir cannot be
    // listed.
    virtual std::vector<DirectoryEntry> List(std::u16string_view dir,
                                             std::u16string_view pattern) = 0;
    // The short (8.3) form of an existing path; nullopt when the platform has none for it.
    virtual std::optional<std::u16string> ShortPath(std::u16string_view path) = 0;
    // path made absolute against the current directory; nullopt on failure. Any thread.
    virtual std::optional<std::u16string> FullPath(std::u16string_view path) = 0;
    // The process's current directory, against which relative paths are made full.
    virtual bool SetWorkingDirectory(std::u16string_view dir) = 0;
    // Clears a file's read-only mark; false when there is no such file or it stays read-only.
    virtual bool MakeWritable(std::u16string_view path) {
        (void)path;
        return false;
    }
};

} // namespace velmor
