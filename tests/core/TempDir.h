// A fresh directory on the host for tests that need real files, with the platform's FileSystem.
#pragma once

#include "platform/FileSystem.h"
#ifdef _WIN32
#include "platform/win32/FileSystemWin32.h"
#else
#include "platform/native/FileSystemNative.h"
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace velmor::testing {

inline std::unique_ptr<FileSystem> MakeHostFileSystem() {
#ifdef _WIN32
    return MakeFileSystemWin32();
#else
    return MakeFileSystemNative();
#endif
}

// Removed with everything below it when the test ends.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() /
                ("velmor-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &Path() const { return path_; }
    // The directory as the code under test sees paths (no trailing separator).
    std::u16string Wide() const { return path_.u16string(); }
    std::u16string Wide(std::u16string_view name) const {
        return path_.u16string() +
               static_cast<char16_t>(std::filesystem::path::preferred_separator) +
               std::u16string(name);
    }

private:
    std::filesystem::path path_;
};

} // namespace velmor::testing
