// ProfileFile over the ANSI private-profile functions, saving batches through a copy of the file
// that replaces it in one step, without losing what others write to the file meanwhile.
#include "platform/win32/ProfileFileWin32.h"

#include "base/win32/Handles.h"
#include "base/win32/ReplacementFile.h"
#include "platform/win32/EnvironmentWin32.h"

#include <windows.h>

#include <algorithm>
#include <optional>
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

std::wstring WideFromAnsi(const std::string &ansi) {
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                      nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
    return wide;
}

std::string AnsiFromWide(const std::wstring &wide) {
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), n,
                            nullptr, nullptr);
    return ansi;
}

// The whole file as it is now; nullopt when it is missing. Shared with every writer, since a
// plug-in may write its own keys at any time.
std::optional<std::string> ReadWhole(const std::wstring &path) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return std::nullopt;
    std::string bytes;
    char chunk[16384];
    DWORD got = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    return bytes;
}

class ProfileFileWin32 final : public ProfileFile {
public:
    explicit ProfileFileWin32(std::string path)
        : path_(std::move(path)), widePath_(WideFromAnsi(path_)),
          delayMs_(WriteDelayFromEnvironment()) {}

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
        std::optional<std::string> v;
        if (value)
            v = OneLine(value);
        pending_.push_back({OneLine(section), OneLine(key), std::move(v)});
        return single ? CommitBatch() : true;
    }

    void BeginBatch() override {
        if (depth_++ > 0)
            return;
        pending_.clear();
    }

    bool CommitBatch() override {
        if (depth_ == 0)
            return false;
        if (--depth_ > 0)
            return true;
        std::vector<PendingWrite> writes = std::move(pending_);
        pending_.clear();
        if (writes.empty())
            return true;
        // The batch lands on a copy of the file as it is at this moment, and the copy replaces
        // the file only if nobody wrote the file meanwhile (a plug-in's own keys): then it is
        // done again on the newer file, so their writes are kept as well as ours.
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            switch (ReplaceWith(writes)) {
            case Outcome::Done:
                return true;
            case Outcome::Failed:
                return false;
            case Outcome::Changed:
                break;
            }
        }
        // Written to all the time: in place, key by key, rather than lose either side.
        bool ok = true;
        for (const PendingWrite &w : writes)
            ok = WriteTo(path_, w) && ok;
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
        return ok;
    }

private:
    struct PendingWrite {
        std::string section, key;
        std::optional<std::string> value; // nullopt deletes the key
    };
    enum class Outcome { Done, Failed, Changed };
    static constexpr int kAttempts = 4;

    static bool WriteTo(const std::string &file, const PendingWrite &w) {
        return WritePrivateProfileStringA(w.section.c_str(), w.key.c_str(),
                                          w.value ? w.value->c_str() : nullptr,
                                          file.c_str()) != 0;
    }

    Outcome ReplaceWith(const std::vector<PendingWrite> &writes) {
        const std::optional<std::string> before = ReadWhole(widePath_);
        ReplacementFile copy(widePath_);
        if (!copy.Valid())
            return Outcome::Failed;
        if (before && !copy.Write(before->data(), before->size()))
            return Outcome::Failed;
        if (!copy.CloseHandle())
            return Outcome::Failed;
        const std::string temp = AnsiFromWide(copy.Path());
        for (const PendingWrite &w : writes) {
            if (!WriteTo(temp, w))
                return Outcome::Failed;
            if (delayMs_ != 0)
                Sleep(delayMs_);
        }
        // Out of the system's cache and onto the disk before it takes the file's place.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp.c_str());
        if (ReadWhole(widePath_) != before)
            return Outcome::Changed;
        if (!before && ReadWhole(copy.Path()).value_or("").empty())
            return Outcome::Done; // only deletions from a missing file: nothing to write
        return copy.Commit() ? Outcome::Done : Outcome::Failed;
    }

    std::string path_;
    std::wstring widePath_;
    DWORD delayMs_;
    int depth_ = 0;
    std::vector<PendingWrite> pending_;
};

} // namespace

std::unique_ptr<ProfileFile> MakeProfileFileWin32(std::string iniPath) {
    return std::make_unique<ProfileFileWin32>(std::move(iniPath));
}

} // namespace velmor
