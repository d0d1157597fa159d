// PlaylistFileAccess through CreateFileW, the platform's listing and the file index (a folder's
// identity is its volume serial and file index, so a junction back to a parent is recognised).
#include <windows.h>

#include "playlist/win32/PlaylistFileAccessWin32.h"

#include "base/win32/Handles.h"
#include "platform/win32/FileSystemWin32.h"
#include "platform/win32/WideText.h"

namespace velmor {
namespace {

// Provides the playlist's file access on Windows: kind checks, sequential reading, listing, folder
// identity and deletion. Paths are converted to wide text for each call, and no state is kept
// between calls. OpenRead moves its open handle into a FileSource, which then owns it for as long
// as the reader needs it. A failed system call becomes Missing, null, nullopt or false, and the
// error code is not passed on.
class FileSource final : public ByteSource {
public:
    explicit FileSource(FileHandle file) : file_(std::move(file)) {}
    std::size_t Read(std::span<std::uint8_t> into) override {
        DWORD got = 0;
        // Limits one read to 1 MiB (1,048,576 bytes), which also keeps the cast to DWORD from
        // truncating. A 3 MiB buffer is therefore filled by at most a third per call, so a short
        // count does not mean the end of the file.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 20));
        // At the end of a file ReadFile succeeds with got at 0, so callers see the end and a read
        // error alike as 0.
        if (!::ReadFile(file_.Get(), into.data(), want, &got, nullptr))
            return 0;
        return got;
    }

private:
    FileHandle file_;
};

class PlaylistFileAccessWin32 final : public PlaylistFileAccess {
public:
    Kind KindOf(std::u16string_view path) override {
        const DWORD attributes = GetFileAttributesW(W(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return Kind::Missing;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder : Kind::File;
    }

    std::unique_ptr<ByteSource> OpenRead(std::u16string_view path) override {
        // Sharing read, write and delete lets other programs change, rename or delete the file
        // while it is being read.
        FileHandle file(CreateFileW(W(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        // CreateFileW also opens pipes and devices such as the console, and reading those could
        // block.
        if (!file || GetFileType(file.Get()) != FILE_TYPE_DISK)
            return nullptr;
        return std::make_unique<FileSource>(std::move(file));
    }

    std::optional<std::vector<FolderEntry>> ListFolder(std::u16string_view path) override {
        const auto listed = ListDirectoryWin32(path, u"*");
        if (!listed)
            return std::nullopt;
        std::vector<FolderEntry> entries;
        for (const DirectoryEntry &found : *listed) {
            FolderEntry entry;
            entry.name = found.name;
            entry.isFolder = found.directory;
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    std::optional<FolderIdentity> Identity(std::u16string_view path) override {
        // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS, and attribute access is
        // enough for the query below. Without FILE_FLAG_OPEN_REPARSE_POINT a junction is followed,
        // so the identity is that of its target.
        const FileHandle folder(CreateFileW(W(path).c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr));
        if (!folder)
            return std::nullopt;
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(folder.Get(), &info))
            return std::nullopt;
        // Joins the two halves into one 64-bit number: high 1 and low 2 give 0x100000002.
        const std::uint64_t index =
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        if (index == 0)
            return std::nullopt; // the file system has no index: fall back to the path
        return FolderIdentity{info.dwVolumeSerialNumber, index};
    }

    bool DeleteFile(std::u16string_view path) override {
        return ::DeleteFileW(W(path).c_str()) != 0;
    }
};

} // namespace

std::unique_ptr<PlaylistFileAccess> MakePlaylistFileAccessWin32() {
    return std::make_unique<PlaylistFileAccessWin32>();
}

} // namespace velmor
