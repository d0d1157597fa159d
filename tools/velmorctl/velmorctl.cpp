// velmorctl: drives a running player from the console through the message interface of its
// main window, as any other program may: transport commands, volume, seek, adding files, and
// a status report as plain text or JSON.
#include "base/Product.h"
#include "base/win32/Handles.h"
#include "ipc/MessageCodes.h"
#include "commands/CommandTable.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using velmor::FindCommandInfoByName;
using velmor::kMaxEntryChars;
using velmor::kMaxTitleChars;
using velmor::kVersionWord;
namespace code = velmor::code;
namespace copydata = velmor::copydata;

// The limit holds for each message, not for a whole command: status sends up to seven messages,
// one after another.
constexpr DWORD kAnswerTimeoutMs = 5000;

// Scripts see these numbers and kUsage lists them, so the two must change together.
enum ExitCode : int {
    kExitOk = 0,
    kExitRefused = 1, // the player answered but did not do it
    kExitUsage = 2,
    kExitNoPlayer = 3,
    kExitNoAnswer = 4,
};

constexpr char kUsage[] =
    "usage: velmorctl [--class=NAME] COMMAND [ARGUMENTS]\n"
    "commands:\n"
    "  play | pause | stop | next | prev   (or any other command of the player's table)\n"
    "  commands          list every command name\n"
    "  volume N          set the volume, 0-255\n"
    "  seek MS           jump to MS milliseconds into the playing file\n"
    "  add FILE...       append files (relative names are made full here)\n"
    "  status [--json]   state, position, length, title, file, playlist position and count\n"
    "exit codes: 0 done, 1 the player refused, 2 usage, 3 no player running, 4 no answer\n";

// ---- output -----------------------------------------------------------------------------------

std::string ToUtf8(std::wstring_view text) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call only measures. Because the length is passed explicitly, the size counts no
    // terminator and the string ends up exactly as long as the text.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// A console gets the text as UTF-16 (any code page shows it right); a pipe or file gets UTF-8.
void Write(DWORD which, std::wstring_view text) {
    HANDLE out = GetStdHandle(which);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    // GetConsoleMode succeeds only on a console handle, which makes it the test for a redirected
    // stream.
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = ToUtf8(text);
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Out(std::wstring_view text) {
    Write(STD_OUTPUT_HANDLE, text);
}
void Err(std::wstring_view text) {
    Write(STD_ERROR_HANDLE, text);
}

// Prints to the error stream and hands back the exit code, so a caller can report and leave in one
// return statement. An empty problem prints the usage text alone.
int Usage(std::wstring_view problem) {
    if (!problem.empty())
        Err(L"velmorctl: " + std::wstring(problem) + L"\n");
    const std::string usage = kUsage;
    // Widening char by char is correct only while kUsage stays plain ASCII.
    Err(std::wstring(usage.begin(), usage.end()));
    return kExitUsage;
}

// ---- the player ---------------------------------------------------------------------------------

class Player {
public:
    // The process id is taken once here because ReadString needs it to open the player's memory.
    explicit Player(HWND window) : window_(window) { GetWindowThreadProcessId(window, &pid_); }

    // WM_USER with a code; nullopt when the player did not answer in time (or is gone).
    std::optional<LRESULT> Send(LPARAM userCode, WPARAM argument = 0) const {
        return SendRaw(WM_USER, argument, userCode);
    }
    std::optional<LRESULT> Command(WORD id) const { return SendRaw(WM_COMMAND, id, 0); }
    // The size is in bytes and includes the terminator, so a path of 3 characters is sent as 8
    // bytes. The send waits for the answer, so path and data outlive the player's use of them; the
    // system carries the bytes across to the other process.
    std::optional<LRESULT> AddFile(const std::wstring &path) const {
        COPYDATASTRUCT data{};
        data.dwData = copydata::kAddFileWide;
        data.cbData = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t *>(path.c_str());
        return SendRaw(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }

    // A zero-terminated wide string that the player answered a pointer to; empty when the
    // address is null or unreadable, cut at maxChars.
    std::wstring ReadString(LRESULT address, std::size_t maxChars) const;

private:
    // Keeps silence apart from an answer of 0: callers must test the optional first, since 0 is a
    // real answer whose meaning depends on the message. A window the system already considers hung
    // can fail before the timeout has run out.
    std::optional<LRESULT> SendRaw(UINT message, WPARAM wParam, LPARAM lParam) const {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window_, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                 kAnswerTimeoutMs, &answer))
            return std::nullopt;
        return static_cast<LRESULT>(answer);
    }

    HWND window_;
    DWORD pid_ = 0;
};

class ProcessHandle {
public:
    // Reading is the only right asked for, and it is what ReadProcessMemory requires. Opening can
    // be denied, so get() has to be tested before use.
    explicit ProcessHandle(DWORD pid) : handle_(OpenProcess(PROCESS_VM_READ, FALSE, pid)) {}
    HANDLE get() const { return handle_.Get(); }

private:
    velmor::KernelHandle handle_;
};

// The address is valid only in the player's process, so the text is copied over rather than
// dereferenced. A failure gives an empty or shortened string, never an error, and the caller
// cannot tell that from a text that really is empty or short.
std::wstring Player::ReadString(LRESULT address, std::size_t maxChars) const {
    const auto at0 = static_cast<std::uintptr_t>(address);
    // An even address is needed for the page arithmetic below: with it, no character straddles two
    // pages.
    if (at0 == 0 || at0 % sizeof(wchar_t) != 0)
        return {};
    ProcessHandle process(pid_);
    if (!process.get())
        return {};
    constexpr std::uintptr_t kPage = 4096;
    std::wstring out;
    std::uintptr_t at = at0;
    // Page by page: a string that ends just before an unreadable page still reads whole.
    while (out.size() < maxChars) {
        // Characters left in the current page. An address 4090 bytes into its page leaves 6 bytes,
        // so 3 characters are read and the next round starts exactly on a page boundary.
        const std::size_t inPage = (kPage - at % kPage) / sizeof(wchar_t);
        const std::size_t count = std::min(inPage, maxChars - out.size());
        std::vector<wchar_t> chunk(count);
        SIZE_T got = 0;
        // A page that cannot be read ends the text, and what earlier pages gave is kept.
        if (!ReadProcessMemory(process.get(), reinterpret_cast<LPCVOID>(at), chunk.data(),
                               count * sizeof(wchar_t), &got))
            return out;
        for (std::size_t i = 0; i < got / sizeof(wchar_t); ++i) {
            if (chunk[i] == 0)
                return out;
            out.push_back(chunk[i]);
        }
        // After a partial read the next address would skip characters, so the text stops here.
        if (got != count * sizeof(wchar_t))
            return out;
        at += count * sizeof(wchar_t);
    }
    return out;
}

// The main window of that class that answers the version word. nullopt: none answered in time
// (a window exists but is hung); null window: no player at all.
std::optional<HWND> FindPlayer(const std::wstring &className) {
    // Remembers that some window stayed silent while the search goes on. With one hung window and
    // one that answers correctly, the second is returned; silence matters only when no window
    // qualifies.
    bool silent = false;
    for (HWND w = FindWindowExW(nullptr, nullptr, className.c_str(), nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, className.c_str(), nullptr)) {
        const std::optional<LRESULT> version = Player(w).Send(code::kVersion);
        if (!version) {
            silent = true;
            continue;
        }
        // Other programs may use the same class name, so a window with a different answer is
        // passed over and does not count as silent.
        if (*version == kVersionWord)
            return w;
    }
    if (silent)
        return std::nullopt;
    return HWND{nullptr};
}

// ---- arguments ---------------------------------------------------------------------------------

std::optional<long long> ParseInteger(std::wstring_view text) {
    // Twelve characters hold at most 999999999999, so the sum below cannot overflow a long long,
    // and the ten digits of INT32_MAX still fit.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    long long value = 0;
    std::size_t i = 0;
    const bool negative = text[0] == L'-';
    if (negative || text[0] == L'+')
        i = 1;
    // A sign with no digit after it is not a number.
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return std::nullopt;
        value = value * 10 + (text[i] - L'0');
    }
    return negative ? -value : value;
}

// Relative names are resolved against this program's current directory, since the player's own may
// differ. URLs pass through unchanged, and if the system cannot resolve a name it is returned as
// given.
std::wstring FullPath(const std::wstring &name) {
    if (PathIsURLW(name.c_str()))
        return name;
    // With no buffer the call returns the size including the terminator, with a buffer the length
    // without it: for C:\a.mp3 that is 9, then 8. The resize below drops the spare character.
    const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return name;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    // A result of needed or more means the buffer was too small after all, as when the current
    // directory changed between the two calls.
    if (length == 0 || length >= needed)
        return name;
    full.resize(length);
    return full;
}

// ---- status
// --------------------------------------------------------------------------------------

struct Status {
    LRESULT state = 0;       // 0 stopped, 1 playing, 3 paused
    LRESULT positionMs = -1; // -1 when not playing
    // Any negative length means unknown and is printed as null in JSON or a dash in text.
    LRESULT lengthSeconds = -1;
    LRESULT playlistPosition = 0;
    LRESULT playlistCount = 0;
    std::wstring title;
    std::wstring file;
};

std::wstring_view StateName(LRESULT state) {
    switch (state) {
    case 0:
        return L"stopped";
    case 1:
        return L"playing";
    case 3:
        return L"paused";
    }
    // Reached for each value without a case above, 2 included, so an unexpected answer still gives
    // a printable status.
    return L"unknown";
}

// Every answer or nothing: a status half read from a player that stopped answering is no status.
std::optional<Status> ReadStatus(const Player &player) {
    Status s;
    const auto state = player.Send(code::kStatus);
    const auto position = player.Send(code::kTime, 0);
    const auto length = player.Send(code::kTime, 1);
    const auto count = player.Send(code::kCount);
    const auto current = player.Send(code::kPosition);
    // The optionals are tested, not their values, so a position of -1 or a count of 0 passes as a
    // proper answer.
    if (!state || !position || !length || !count || !current)
        return std::nullopt;
    s.state = *state;
    s.positionMs = *position;
    s.lengthSeconds = *length;
    s.playlistCount = *count;
    s.playlistPosition = *current;
    // An empty playlist has no entry to ask about; title and file then stay empty and the status
    // still counts as complete.
    if (s.playlistCount > 0) {
        // Codes 213 and 214 share one answer buffer: read each before asking the next.
        const auto title = player.Send(code::kEntryTitleWide, static_cast<WPARAM>(*current));
        if (!title)
            return std::nullopt;
        // Only a missing answer to the message makes the status fail. If the text behind the
        // address cannot be read, the title is merely empty.
        s.title = player.ReadString(*title, kMaxTitleChars);
        const auto file = player.Send(code::kEntryFileWide, static_cast<WPARAM>(*current));
        if (!file)
            return std::nullopt;
        s.file = player.ReadString(*file, kMaxEntryChars);
    }
    return s;
}

// JSON strings in plain ASCII, so the output reads the same whatever the console's code page.
std::wstring JsonString(std::wstring_view text) {
    std::wstring out = L"\"";
    for (const wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c >= 0x20 && c < 0x7F) {
            out += c;
        } else {
            wchar_t escape[8];
            std::swprintf(escape, std::size(escape), L"\\u%04x", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + L"\"";
}

// Only negative values become null; 0 is a real position or length and stays a number.
std::wstring JsonNumberOrNull(LRESULT value) {
    return value < 0 ? std::wstring(L"null") : std::to_wstring(value);
}

std::wstring FormatJson(const Status &s) {
    return L"{\"state\":" + JsonString(StateName(s.state)) + L",\"position_ms\":" +
           JsonNumberOrNull(s.positionMs) + L",\"length_s\":" + JsonNumberOrNull(s.lengthSeconds) +
           L",\"title\":" + JsonString(s.title) + L",\"file\":" + JsonString(s.file) +
           L",\"playlist_position\":" + std::to_wstring(s.playlistPosition) +
           L",\"playlist_count\":" + std::to_wstring(s.playlistCount) + L"}\n";
}

// One "name: value" line each; line breaks inside a title would split a line, so they become
// blanks.
std::wstring FormatText(const Status &s) {
    // The text is taken by value, so the blanks go into a copy and the Status keeps its line
    // breaks.
    auto oneLine = [](std::wstring text) {
        for (wchar_t &c : text) {
            if (c == L'\r' || c == L'\n')
                c = L' ';
        }
        return text;
    };
    auto numberOrDash = [](LRESULT v) { return v < 0 ? std::wstring(L"-") : std::to_wstring(v); };
    return L"state: " + std::wstring(StateName(s.state)) + L"\nposition_ms: " +
           numberOrDash(s.positionMs) + L"\nlength_s: " + numberOrDash(s.lengthSeconds) +
           L"\ntitle: " + oneLine(s.title) + L"\nfile: " + oneLine(s.file) +
           L"\nplaylist_position: " + std::to_wstring(s.playlistPosition) + L"\nplaylist_count: " +
           std::to_wstring(s.playlistCount) + L"\n";
}

// ---- commands -----------------------------------------------------------------------------------

int NoAnswer() {
    Err(L"velmorctl: the player did not answer\n");
    return kExitNoAnswer;
}

// What the command line asks, checked completely before any player is looked for, so a usage
// error is reported as such whether a player runs or not.
struct Request {
    // The kind decides which other field counts: command for Transport, number for Volume and
    // Seek, json for Status, files for Add. Inside this struct the enumerator Status hides the
    // outer struct of that name.
    enum Kind { Transport, List, Status, Volume, Seek, Add } kind = Transport;
    WORD command = 0;
    long long number = 0;
    bool json = false;
    std::vector<std::wstring> files;
};

// Needs at least one argument, which wmain ensures. An int in the result is the exit code of a
// usage error already printed, so the caller just returns it.
std::variant<Request, int> Parse(const std::vector<std::wstring> &args) {
    const std::wstring &verb = args[0];
    const std::size_t extra = args.size() - 1;
    Request r;
    // The conversion to char below keeps only the low byte, so U+0170 would turn into 'p' and a
    // wrong word could match a command. Names with such characters therefore skip the table.
    const bool ascii = std::all_of(verb.begin(), verb.end(), [](wchar_t c) { return c < 0x80; });
    const std::string name(verb.begin(), verb.end());
    // The table is asked before the words below, so a table command with the same name as one of
    // them would win.
    if (const velmor::CommandInfo *row = ascii ? FindCommandInfoByName(name) : nullptr) {
        if (extra != 0)
            return Usage(verb + L" takes no arguments");
        r.command = static_cast<WORD>(row->id);
        return r;
    }
    if (verb == L"commands") {
        if (extra != 0)
            return Usage(L"commands takes no arguments");
        r.kind = Request::List;
        return r;
    }
    if (verb == L"status") {
        r.kind = Request::Status;
        // No argument leaves the text form; repeating --json does no harm.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] != L"--json")
                return Usage(L"status takes only --json");
            r.json = true;
        }
        return r;
    }
    if (verb == L"volume" || verb == L"seek") {
        const bool volume = verb == L"volume";
        r.kind = volume ? Request::Volume : Request::Seek;
        // A missing number, a surplus argument and malformed text all become nullopt, so one check
        // and one message cover them.
        const std::optional<long long> n = extra == 1 ? ParseInteger(args[1]) : std::nullopt;
        // The seek limit is 2147483647 ms, a little under 25 days.
        const long long most = volume ? 255 : INT32_MAX;
        if (!n || *n < 0 || *n > most)
            return Usage(volume ? L"volume takes one number from 0 to 255"
                                : L"seek takes one position in milliseconds (0 or more)");
        r.number = *n;
        return r;
    }
    if (verb == L"add") {
        if (extra == 0)
            return Usage(L"add takes one or more files");
        r.kind = Request::Add;
        // The names are kept as typed; RunAdd makes them full.
        r.files.assign(args.begin() + 1, args.end());
        return r;
    }
    return Usage(L"unknown command " + verb);
}

int RunStatus(const Player &player, bool json) {
    const std::optional<Status> status = ReadStatus(player);
    if (!status)
        return NoAnswer();
    Out(json ? FormatJson(*status) : FormatText(*status));
    return kExitOk;
}

int RunSeek(const Player &player, long long target) {
    const std::optional<LRESULT> answer = player.Send(code::kSeek, static_cast<WPARAM>(target));
    if (!answer)
        return NoAnswer();
    // An answer of 1 counts as done, because the player did act on the request. 0 is plain
    // success, and anything else is a refusal.
    if (*answer == 1) {
        Out(L"past the end: the player moved on\n");
        return kExitOk;
    }
    if (*answer != 0) {
        Err(L"velmorctl: cannot seek now (nothing playing, or the file does not allow it)\n");
        return kExitRefused;
    }
    return kExitOk;
}

int RunAdd(const Player &player, const std::vector<std::wstring> &files) {
    // One refused file does not stop the rest, but it fixes the exit code at kExitRefused even if
    // later files succeed. Silence ends the loop at once, and files added before it stay added.
    int result = kExitOk;
    for (const std::wstring &file : files) {
        const std::wstring path = FullPath(file);
        // The limit applies to the full path, so a short relative name can fail in a deep
        // directory. A path of exactly kMaxEntryChars characters passes.
        if (path.empty() || path.size() > kMaxEntryChars) {
            Err(L"velmorctl: name too long for the playlist: " + file + L"\n");
            result = kExitRefused;
            continue;
        }
        const std::optional<LRESULT> answer = player.AddFile(path);
        if (!answer)
            return NoAnswer();
        // Here 0 means refused, the reverse of the seek answer.
        if (*answer == 0) {
            Err(L"velmorctl: the player refused " + path + L"\n");
            result = kExitRefused;
        }
    }
    return result;
}

int Run(const std::wstring &className, const std::vector<std::wstring> &args) {
    const std::variant<Request, int> parsed = Parse(args);
    // Usage errors leave here, before any window is searched for.
    if (const int *exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    const Request &r = std::get<Request>(parsed);
    if (r.kind == Request::List) {
        // Handled before the search, so the list can be had with no player running. Rows without a
        // name are left out.
        for (const velmor::CommandInfo &row : velmor::CommandRows())
            if (!row.name.empty())
                Out(std::wstring(row.name.begin(), row.name.end()) + L"\n");
        return kExitOk;
    }

    const std::optional<HWND> window = FindPlayer(className);
    // The two outcomes differ: an empty optional means a window exists but stayed silent (exit
    // code 4), a null window means none qualified (exit code 3).
    if (!window)
        return NoAnswer();
    if (*window == nullptr) {
        Err(L"velmorctl: no player running (no window of class \"" + className + L"\")\n");
        return kExitNoPlayer;
    }
    const Player player(*window);
    switch (r.kind) {
    case Request::Transport:
        // Only silence is a failure here. The value answered is not looked at, so exit code 0 says
        // the message was handled, not that playback changed.
        return player.Command(r.command) ? kExitOk : NoAnswer();
    case Request::List:
        return kExitOk; // answered before a player is looked for
    case Request::Status:
        return RunStatus(player, r.json);
    case Request::Volume:
        // As with transport commands, the answer's value is ignored.
        return player.Send(code::kVolume, static_cast<WPARAM>(r.number)) ? kExitOk : NoAnswer();
    case Request::Seek:
        return RunSeek(player, r.number);
    case Request::Add:
        return RunAdd(player, r.files);
    }
    return kExitUsage;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    try {
        std::wstring className(velmor::kDefaultClassName.begin(), velmor::kDefaultClassName.end());
        std::vector<std::wstring> args;
        constexpr std::wstring_view kClassOption = L"--class=";
        for (int i = 1; i < argc; ++i) {
            const std::wstring_view arg = argv[i];
            // The option counts only before the command. Once args has an entry, the same text is
            // an ordinary argument, so "add --class=x" names a file. If the option is repeated,
            // the last one wins.
            if (args.empty() && arg.starts_with(kClassOption)) {
                className = arg.substr(kClassOption.size());
                if (className.empty())
                    return Usage(L"--class= needs a name");
                continue;
            }
            // Help that was asked for goes to standard output with exit code 0, unlike Usage,
            // which writes to the error stream and returns 2.
            if (args.empty() && (arg == L"--help" || arg == L"-h" || arg == L"/?")) {
                const std::string usage = kUsage;
                Out(std::wstring(usage.begin(), usage.end()));
                return kExitOk;
            }
            args.emplace_back(arg);
        }
        // Parse reads args[0] without checking, so an empty list must stop here.
        if (args.empty())
            return Usage(L"no command");
        return Run(className, args);
    } catch (...) {
        // Exceptions from the calls above end here, so the process still exits with one of its
        // listed codes instead of being terminated.
        Err(L"velmorctl: out of memory\n");
        return kExitRefused;
    }
}
