// The system-test driver: program folders, processes and the player's message interface, all
// from outside the player, as another program on the same desktop would drive it.
#include "driver/Player.h"

#include <algorithm>
#include <cwctype>

namespace velmor::systest {

namespace {

// Closes its handle on each way out of a function. Both failure values are skipped because
// CreateFileW reports INVALID_HANDLE_VALUE and OpenProcess null. A copy would close the same
// handle twice, so keep it a plain local.
struct HandleCloser {
    HANDLE h;
    ~HandleCloser() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// Folds A to Z only, whatever the locale; other bytes, such as those of UTF-8 letters, must match
// exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto la = static_cast<unsigned char>(a[i]);
        auto lb = static_cast<unsigned char>(b[i]);
        if (la >= 'A' && la <= 'Z')
            la = static_cast<unsigned char>(la - 'A' + 'a');
        if (lb >= 'A' && lb <= 'Z')
            lb = static_cast<unsigned char>(lb - 'A' + 'a');
        if (la != lb)
            return false;
    }
    return true;
}

// Returns a view into the caller's text, so that text must outlive it. A carriage return is cut at
// the end only, where splitting at '\n' leaves it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool CopyTree(const std::wstring &from, const std::wstring &to) {
    if (!MakeDirectories(to))
        return false;
    bool ok = true;
    // One failed entry does not stop the copy: the rest is still copied and the failure shows in
    // the result. For that, the call must stay to the left of "&& ok", or the short circuit would
    // skip everything after the first failure.
    for (const FoundFile &found : ListFolder(JoinPath(from, L"*"))) {
        const std::wstring src = JoinPath(from, found.name);
        const std::wstring dst = JoinPath(to, found.name);
        if (found.directory)
            ok = CopyTree(src, dst) && ok;
        else
            ok = CopyFileW(src.c_str(), dst.c_str(), FALSE) != 0 && ok;
    }
    return ok;
}

// The child's environment block: ours, with the test seams replaced by the given values.
std::vector<wchar_t>
EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>> &set) {
    // These are dropped from the inherited block even when the caller gives no value, so a setting
    // in the test runner's own environment cannot leak into a player.
    static constexpr const wchar_t *kSeams[] = {L"VELMOR_TEST_DIALOGS", L"VELMOR_TEST_ANSWERS",
                                                L"VELMOR_TEST_INI_WRITE_DELAY_MS"};
    auto overridden = [&](std::wstring_view entry) {
        // The search starts at 1 because Windows keeps entries whose name itself begins with '=',
        // such as "=C:=C:\dir"; the name there is "=C:", not empty.
        const auto eq = entry.find(L'=', 1);
        if (eq == std::wstring_view::npos)
            return false;
        const std::wstring_view name = entry.substr(0, eq);
        // Windows treats variable names without regard to case, so a given "Path" has to displace
        // an inherited "PATH".
        auto same = [&](std::wstring_view other) {
            return name.size() == other.size() &&
                   std::equal(name.begin(), name.end(), other.begin(), [](wchar_t a, wchar_t b) {
                       return std::towupper(a) == std::towupper(b);
                   });
        };
        for (const wchar_t *seam : kSeams)
            if (same(seam))
                return true;
        for (const auto &[n, v] : set)
            if (same(n))
                return true;
        return false;
    };

    std::vector<wchar_t> block;
    if (wchar_t *env = GetEnvironmentStringsW()) {
        // The system's block is a run of zero-terminated strings ended by an empty one. Each kept
        // entry is copied together with its zero, which the block built here needs as well.
        for (const wchar_t *p = env; *p != 0;) {
            std::wstring_view entry(p);
            if (!overridden(entry))
                block.insert(block.end(), entry.begin(), entry.end() + 1);
            p += entry.size() + 1;
        }
        FreeEnvironmentStringsW(env);
    }
    for (const auto &[name, value] : set) {
        const std::wstring entry = name + L"=" + value;
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    // The extra zero ends the block: A=1 and B=2 are laid out as "A=1", zero, "B=2", zero, zero.
    block.push_back(0);
    return block;
}

} // namespace

// --- Files ------------------------------------------------------------------------------------

std::wstring FromUnixPath(std::string_view unixPath) {
    // Wine maps drive Z: to the Unix root by default, so "/tmp/a" becomes "Z:\tmp\a". Each byte
    // becomes one wchar_t, so the path has to be absolute and ASCII.
    std::wstring out = L"Z:";
    for (char c : unixPath)
        out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return out;
}

// Adds a backslash only where dir does not end in a separator. An empty dir yields the bare name,
// which keeps it relative.
std::wstring JoinPath(std::wstring_view dir, std::wstring_view name) {
    std::wstring out(dir);
    if (!out.empty() && out.back() != L'\\' && out.back() != L'/')
        out.push_back(L'\\');
    out.append(name);
    return out;
}

bool MakeDirectories(const std::wstring &dir) {
    if (dir.empty())
        return false;
    const DWORD attr = GetFileAttributesW(dir.c_str());
    // A path that exists ends the recursion; it counts as success only if it is a directory, not a
    // file of that name.
    if (attr != INVALID_FILE_ATTRIBUTES)
        return (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const auto cut = dir.find_last_of(L"\\/");
    // A cut at index 2 or less is the root of a drive: for "Z:\a" it is 2, and "Z:" is not
    // something to create. The parent's result can be ignored, since a missing parent makes the
    // call below fail.
    if (cut != std::wstring::npos && cut > 2)
        MakeDirectories(dir.substr(0, cut));
    // Suites run side by side, so another process may create the directory between the check above
    // and this call; that is success too.
    return CreateDirectoryW(dir.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Takes a search pattern such as "dir\*" and returns bare names without their path. Nothing found
// and a failed search both give an empty list. Leaving out "." and ".." is what lets the recursion
// in CopyTree and RemoveTree end.
std::vector<FoundFile> ListFolder(const std::wstring &pattern) {
    std::vector<FoundFile> files;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            files.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return files;
}

// Works from the bottom up, because RemoveDirectoryW takes only empty directories. ListFolder has
// closed its search before anything is deleted. Failures are not reported: a file that cannot be
// deleted stays, and so do the directories above it.
void RemoveTree(const std::wstring &dir) {
    for (const FoundFile &found : ListFolder(JoinPath(dir, L"*"))) {
        const std::wstring path = JoinPath(dir, found.name);
        if (found.directory) {
            RemoveTree(path);
        } else {
            // DeleteFileW refuses a read-only file, so the attributes are reset first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    }
    RemoveDirectoryW(dir.c_str());
}

bool WriteFileBytes(const std::wstring &path, std::string_view bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    HandleCloser closer{file};
    DWORD written = 0;
    // A short write counts as a failure as well, so true means that all the bytes were taken.
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// An empty file gives an empty string and one that cannot be opened gives nullopt, so tests can
// tell "emptied" from "gone".
std::optional<std::string> ReadFileBytes(const std::wstring &path) {
    // Share everything: the player may be replacing the file at this very moment.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    HandleCloser closer{file};
    std::string out;
    char buffer[16384];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    return out;
}

// True for a directory too, since only the presence of attributes is asked for.
bool FileExists(const std::wstring &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// --- Ini files --------------------------------------------------------------------------------

IniFile IniFile::Parse(std::string_view text) {
    // Sections and entries stay in file order, with repeats kept as they come. Text before the
    // first section header and lines without '=' are dropped.
    IniFile ini;
    Section *current = nullptr;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = Trim(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // Without a closing bracket the rest of the line is the name. For "[ab]" the bracket
            // is at 3, so two characters are taken from index 1.
            ini.sections_.push_back(
                {std::string(line.substr(1, close == line.npos ? line.npos : close - 1)), {}});
            // The push may have moved the vector's elements, so the pointer is taken anew after
            // each one.
            current = &ini.sections_.back();
            continue;
        }
        if (current == nullptr)
            continue;
        // The first '=' splits the line, so "a=b=c" gives the key "a" and the value "b=c".
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        current->entries.emplace_back(std::string(Trim(line.substr(0, eq))),
                                      std::string(Trim(line.substr(eq + 1))));
    }
    return ini;
}

// The first section of that name wins; a later one with the same name is not merged in. The
// pointer leads into this object and must not outlive it.
const IniFile::Section *IniFile::Find(std::string_view section) const {
    for (const Section &s : sections_)
        if (EqualNoCase(s.name, section))
            return &s;
    return nullptr;
}

// The first matching key wins. A key with nothing after '=' gives an empty string, while a missing
// key or section gives nullopt.
std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const Section *s = Find(section);
    if (s == nullptr)
        return std::nullopt;
    for (const auto &[k, v] : s->entries)
        if (EqualNoCase(k, key))
            return v;
    return std::nullopt;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section *s = Find(section))
        for (const auto &entry : s->entries)
            keys.push_back(entry.first);
    return keys;
}

// --- The program folder -------------------------------------------------------------------------

std::wstring DistDirectory() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"VELMOR_DIST_DIR", buffer, MAX_PATH);
    // The call returns 0 for an unset variable and the needed size, above MAX_PATH, for one that
    // does not fit; both fall back to the built-in path. The variable is taken as a Windows path,
    // the built-in one as a Unix path.
    if (n > 0 && n < MAX_PATH)
        return buffer;
    return FromUnixPath(VELMOR_DIST_DIR);
}

std::wstring ScratchRoot() {
    return FromUnixPath(VELMOR_SYSTEST_ROOT);
}

PlayerFolder::PlayerFolder(std::wstring_view tag) : dir_(JoinPath(ScratchRoot(), tag)) {
    RemoveTree(dir_);
    // The exe is looked for before the copy, so an unbuilt program fails quickly and leaves ok_
    // false. The old folder goes first, so files of an earlier run do not mix with the new copy.
    ok_ = FileExists(JoinPath(DistDirectory(), L"Velmor.exe")) && CopyTree(DistDirectory(), dir_) &&
          FileExists(Exe());
    // A log from an earlier run in a folder that could not be removed must not count.
    DeleteFileW(DialogLog().c_str());
    // Done after the copy, so an ini file that came along from the distribution goes as well and
    // the caller decides what the player reads.
    DeleteFileW(Ini().c_str());
}

bool PlayerFolder::WriteIni(std::string_view content) const {
    return WriteFileBytes(Ini(), content);
}

bool PlayerFolder::WritePathsIni(std::string_view content) const {
    return WriteFileBytes(Path(L"paths.ini"), content);
}

std::optional<std::string> PlayerFolder::ReadIni() const {
    return ReadFileBytes(Ini());
}

// Empty lines are skipped, and a log that was never written gives no lines, so "no box was shown"
// is simply an empty result.
std::vector<std::string> PlayerFolder::DialogLines() const {
    std::vector<std::string> lines;
    const auto text = ReadFileBytes(DialogLog());
    if (!text)
        return lines;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
        rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
    }
    return lines;
}

// --- Processes ----------------------------------------------------------------------------------

Process Process::Launch(const std::wstring &exe, const std::wstring &args, int showCommand,
                        const std::wstring &workDir, const std::vector<wchar_t> *environment) {
    // The exe is quoted so that a path with spaces stays one argument, the first one, in the
    // child's command line.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!args.empty())
        commandLine += L" " + args;
    // CreateProcessW may write into the command line it is given, so it gets a zero-terminated
    // buffer of its own.
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // A negative value leaves the flag unset, and the child then gets no show command from here.
    if (showCommand >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showCommand);
    }
    PROCESS_INFORMATION info{};
    // A null environment lets the child inherit ours; a given block is UTF-16, which the Unicode
    // flag has to announce.
    const BOOL started = CreateProcessW(
        exe.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
        environment != nullptr ? const_cast<wchar_t *>(environment->data()) : nullptr,
        workDir.empty() ? nullptr : workDir.c_str(), &startup, &info);
    Process p;
    if (!started)
        return p;
    CloseHandle(info.hThread);
    p.handle_ = info.hProcess;
    p.pid_ = info.dwProcessId;
    return p;
}

// The source is left empty, or its destructor would end the process that has just been handed
// over.
Process::Process(Process &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), pid_(std::exchange(other.pid_, 0)) {}

Process &Process::operator=(Process &&other) noexcept {
    if (this != &other) {
        // The process held until now is ended here, not just let go, before the new one is taken
        // over.
        Reset();
        handle_ = std::exchange(other.handle_, nullptr);
        pid_ = std::exchange(other.pid_, 0);
    }
    return *this;
}

Process::~Process() {
    Reset();
}

// Owning the handle means owning the process: one that still runs is terminated. The destructor
// comes through here, so call Detach first for a process that is to live on.
void Process::Reset() {
    if (handle_ == nullptr)
        return;
    if (Running())
        Terminate();
    CloseHandle(handle_);
    handle_ = nullptr;
    pid_ = 0;
}

Process Process::Start(const PlayerFolder &folder, const StartOptions &options) {
    std::vector<std::pair<std::wstring, std::wstring>> env = options.env;
    if (!options.realDialogs)
        env.emplace_back(L"VELMOR_TEST_DIALOGS", folder.DialogLog());
    if (!options.answers.empty())
        env.emplace_back(L"VELMOR_TEST_ANSWERS", options.answers);
    const std::vector<wchar_t> block = EnvironmentBlock(env);
    // Minimized without activation, a player does not take the focus from other suites or from the
    // user.
    return Launch(folder.Exe(), options.args, options.activate ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE,
                  options.workDir.empty() ? folder.Dir() : options.workDir, &block);
}

Process Process::StartProgram(const std::wstring &exe, const std::wstring &args,
                              const std::wstring &workDir) {
    return Launch(exe, args, -1, workDir, nullptr);
}

// The result owns the process like one started here, so dropping it ends that process. The rights
// cover waiting, ending it and asking for its exit code.
Process Process::Open(DWORD pid) {
    Process p;
    if (pid == 0)
        return p;
    p.handle_ = OpenProcess(
        SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (p.handle_ != nullptr)
        p.pid_ = pid;
    return p;
}

bool Process::Running() const {
    // A process handle is signalled once the process has ended, so a wait of zero milliseconds is
    // a plain query.
    return handle_ != nullptr && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT;
}

// Keeps the handle, so it can be called again and again to poll. A nullopt does not prove that the
// process still runs: it also stands for an empty object or a failed query.
std::optional<DWORD> Process::WaitExit(DWORD timeoutMs) {
    if (handle_ == nullptr)
        return std::nullopt;
    if (WaitForSingleObject(handle_, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(handle_, &code))
        return std::nullopt;
    return code;
}

void Process::Detach() {
    if (handle_ != nullptr)
        CloseHandle(handle_);
    handle_ = nullptr;
    pid_ = 0;
}

void Process::Terminate(UINT exitCode) {
    if (handle_ == nullptr)
        return;
    TerminateProcess(handle_, exitCode);
    // TerminateProcess only starts the end. The wait gives the process time to go, so that its
    // files can be removed afterwards.
    WaitForSingleObject(handle_, 5000);
}

// --- Windows and messages -----------------------------------------------------------------------

std::vector<HWND> WindowsOfClass(const std::wstring &className) {
    std::vector<HWND> windows;
    HWND after = nullptr;
    // Bounded: a desktop never holds this many windows of one class.
    for (int i = 0; i < 256; ++i) {
        // Goes on behind the last window found, through top-level windows only; hidden ones are
        // found too.
        after = FindWindowExW(nullptr, after, className.c_str(), nullptr);
        if (after == nullptr)
            break;
        windows.push_back(after);
    }
    return windows;
}

DWORD WindowProcess(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

namespace {

// Lists the windows afresh at each try. A pid of 0 accepts any process, and excludePid leaves one
// out: the first-run test passes the setup's id there to find the player whose id it cannot know.
// The time-out is checked between tries only, so a slow accept can overrun it.
template <typename Accept>
HWND WaitForMatching(const std::wstring &className, DWORD pid, DWORD timeoutMs, DWORD excludePid,
                     Accept accept) {
    HWND found = nullptr;
    (void)WaitUntil(
        [&] {
            for (HWND w : WindowsOfClass(className)) {
                const DWORD owner = WindowProcess(w);
                if ((pid != 0 && owner != pid) || (excludePid != 0 && owner == excludePid))
                    continue;
                if (accept(w)) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

} // namespace

HWND WaitForWindow(const std::wstring &className, DWORD pid, DWORD timeoutMs, DWORD excludePid) {
    return WaitForMatching(className, pid, timeoutMs, excludePid, [](HWND) { return true; });
}

HWND WaitForPlayer(const std::wstring &className, DWORD pid, DWORD timeoutMs, DWORD excludePid) {
    return WaitForMatching(className, pid, timeoutMs, excludePid, [](HWND w) {
        const Answer a = SendCode(w, 0, 0, 1000);
        // A window that does not answer yet, or not with the version, is only passed over; the
        // next round asks it again.
        if (!a.answered || a.value != kVersionWord)
            return false;
        // A question past the version has the player finish what its start leaves until after
        // the first paint (plug-ins, the start's entries), so the tests see the whole start.
        constexpr LPARAM kCountCode = 124;
        constexpr DWORD kWholeStartMs = 10000;
        return SendCode(w, kCountCode, 0, kWholeStartMs).answered;
    });
}

// The code travels in lParam and its argument in wParam. Check answered before value: after a
// time-out the value is 0, which is also a valid answer.
Answer SendCode(HWND window, LPARAM code, WPARAM wParam, DWORD timeoutMs) {
    DWORD_PTR result = 0;
    Answer a;
    a.answered =
        SendMessageTimeoutW(window, WM_USER, wParam, code, SMTO_NORMAL, timeoutMs, &result) != 0;
    a.value = static_cast<LRESULT>(result);
    return a;
}

// Returns as soon as the message is queued; true says nothing about whether the player has handled
// it.
bool PostCode(HWND window, LPARAM code, WPARAM wParam) {
    return PostMessageW(window, WM_USER, wParam, code) != 0;
}

Answer SendCopyData(HWND window, ULONG_PTR dataCode, std::wstring_view text, DWORD timeoutMs) {
    // The view need not end in a zero, so the copy supplies one. The size is in bytes and counts
    // it: "ab" gives (2 + 1) * 2 = 6.
    std::wstring copy(text);
    COPYDATASTRUCT data{};
    data.dwData = dataCode;
    data.cbData = static_cast<DWORD>((copy.size() + 1) * sizeof(wchar_t));
    data.lpData = copy.data();
    DWORD_PTR result = 0;
    Answer a;
    a.answered = SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                     SMTO_NORMAL, timeoutMs, &result) != 0;
    a.value = static_cast<LRESULT>(result);
    return a;
}

Answer SendCommand(HWND window, WORD commandId, DWORD timeoutMs) {
    DWORD_PTR result = 0;
    Answer a;
    a.answered = SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(commandId, 0), 0, SMTO_NORMAL,
                                     timeoutMs, &result) != 0;
    a.value = static_cast<LRESULT>(result);
    return a;
}

bool PostClose(HWND window) {
    return PostMessageW(window, WM_CLOSE, 0, 0) != 0;
}

std::optional<std::wstring> ReadRemoteWideString(DWORD pid, std::uintptr_t address,
                                                 std::size_t maxChars) {
    // The page arithmetic below needs whole characters on each page, so an odd address is refused
    // along with null.
    if (address == 0 || address % sizeof(wchar_t) != 0)
        return std::nullopt;
    HANDLE process = OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return std::nullopt;
    HandleCloser closer{process};
    constexpr std::uintptr_t kPage = 4096;
    std::wstring out;
    std::uintptr_t at = address;
    // Page by page, so a string that ends just before an unreadable page still reads.
    while (out.size() <= maxChars) {
        const std::size_t inPage = static_cast<std::size_t>((kPage - at % kPage) / sizeof(wchar_t));
        // One more than maxChars leaves room for the terminator. With maxChars 3, three characters
        // and a zero are returned, while four characters without a zero end the loop and give
        // nullopt.
        const std::size_t count = std::min(inPage, maxChars + 1 - out.size());
        std::vector<wchar_t> chunk(count);
        SIZE_T got = 0;
        if (!ReadProcessMemory(process, reinterpret_cast<LPCVOID>(at), chunk.data(),
                               count * sizeof(wchar_t), &got) ||
            got != count * sizeof(wchar_t))
            return std::nullopt;
        for (wchar_t c : chunk) {
            if (c == 0)
                return out;
            out.push_back(c);
        }
        at += count * sizeof(wchar_t);
    }
    return std::nullopt;
}

// The answer is an address in the player's memory, not in ours, so the text has to be read across
// processes.
std::optional<std::wstring> EntryFileName(HWND player, int pos) {
    const Answer a = SendCode(player, 214, static_cast<WPARAM>(pos));
    if (!a.answered || a.value == 0)
        return std::nullopt;
    return ReadRemoteWideString(WindowProcess(player), static_cast<std::uintptr_t>(a.value), 1039);
}

bool WaitForCount(HWND player, LRESULT count, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        const Answer a = SendCode(player, 124);
        // Without the check for an answer, waiting for a count of 0 would succeed on a time-out.
        if (a.answered && a.value == count)
            return true;
        if (GetTickCount64() >= end)
            return false;
        Sleep(20);
    }
}

void EndPlayersOfClass(const std::wstring &className, DWORD graceMs) {
    std::vector<Process> owners;
    // All windows are asked to close before any process is waited for, so the grace periods
    // overlap. Each process is opened before its close is posted, so it can still be waited for if
    // it ends at once.
    for (HWND w : WindowsOfClass(className)) {
        const DWORD pid = WindowProcess(w);
        // The test's own process may hold a window of this class; it must not end itself.
        if (pid == 0 || pid == GetCurrentProcessId())
            continue;
        Process p = Process::Open(pid);
        if (!p.valid())
            continue;
        PostClose(w);
        owners.push_back(std::move(p));
    }
    for (Process &p : owners) {
        if (!p.WaitExit(graceMs))
            p.Terminate();
    }
}

// --- Text -------------------------------------------------------------------------------------

std::string LowerAscii(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string ToUtf8(std::wstring_view text) {
    // Both conversion calls fail for a length of 0, so empty text is answered here. The explicit
    // length also keeps a terminator out of the result.
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(std::string_view text) {
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

bool WaitUntil(const std::function<bool()> &done, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        if (done())
            return true;
        Sleep(20);
    }
    // One last look after the deadline, so the condition is tested at least once even with a
    // time-out of 0.
    return done();
}

// The condition must be true at each look for holdMs; one false look starts the count again. With
// holdMs 100, true at 1000, false at 1060 and true at 1080, it succeeds at the first look from
// 1180 on. A dip between two looks goes unseen.
bool WaitHolds(const std::function<bool()> &done, DWORD holdMs, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    ULONGLONG since = 0;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (!done())
            since = 0;
        else if (since == 0)
            since = now;
        else if (now - since >= holdMs)
            return true;
        if (now >= end)
            return false;
        Sleep(20);
    }
}

std::vector<testing::PluginLogLine> ReadPluginLog(const std::wstring &path) {
    // A log that does not exist is parsed as empty text, so it is not reported as an error.
    return testing::ParsePluginLog(ReadFileBytes(path).value_or(""));
}

} // namespace velmor::systest
