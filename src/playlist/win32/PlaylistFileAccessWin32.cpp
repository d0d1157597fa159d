// PlaylistFileAccess through CreateFileW, FindFirstFileExW and the file index (a folder's
// identity is its volume serial and file index, so a junction back to a parent is recognised).
#include <windows.h>

#include "playlist/win32/PlaylistFileAccessWin32.h"

namespace velmor {
namespace {

std::wstring W(std::u16string_view path) {
    return std::wstring(reinterpret_cast<const wchar_t *>(path.data()), path.size());
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() {
        if (Valid())
            CloseHandle(h_);
    }
    [[nodiscard]] bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    [[nodiscard]] HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

class FindHandle {
public:
    explicit FindHandle(HANDLE h) : h_(h) {}
    FindHandle(const FindHandle &) = delete;
    FindHandle &operator=(const FindHandle &) = delete;
    ~FindHandle() {
        if (Valid())
            FindClose(h_);
    }
    [[nodiscard]] bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    [[nodiscard]] HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(HANDLE file) : file_(file) {}
    std::size_t Read(std::span<std::uint8_t> into) override {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 20));
        if (!::ReadFile(file_.Get(), into.data(), want, &got, nullptr))
            return 0;
        return got;
    }

private:
    Handle file_;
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
        HANDLE file = CreateFileW(W(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return nullptr;
        if (GetFileType(file) != FILE_TYPE_DISK) {
            CloseHandle(file);
            return nullptr;
        }
        return std::make_unique<FileSource>(file);
    }

    std::optional<std::vector<FolderEntry>> ListFolder(std::u16string_view path) override {
        std::wstring pattern = W(path);
        if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
            pattern += L'\\';
        pattern += L'*';
        WIN32_FIND_DATAW found{};
        FindHandle search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0));
        if (!search.Valid())
            return std::nullopt;
        std::vector<FolderEntry> entries;
        do {
            const std::wstring_view name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            FolderEntry entry;
            entry.name.assign(reinterpret_cast<const char16_t *>(name.data()), name.size());
            entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entries.push_back(std::move(entry));
        } while (FindNextFileW(search.Get(), &found));
        return entries;
    }

    std::optional<FolderIdentity> Identity(std::u16string_view path) override {
        Handle folder(CreateFileW(W(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder.Valid())
            return std::nullopt;
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(folder.Get(), &info))
            return std::nullopt;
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
