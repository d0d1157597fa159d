// ProfileFile over the ANSI private-profile functions, saving batches through a copy of the file
// that replaces it in one step, without losing what others write to the file meanwhile.
#include "platform/win32/ProfileFileWin32.h"

#include "base/CaseFold.h"
#include "base/win32/Handles.h"
#include "base/win32/ReplacementFile.h"
#include "platform/IniDocument.h"
#include "platform/IniProfileFile.h"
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
        if (const IniDocument *snapshot = Snapshot()) {
            std::optional<std::string> value = snapshot->Get(section, key);
            if (value && value->size() > maxBytes - 1)
                value->resize(maxBytes - 1);
            return value;
        }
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
        if (const IniDocument *snapshot = Snapshot())
            return ProfileIntValue(snapshot->Get(section, key).value_or(""), def);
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

    void BeginReadPass() override {
        ++readPasses_;
    }

    void EndReadPass() override {
        if (readPasses_ > 0 && --readPasses_ == 0)
            snapshot_.reset();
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
        // What the pass read is stale once the file changes.
        snapshot_.reset();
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
        if (!WriteBySection(temp, writes))
            return Outcome::Failed;
        // Out of the system's cache and onto the disk before it takes the file's place.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp.c_str());
        if (ReadWhole(widePath_) != before)
            return Outcome::Changed;
        // Values the file already holds, or deletions from a missing file: the system leaves
        // the file alone then, and so does the batch (every start writes such a key).
        const std::optional<std::string> after = ReadWhole(copy.Path());
        if (before ? after == before : after.value_or("").empty())
            return Outcome::Done;
        return copy.Commit() ? Outcome::Done : Outcome::Failed;
    }

    // The file read once for the reads of a pass; null outside one, or before the first read.
    const IniDocument *Snapshot() {
        if (readPasses_ == 0)
            return nullptr;
        if (!snapshot_)
            snapshot_ = IniDocument::Parse(ReadWhole(widePath_).value_or(""));
        return &*snapshot_;
    }

    // The writes of a batch, a section at a time: a section that takes several keys is read once
    // with the profile functions, changed in memory as key-by-key writes would change it (a key
    // keeps its place, a new one goes to the end, the first of equal names is the one written),
    // and written back once, so the system rewrites the file once per section rather than once
    // per key. A section with one write, a value with blanks at its ends, and every write under
    // the test delay go key by key.
    bool WriteBySection(const std::string &file, const std::vector<PendingWrite> &writes) {
        std::vector<bool> done(writes.size(), false);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (done[i])
                continue;
            std::vector<std::size_t> group;
            for (std::size_t j = i; j < writes.size(); ++j)
                if (!done[j] && EqualsNoCase(writes[j].section, writes[i].section))
                    group.push_back(j);
            for (std::size_t j : group)
                done[j] = true;
            if (group.size() == 1 || delayMs_ != 0 || !SectionWritable(writes, group)) {
                for (std::size_t j : group) {
                    if (!WriteTo(file, writes[j]))
                        return false;
                    if (delayMs_ != 0)
                        Sleep(delayMs_);
                }
                continue;
            }
            if (!WriteSection(file, writes, group))
                return false;
        }
        return true;
    }

    // The section functions read a line back without the blanks around its value, which a
    // key-by-key write keeps at the end: such a group goes key by key.
    static bool SectionWritable(const std::vector<PendingWrite> &writes,
                                const std::vector<std::size_t> &group) {
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        for (std::size_t j : group) {
            const std::optional<std::string> &value = writes[j].value;
            if (value && !value->empty() && (blank(value->front()) || blank(value->back())))
                return false;
        }
        return true;
    }

    static bool WriteSection(const std::string &file, const std::vector<PendingWrite> &writes,
                             const std::vector<std::size_t> &group) {
        const std::string &section = writes[group.front()].section;
        std::vector<char> buffer(32768);
        DWORD n = 0;
        for (;;) {
            n = GetPrivateProfileSectionA(section.c_str(), buffer.data(),
                                          static_cast<DWORD>(buffer.size()), file.c_str());
            if (n + 2 < buffer.size())
                break;
            if (buffer.size() >= (1u << 24))
                return false;
            buffer.resize(buffer.size() * 2);
        }
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < n && buffer[at] != '\0';) {
            const std::string line(buffer.data() + at);
            lines.push_back(line);
            at += line.size() + 1;
        }
        const auto nameOf = [](const std::string &line) {
            const std::size_t eq = line.find('=');
            std::string name = line.substr(0, eq);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.pop_back();
            return name;
        };
        const int sections = SectionCount(file, section);
        // A name that heads two sections: the section functions would change both.
        if (sections > 1) {
            for (std::size_t j : group)
                if (!WriteTo(file, writes[j]))
                    return false;
            return true;
        }
        const bool existed = sections == 1;
        for (std::size_t j : group) {
            const PendingWrite &w = writes[j];
            const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string &line) {
                return EqualsNoCase(nameOf(line), w.key);
            });
            if (!w.value) {
                if (it != lines.end())
                    lines.erase(it);
                continue;
            }
            // Written as given: the system's own reading of the line trims it as its
            // key-by-key write would.
            const std::string &value = *w.value;
            if (it != lines.end())
                *it = nameOf(*it) + "=" + value;
            else
                lines.push_back(w.key + "=" + value);
        }
        // Deleting keys from a section that does not exist leaves the file alone.
        if (!existed && lines.empty())
            return true;
        std::string block;
        for (const std::string &line : lines)
            block.append(line).push_back('\0');
        block.push_back('\0');
        return WritePrivateProfileSectionA(section.c_str(), block.data(), file.c_str()) != 0;
    }

    // How many sections of the file bear the name (any letter case).
    static int SectionCount(const std::string &file, const std::string &section) {
        std::vector<char> names(65536);
        const DWORD n = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()),
                                                       file.c_str());
        int count = 0;
        for (std::size_t at = 0; at < n && names[at] != '\0';) {
            const std::string name(names.data() + at);
            if (EqualsNoCase(name, section))
                ++count;
            at += name.size() + 1;
        }
        return count;
    }

    std::string path_;
    std::wstring widePath_;
    DWORD delayMs_;
    int depth_ = 0;
    std::vector<PendingWrite> pending_;
    int readPasses_ = 0;
    std::optional<IniDocument> snapshot_;
};

} // namespace

std::unique_ptr<ProfileFile> MakeProfileFileWin32(std::string iniPath) {
    return std::make_unique<ProfileFileWin32>(std::move(iniPath));
}

} // namespace velmor
