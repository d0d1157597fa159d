// The file operations the platform-free code needs. Paths are UTF-16, Windows style
// (backslashes; the native implementation maps them onto the host file system for tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

struct DirectoryEntry {
    std::u16string name; // the bare name, never "." or ".."
    bool directory = false;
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
    // Creates one directory level; true only when this call created it (false when anything of
    // that name existed before), so two processes never share it.
    virtual bool CreateDirectoryExclusive(std::u16string_view path) = 0;
    // The entries of a directory in the order the file system lists them; nullopt when it
    // cannot be listed.
    virtual std::optional<std::vector<DirectoryEntry>> ListDirectory(std::u16string_view path) = 0;
};

} // namespace velmor
