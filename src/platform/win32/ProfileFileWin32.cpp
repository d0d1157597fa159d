// ProfileFile over the ANSI private-profile functions, saving batches through a copy of the file
// that replaces it in one move.
#include "platform/win32/ProfileFileWin32.h"

#include "platform/win32/EnvironmentWin32.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmor {
namespace {

// A default no stored value can equal, to tell a missing key from an empty value.
constexpr char kMissing[] = "\x01\x02missing\x03";

DWORD WriteDelayFromEnvironment() {
    const auto value = EnvironmentVariableWin32(u"VELMOR_TEST_INI_WRITE_DELAY_MS");
    if (!value || value->empty() || value->size() >= 16)
        return 0;
    const std::string digits(value->begin(), value->end());
    const long ms = std::strtol(digits.c_str(), nullptr, 10);
    return ms > 0 && ms <= 60000 ? static_cast<DWORD>(ms) : 0;
}

// The profile functions store values verbatim; a line break would start new entries.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char &c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

class ProfileFileWin32 final : public ProfileFile {
public:
    explicit ProfileFileWin32(std::string path)
        : path_(std::move(path)), temp_(path_ + ".new"), delayMs_(WriteDelayFromEnvironment()) {}

    std::optional<std::string> Read(std::string_view section, std::string_view key,
                                    std::size_t maxBytes) override {
        if (maxBytes == 0)
            return std::string();
        const std::string s(section), k(key);
        // Room for the marker even when the caller's buffer is tiny; the cut follows below.
        std::vector<char> buffer(std::max<std::size_t>(maxBytes, sizeof kMissing + 1));
        const DWORD n = GetPrivateProfileStringA(s.c_str(), k.c_str(), kMissing, buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), path_.c_str());
        std::string value(buffer.data(), n);
        if (value == kMissing)
            return std::nullopt;
        if (value.size() > maxBytes - 1)
            value.resize(maxBytes - 1);
        return value;
    }

    int ReadInt(std::string_view section, std::string_view key, int def) override {
        const std::string s(section), k(key);
        return static_cast<int>(GetPrivateProfileIntA(s.c_str(), k.c_str(), def, path_.c_str()));
    }

    bool Write(std::string_view section, std::string_view key, const char *value) override {
        const bool single = depth_ == 0;
        if (single)
            BeginBatch();
        const std::string s = OneLine(section), k = OneLine(key);
        const std::string v = value ? OneLine(value) : std::string();
        if (!WritePrivateProfileStringA(s.c_str(), k.c_str(), value ? v.c_str() : nullptr,
                                        temp_.c_str()))
            failed_ = true;
        if (delayMs_ != 0 && !single)
            Sleep(delayMs_);
        return single ? CommitBatch() : !failed_;
    }

    void BeginBatch() override {
        if (depth_++ > 0)
            return;
        failed_ = false;
        // A ".new" left by a save that was killed is stale: start from the real file.
        DeleteFileA(temp_.c_str());
        if (GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES &&
            !CopyFileA(path_.c_str(), temp_.c_str(), FALSE))
            failed_ = true;
    }

    bool CommitBatch() override {
        if (depth_ == 0)
            return false;
        if (--depth_ > 0)
            return !failed_;
        // Flush the system's cached copy of the temporary file and drop it from the cache.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp_.c_str());
        if (failed_) {
            DeleteFileA(temp_.c_str());
            return false;
        }
        if (GetFileAttributesA(temp_.c_str()) == INVALID_FILE_ATTRIBUTES)
            return true; // nothing was written (only deletions from a missing file)
        if (!MoveFileExA(temp_.c_str(), path_.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DeleteFileA(temp_.c_str());
            return false;
        }
        return true;
    }

private:
    std::string path_;
    std::string temp_;
    DWORD delayMs_;
    int depth_ = 0;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<ProfileFile> MakeProfileFileWin32(std::string iniPath) {
    return std::make_unique<ProfileFileWin32>(std::move(iniPath));
}

} // namespace velmor
