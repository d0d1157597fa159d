// The file access the playlist readers, the folder walk and the loader need: streamed reading,
// folder listing and folder identity (so a walk never loops through a link), kept apart from
// the player's FileSystem so the playlist-manager component can carry its own implementation.
// Paths are UTF-16, Windows style; the native implementation maps them onto host files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Bytes read in pieces. Read fills at most into.size() bytes and returns how many; 0 at the
// end or on an error. One thread at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    [[nodiscard]] virtual std::size_t Read(std::span<std::uint8_t> into) = 0;
};

// A source over bytes held in memory (not owned: they must outlive the source).
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    [[nodiscard]] std::size_t Read(std::span<std::uint8_t> into) override;

private:
    std::span<const std::uint8_t> bytes_;
};

struct FolderEntry {
    std::u16string name; // without folder
    bool isFolder = false;
};

// What makes two paths the same folder: the volume and the file index (Win32), the device and
// inode (POSIX).
struct FolderIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FolderIdentity &, const FolderIdentity &) = default;
};

// Any thread; calls stand alone. Implementations never throw.
class PlaylistFileAccess {
public:
    enum class Kind { Missing, File, Folder };

    virtual ~PlaylistFileAccess() = default;
    [[nodiscard]] virtual Kind KindOf(std::u16string_view path) = 0;
    // Null when the file cannot be opened.
    [[nodiscard]] virtual std::unique_ptr<ByteSource> OpenRead(std::u16string_view path) = 0;
    // The folder's files and subfolders ("." and ".." left out) in any order; nullopt when it
    // cannot be read.
    [[nodiscard]] virtual std::optional<std::vector<FolderEntry>>
    ListFolder(std::u16string_view path) = 0;
    // The identity of the folder a path leads to (links followed); nullopt when unknown.
    [[nodiscard]] virtual std::optional<FolderIdentity> Identity(std::u16string_view path) = 0;
    virtual bool DeleteFile(std::u16string_view path) = 0;
};

// Up to max bytes from the start of a file (fewer at its end); empty when it cannot be opened.
[[nodiscard]] std::vector<std::uint8_t> ReadHead(PlaylistFileAccess &files,
                                                 std::u16string_view path, std::size_t max);

} // namespace velmor
