// File operations through the wide Win32 functions.
// windows.h first: its CreateDirectory, DeleteFile and CopyFile macros then rename the
// interface's methods and their overrides alike.
#include <windows.h>

#include "platform/win32/FileSystemWin32.h"

#include "base/win32/ReplacementFile.h"

namespace velmor {
namespace {

std::wstring W(std::u16string_view path) {
    return std::wstring(reinterpret_cast<const wchar_t *>(path.data()), path.size());
}

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle() {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

DWORD Attributes(std::u16string_view path) {
    return GetFileAttributesW(W(path).c_str());
}

bool RemoveTreeW(const std::wstring &dir) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = dir + L"\\" + name;
            // A link or junction is removed itself, never followed.
            const bool isDir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                               !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
            if (isDir) {
                RemoveTreeW(path);
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveDirectoryW(path.c_str());
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return RemoveDirectoryW(dir.c_str()) != 0;
}

class FileSystemWin32 final : public FileSystem {
public:
    bool FileExists(std::u16string_view path) override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool DirectoryExists(std::u16string_view path) override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool CreateDirectory(std::u16string_view path) override {
        if (::CreateDirectoryW(W(path).c_str(), nullptr))
            return true;
        return DirectoryExists(path);
    }

    bool CreateDirectories(std::u16string_view path) override {
        if (path.empty())
            return false;
        if (DirectoryExists(path))
            return true;
        const std::size_t cut = path.find_last_of(u"\\/");
        if (cut != std::u16string_view::npos && cut > 0 && path[cut - 1] != u':')
            CreateDirectories(path.substr(0, cut));
        return CreateDirectory(path);
    }

    bool DeleteFile(std::u16string_view path) override { return ::DeleteFileW(W(path).c_str()); }

    bool RemoveTree(std::u16string_view path) override {
        if (!DirectoryExists(path))
            return false;
        return RemoveTreeW(W(path));
    }

    bool CopyFile(std::u16string_view from, std::u16string_view to, bool overwrite) override {
        return ::CopyFileW(W(from).c_str(), W(to).c_str(), overwrite ? FALSE : TRUE) != 0;
    }

    std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) override {
        FileHandle file(CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid())
            return std::nullopt;
        LARGE_INTEGER size;
        // Whole-file reads are for settings and packages; anything past 1 GiB is not one.
        if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > (1LL << 30))
            return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD got = 0;
            const DWORD want = static_cast<DWORD>(bytes.size() - done);
            if (!::ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr) || got == 0)
                return std::nullopt;
            done += got;
        }
        return bytes;
    }

    bool WriteFileReplacing(std::u16string_view path,
                            const std::vector<std::uint8_t> &bytes) override {
        ReplacementFile file(W(path));
        return file.Valid() && file.Write(bytes.data(), bytes.size()) && file.Commit();
    }
};

} // namespace

std::unique_ptr<FileSystem> MakeFileSystemWin32() {
    return std::make_unique<FileSystemWin32>();
}

} // namespace velmor
