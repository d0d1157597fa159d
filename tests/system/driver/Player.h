// Drives a real Velmor.exe from another process: a fresh program folder per test, the start
// with its environment, the message interface of the main window, and reading results back.
// Every wait here is bounded; a player that hangs makes a call fail, never the caller hang.
#pragma once

#include "../../plugins/common/PluginLog.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmor::systest {

// --- Files ------------------------------------------------------------------------------------

// A Unix path of the build tree as Wine sees it (drive Z: maps the root).
[[nodiscard]] std::wstring FromUnixPath(std::string_view unixPath);
[[nodiscard]] std::wstring JoinPath(std::wstring_view dir, std::wstring_view name);
// Creates dir and its parents; true when it exists afterwards.
bool MakeDirectories(const std::wstring &dir);
struct FoundFile {
    std::wstring name;
    bool directory = false;
};
// What a wildcard pattern ("dir\\*.dll") matches, in the order the directory listing gives
// them; "." and ".." left out. Empty when nothing matches or the folder cannot be read.
[[nodiscard]] std::vector<FoundFile> ListFolder(const std::wstring &pattern);
// Deletes a directory tree; files that cannot be deleted (a running exe) are left.
void RemoveTree(const std::wstring &dir);
[[nodiscard]] bool WriteFileBytes(const std::wstring &path, std::string_view bytes);
[[nodiscard]] std::optional<std::string> ReadFileBytes(const std::wstring &path);
[[nodiscard]] bool FileExists(const std::wstring &path);

// --- Ini files --------------------------------------------------------------------------------

// A small reader of the ini text the player writes: sections and keys in file order, names as
// written. Lookups ignore letter case, as the profile functions do; the first of duplicates wins.
class IniFile {
public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };

    [[nodiscard]] static IniFile Parse(std::string_view text);
    [[nodiscard]] const Section *Find(std::string_view section) const;
    [[nodiscard]] std::optional<std::string> Value(std::string_view section,
                                                   std::string_view key) const;
    // Key names of a section in file order (empty when the section is missing).
    [[nodiscard]] std::vector<std::string> Keys(std::string_view section) const;

private:
    std::vector<Section> sections_;
};

// --- The program folder -------------------------------------------------------------------------

// Where the built program folder is (dist/Velmor of the build tree) and where tests make theirs.
[[nodiscard]] std::wstring DistDirectory();
[[nodiscard]] std::wstring ScratchRoot();

// A fresh copy of the portable program folder under the build tree, one per test. The player
// keeps its ini beside the exe, so every test starts from files it wrote itself.
class PlayerFolder {
public:
    // Copies the dist folder into ScratchRoot()\tag (an older folder of that name is removed).
    // ok() is false when the copy failed (no Velmor.exe built yet, disk full).
    explicit PlayerFolder(std::wstring_view tag);

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] const std::wstring &Dir() const { return dir_; }
    [[nodiscard]] std::wstring Exe() const { return JoinPath(dir_, L"Velmor.exe"); }
    [[nodiscard]] std::wstring Ini() const { return JoinPath(dir_, L"Velmor.ini"); }
    // The file into which the program logs its message boxes instead of showing them.
    [[nodiscard]] std::wstring DialogLog() const { return JoinPath(dir_, L"dialogs.log"); }
    [[nodiscard]] std::wstring Path(std::wstring_view relative) const {
        return JoinPath(dir_, relative);
    }

    [[nodiscard]] bool WriteIni(std::string_view content) const;
    [[nodiscard]] bool WritePathsIni(std::string_view content) const;
    [[nodiscard]] std::optional<std::string> ReadIni() const;
    // The logged boxes, one "<kind>\t<caption>\t<text>" line each (UTF-8, as written).
    [[nodiscard]] std::vector<std::string> DialogLines() const;

private:
    std::wstring dir_;
    bool ok_ = false;
};

// --- Processes ----------------------------------------------------------------------------------

struct StartOptions {
    // Everything after the program name, exactly as a shell would pass it.
    std::wstring args;
    // Working directory of the new process; empty: the program folder.
    std::wstring workDir;
    // VELMOR_TEST_ANSWERS for yes/no boxes ("yes,no,..."); unset when empty.
    std::wstring answers;
    // Further environment variables (name, value) set for the child only.
    std::vector<std::pair<std::wstring, std::wstring>> env;
    // The program's real dialogs instead of the dialog log (a test that drives them itself).
    bool realDialogs = false;
    // The main window shows active, taking the foreground (the suites of real input). Otherwise
    // it shows minimized without activation, so a player of a parallel suite never takes the
    // keys, the wheel or the place under the pointer from a suite that drives the desktop.
    bool activate = false;
};

// A started or opened process. Move-only; a process still running when its object dies is
// terminated, so a failing test leaves no player behind.
class Process {
public:
    Process() = default;
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    Process(Process &&other) noexcept;
    Process &operator=(Process &&other) noexcept;
    ~Process();

    // Starts folder's Velmor.exe (or another program) with VELMOR_TEST_DIALOGS pointing at the
    // folder's dialog log. Invalid when CreateProcess failed.
    [[nodiscard]] static Process Start(const PlayerFolder &folder, const StartOptions &options);
    [[nodiscard]] static Process StartProgram(const std::wstring &exe, const std::wstring &args,
                                              const std::wstring &workDir);
    // Opens a process that someone else started (the player after a restart).
    [[nodiscard]] static Process Open(DWORD pid);

    [[nodiscard]] bool valid() const { return handle_ != nullptr; }
    [[nodiscard]] DWORD Pid() const { return pid_; }
    [[nodiscard]] bool Running() const;
    // The exit code, or nullopt when the process is still running after timeoutMs.
    [[nodiscard]] std::optional<DWORD> WaitExit(DWORD timeoutMs);
    // Kills the process at once and waits (bounded) until it is gone.
    void Terminate(UINT exitCode = 99);
    // Lets the process run on after this object is gone.
    void Detach();

private:
    // showCommand: the window show command the process is given; negative: none.
    static Process Launch(const std::wstring &exe, const std::wstring &args, int showCommand,
                          const std::wstring &workDir, const std::vector<wchar_t> *environment);
    void Reset();

    HANDLE handle_ = nullptr;
    DWORD pid_ = 0;
};

// --- Windows and messages -----------------------------------------------------------------------

// Top-level windows of a class, in z-order (hidden ones included).
[[nodiscard]] std::vector<HWND> WindowsOfClass(const std::wstring &className);
[[nodiscard]] DWORD WindowProcess(HWND window);

// Waits up to timeoutMs for a top-level window of the class owned by pid (0: any process)
// and not by excludePid (0: none); nullptr on time-out.
[[nodiscard]] HWND WaitForWindow(const std::wstring &className, DWORD pid, DWORD timeoutMs,
                                 DWORD excludePid = 0);
// Waits for such a window that also answers code 0 with the version word (the player answers
// once its start-up reached the message loop) and then one question more, which has it finish
// what the start leaves until after the first paint.
[[nodiscard]] HWND WaitForPlayer(const std::wstring &className, DWORD pid, DWORD timeoutMs,
                                 DWORD excludePid = 0);

inline constexpr LRESULT kVersionWord = 0x5050;

struct Answer {
    bool answered = false; // false: the window did not answer in time (or is gone)
    LRESULT value = 0;
};

// WM_USER with the code in lParam, through SendMessageTimeout.
[[nodiscard]] Answer SendCode(HWND window, LPARAM code, WPARAM wParam = 0, DWORD timeoutMs = 5000);
bool PostCode(HWND window, LPARAM code, WPARAM wParam = 0);
// WM_COPYDATA with a wide text (byte length includes the terminating zero).
[[nodiscard]] Answer SendCopyData(HWND window, ULONG_PTR dataCode, std::wstring_view text,
                                  DWORD timeoutMs = 5000);
[[nodiscard]] Answer SendCommand(HWND window, WORD commandId, DWORD timeoutMs = 5000);
bool PostClose(HWND window);

// Reads a zero-terminated wide string at address in process pid (at most maxChars characters);
// nullopt when the memory cannot be read or holds no terminator within maxChars.
[[nodiscard]] std::optional<std::wstring> ReadRemoteWideString(DWORD pid, std::uintptr_t address,
                                                               std::size_t maxChars);
// The file name of playlist entry pos: code 214, then the answer's pointer read remotely.
[[nodiscard]] std::optional<std::wstring> EntryFileName(HWND player, int pos);

// Waits until the playlist holds count entries (code 124): lists and folders load in the
// background, so a start or an add answers before they are in. False after the time-out.
[[nodiscard]] bool WaitForCount(HWND player, LRESULT count, DWORD timeoutMs = 20000);

// Ends every process that owns a window of the class: WM_CLOSE first, then termination.
void EndPlayersOfClass(const std::wstring &className, DWORD graceMs = 3000);

// --- Waiting and the test plug-ins' log ---------------------------------------------------------

// Looks at done() every 20 ms until it holds (true) or timeoutMs have passed (a last look).
[[nodiscard]] bool WaitUntil(const std::function<bool()> &done, DWORD timeoutMs);
// Waits until done() has held at every look for holdMs on end.
[[nodiscard]] bool WaitHolds(const std::function<bool()> &done, DWORD holdMs, DWORD timeoutMs);

// What the test plug-ins logged to path so far (an empty list while there is no file).
[[nodiscard]] std::vector<testing::PluginLogLine> ReadPluginLog(const std::wstring &path);

// --- Text -------------------------------------------------------------------------------------

[[nodiscard]] std::string ToUtf8(std::wstring_view text);
[[nodiscard]] std::wstring FromUtf8(std::string_view text);
// A..Z made a..z, nothing else changed.
[[nodiscard]] std::string LowerAscii(std::string text);

} // namespace velmor::systest
