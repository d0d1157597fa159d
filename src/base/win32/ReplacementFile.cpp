// The unique new file and its one-step replace of ReplacementFile.h.
#include "base/win32/ReplacementFile.h"

#include <atomic>
#include <cwchar>

namespace velmor {
namespace {

constexpr int kNameAttempts = 64;
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Differs between calls and processes; uniqueness itself comes from the exclusive create.
DWORD NextNumber() {
    static std::atomic<DWORD> counter{0};
    const DWORD mixed = GetCurrentProcessId() * 2654435761u ^ GetTickCount() ^
                        (counter.fetch_add(1) * 40503u);
    return mixed;
}

std::wstring Hex8(DWORD value) {
    wchar_t text[9];
    std::swprintf(text, 9, L"%08lX", static_cast<unsigned long>(value));
    return text;
}

std::wstring FolderOf(const std::wstring &path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring CandidateName(const std::wstring &target, DWORD number) {
    std::wstring name = target + L"." + Hex8(number) + L".tmp";
    if (name.size() < MAX_PATH)
        return name;
    return FolderOf(target) + L"~vl" + Hex8(number) + L".tmp";
}

// path with its last part as the directory lists it (path unchanged when it cannot be listed).
std::wstring NameOnDisk(const std::wstring &path) {
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return path;
    FindClose(find);
    return FolderOf(path) + found.cFileName;
}

} // namespace

ReplacementFile::ReplacementFile(std::wstring target) : target_(std::move(target)) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::wstring name = CandidateName(target_, NextNumber());
        // CREATE_NEW: an existing file (or link) of that name is never opened, only skipped.
        handle_.Reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (handle_) {
            path_ = name;
            return;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return;
    }
}

ReplacementFile::~ReplacementFile() {
    (void)CloseHandle();
    if (Valid() && !committed_)
        DeleteFileW(path_.c_str());
}

bool ReplacementFile::Write(const void *data, std::size_t bytes) {
    const auto *at = static_cast<const char *>(data);
    while (bytes > 0) {
        if (!handle_)
            return false;
        const DWORD chunk = bytes > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes);
        DWORD written = 0;
        if (!WriteFile(handle_.Get(), at, chunk, &written, nullptr) || written != chunk)
            return false;
        at += chunk;
        bytes -= chunk;
    }
    return true;
}

bool ReplacementFile::CloseHandle() {
    if (!handle_)
        return true;
    const bool flushed = FlushFileBuffers(handle_.Get()) != 0;
    handle_.Reset();
    return flushed;
}

bool ReplacementFile::Commit() {
    if (!Valid() || committed_ || !CloseHandle())
        return false;
    // Written by name since the handle closed (the profile functions): flush that too.
    {
        // Closed again before the replace, which needs the file free.
        const FileHandle reopened(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!reopened || FlushFileBuffers(reopened.Get()) == 0)
            return false;
    }
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // No target (yet): a plain rename, which fails rather than replace one that appeared.
        committed_ = MoveFileExW(path_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        return committed_;
    }
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The file keeps its name as it stands on the disk, letter case included, whatever case
    // the caller spelled it in.
    const std::wstring replaced = NameOnDisk(target_);
    // One rename over the target, so that the name always holds the old or the new file. Not
    // ReplaceFileW: it moves the target aside and deletes it before the new file takes the
    // name, and a process killed in between has lost the file.
    if (!MoveFileExW(path_.c_str(), replaced.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    committed_ = true;
    // Not every system carries the attributes over by itself.
    const DWORD kept = attributes & kKeptAttributes;
    if ((GetFileAttributesW(replaced.c_str()) & kKeptAttributes) != kept)
        SetFileAttributesW(replaced.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    return true;
}

} // namespace velmor
