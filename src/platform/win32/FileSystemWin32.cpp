// File operations through the wide Win32 functions.
// windows.h first: its CreateDirectory, DeleteFile and CopyFile macros then rename the
// interface's methods and their overrides alike.
#include <windows.h>

#include "platform/win32/FileSystemWin32.h"

#include "base/win32/Handles.h"
#include "base/win32/ReplacementFile.h"
#include "platform/win32/WideText.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmor {
namespace {

// Carries out file and folder operations with the wide Win32 functions, converting paths with W on
// the way in and names with U on the way out. Failures come back as false, nullopt or an empty
// list. Deleting a tree and listing a folder both rest on ListDirectoryWin32. Replacing writes go
// to a ReplacementFile that is committed only once all writes have succeeded; the version in
// pieces puts a PieceWriterThread between the producer and that file, and has to finish it before
// the commit.
DWORD Attributes(std::u16string_view path) {
    return GetFileAttributesW(W(path).c_str());
}

// Goes on past entries it cannot delete. Windows refuses to remove a folder that is not empty, so
// the last call alone tells whether the whole tree went.
bool RemoveTreeW(const std::u16string &dir) {
    for (const DirectoryEntry &entry : ListDirectoryWin32(dir, u"*").value_or(
             std::vector<DirectoryEntry>{})) {
        const std::wstring path = W(dir + u'\\' + entry.name);
        // A link or junction is removed itself, never followed.
        if (entry.directory && !entry.link) {
            RemoveTreeW(U(path));
        } else if (entry.directory) {
            RemoveDirectoryW(path.c_str());
        } else {
            // DeleteFileW refuses a read-only file, so the attributes are reset first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        }
    }
    return RemoveDirectoryW(W(dir).c_str()) != 0;
}

// The pieces of a file written on a thread of their own while the next ones are made, so that
// a long list takes about the longer of making and writing it rather than both (writes into
// the system's cache cost milliseconds per megabyte). Each piece is copied, since its maker
// reuses its buffer; at most kQueued wait at a time.
class PieceWriterThread {
public:
    explicit PieceWriterThread(ReplacementFile &file) : file_(file) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error &) {
            // No thread to be had: each piece is written as it comes.
        }
    }
    // A std::thread destroyed while joinable ends the program, so the thread is joined here too,
    // for the case where an exception skips the caller's Finish.
    ~PieceWriterThread() { (void)Finish(); }
    PieceWriterThread(const PieceWriterThread &) = delete;
    PieceWriterThread &operator=(const PieceWriterThread &) = delete;

    // False once a write has failed: the file is then not to be used.
    bool Write(std::span<const std::uint8_t> piece) {
        // With no thread the write happens here on the caller's thread, and the first failure
        // blocks all later writes.
        if (!thread_.joinable()) {
            if (!failed_ && !file_.Write(piece.data(), piece.size()))
                failed_ = true;
            return !failed_;
        }
        std::unique_lock<std::mutex> hold(lock_);
        // Holds the producer back while four pieces wait. The failure test lets it leave at once
        // when the rest of the file no longer matters.
        changed_.wait(hold, [this] { return queue_.size() < kQueued || failed_; });
        if (failed_)
            return false;
        std::vector<std::uint8_t> buffer;
        // Buffers already written come back through spare_, so after the first few pieces the copy
        // seldom needs new memory.
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
        buffer.assign(piece.begin(), piece.end());
        queue_.push_back(std::move(buffer));
        // The producer and the writing thread wait on the same condition variable for different
        // things, so all are woken and each tests its own condition.
        changed_.notify_all();
        return true;
    }

    // Waits until every piece is written; true when all were.
    bool Finish() {
        if (thread_.joinable()) {
            {
                const std::lock_guard<std::mutex> hold(lock_);
                // Set under the lock; otherwise the thread could test the flag, miss the change
                // and the wake-up, and then sleep for good while join waits.
                ending_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }
        // Read without the lock, which is sound because the thread has been joined or never
        // started.
        return !failed_;
    }

private:
    // Counts only the waiting pieces. The one being written has already left the queue, so up to
    // five copies can be alive.
    static constexpr std::size_t kQueued = 4;

    void Run() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [this] { return !queue_.empty() || ending_; });
            // Leaves only on an empty queue, even when ending_ is set, so pieces queued before
            // Finish are still written.
            if (queue_.empty())
                return;
            std::vector<std::uint8_t> piece = std::move(queue_.front());
            queue_.pop_front();
            // After a failure the remaining pieces are taken off the queue without being written.
            const bool stop = failed_;
            // The lock is released for the slow write, so the producer can queue more pieces
            // meanwhile. It is taken again before any shared member is touched.
            hold.unlock();
            const bool wrote = !stop && file_.Write(piece.data(), piece.size());
            hold.lock();
            if (!wrote)
                failed_ = true;
            spare_.push_back(std::move(piece));
            changed_.notify_all();
        }
    }

    // Borrowed, so it must outlive this object. While the thread runs, only the thread may use it.
    ReplacementFile &file_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool failed_ = false;
    bool ending_ = false;
    std::thread thread_;
};

class FileSystemWin32 final : public FileSystem {
public:
    bool FileExists(std::u16string_view path) override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool DirectoryExists(std::u16string_view path) override {
        const DWORD a = Attributes(path);
        // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path
        // would pass as a folder without the first test.
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool CreateDirectory(std::u16string_view path) override {
        if (::CreateDirectoryW(W(path).c_str(), nullptr))
            return true;
        // Asking after the failed attempt also accepts a folder that another process made just
        // before.
        return DirectoryExists(path);
    }

    bool CreateDirectories(std::u16string_view path) override {
        if (path.empty())
            return false;
        if (DirectoryExists(path))
            return true;
        const std::size_t cut = path.find_last_of(u"\\/");
        // Makes the parents first. C:\a\b is cut to C:\a, where the separator follows the colon,
        // so the recursion stops short of the drive. The parent's result is ignored, since the
        // final CreateDirectory fails if a parent is missing.
        if (cut != std::u16string_view::npos && cut > 0 && path[cut - 1] != u':')
            CreateDirectories(path.substr(0, cut));
        return CreateDirectory(path);
    }

    bool DeleteFile(std::u16string_view path) override { return ::DeleteFileW(W(path).c_str()); }

    bool RemoveTree(std::u16string_view path) override {
        if (!DirectoryExists(path))
            return false;
        return RemoveTreeW(std::u16string(path));
    }

    bool CopyFile(std::u16string_view from, std::u16string_view to, bool overwrite) override {
        // The Win32 argument means "fail if the target exists", hence the inversion.
        return ::CopyFileW(W(from).c_str(), W(to).c_str(), overwrite ? FALSE : TRUE) != 0;
    }

    std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) override {
        // Sharing for reading only means the open fails while someone is writing the file, and
        // keeps new writers out until the read is done.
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
            // A read of zero bytes before the expected end counts as failure, so a shortened file
            // is never returned in part. An empty file skips the loop and gives an empty vector,
            // not nullopt.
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

    bool WriteFileReplacingInPieces(std::u16string_view path,
                                    const std::function<bool(const PieceWriter &)> &produce) override {
        ReplacementFile file(W(path));
        if (!file.Valid())
            return false;
        // Declared after file, so it is destroyed first and its thread is gone before the file is,
        // even if produce throws.
        PieceWriterThread writer(file);
        const bool made = produce(
            [&writer](std::span<const std::uint8_t> piece) { return writer.Write(piece); });
        // Finish comes first so that it runs whatever produce returned, and no write is still
        // under way at Commit.
        return writer.Finish() && made && file.Commit();
    }

    // Unlike CreateDirectory, an existing folder is a failure here, so of several callers only the
    // one that made it gets true.
    bool CreateDirectoryExclusive(std::u16string_view path) override {
        return ::CreateDirectoryW(W(path).c_str(), nullptr) != 0;
    }

    std::vector<DirectoryEntry> List(std::u16string_view dir,
                                     std::u16string_view pattern) override {
        // A folder that cannot be listed looks like an empty one here; ListDirectoryWin32 keeps
        // the two apart.
        return ListDirectoryWin32(dir, pattern).value_or(std::vector<DirectoryEntry>{});
    }

    std::optional<std::u16string> ShortPath(std::u16string_view path) override {
        return ShortPathWin32(path);
    }

    std::optional<std::u16string> FullPath(std::u16string_view path) override {
        const std::wstring wide = W(path);
        const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (needed == 0)
            return std::nullopt;
        std::wstring full(needed, L'\0');
        // The first length includes the closing zero, this one does not: C:\a gives 5, then 4. A
        // result that no longer fits means the working directory changed in between.
        const DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
        if (written == 0 || written >= needed)
            return std::nullopt;
        full.resize(written);
        return U(full);
    }

    // The working directory belongs to the whole process, so this changes what relative paths mean
    // on every thread.
    bool SetWorkingDirectory(std::u16string_view dir) override {
        return ::SetCurrentDirectoryW(W(dir).c_str()) != 0;
    }
    bool MakeWritable(std::u16string_view path) override {
        const std::wstring name = W(path);
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        if ((attributes & FILE_ATTRIBUTE_READONLY) == 0)
            return true;
        // Clears the read-only bit alone; hidden, system and other attributes stay as they were.
        return SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
    }
};

} // namespace

std::optional<std::vector<DirectoryEntry>> ListDirectoryWin32(std::u16string_view dir,
                                                              std::u16string_view pattern) {
    std::vector<DirectoryEntry> entries;
    std::u16string spec(dir);
    // C:\a with * becomes C:\a\*. An empty dir gets no separator, so the pattern applies to the
    // working directory and not to the root of the drive.
    if (!spec.empty() && spec.back() != u'\\' && spec.back() != u'/')
        spec += u'\\';
    spec += pattern;
    WIN32_FIND_DATAW found{};
    const FindHandle search(FindFirstFileW(W(spec).c_str(), &found));
    if (!search) {
        // A pattern that matches nothing is an empty listing, not a failure.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return entries;
        return std::nullopt;
    }
    // FindFirstFileW has already filled found with the first entry, so the body runs before the
    // first FindNextFileW.
    do {
        const std::u16string name = U(found.cFileName);
        if (name == u"." || name == u"..")
            continue;
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (FindNextFileW(search.Get(), &found));
    return entries;
}

// Windows looks the path up on disk, so one that does not exist gives nullopt.
std::optional<std::u16string> ShortPathWin32(std::u16string_view path) {
    const std::wstring wide = W(path);
    const DWORD needed = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (needed == 0)
        return std::nullopt;
    std::wstring shortPath(needed, L'\0');
    const DWORD written = GetShortPathNameW(wide.c_str(), shortPath.data(), needed);
    if (written == 0 || written >= needed)
        return std::nullopt;
    shortPath.resize(written);
    return U(shortPath);
}

std::unique_ptr<FileSystem> MakeFileSystemWin32() {
    return std::make_unique<FileSystemWin32>();
}

} // namespace velmor
