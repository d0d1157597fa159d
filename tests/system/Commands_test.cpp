// Commands, menus, accelerators and the tray icon of the real player: real key input from this
// process (SendInput) into the player's focused main window, its menus driven by keys, the tray
// icon as the shell is told of it, and the dialogs the commands open.
#include "SystemTest.h"

#include "commands/CommandTable.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace velmor::systest {
namespace {

// The tests send these three through SendCode and read the answer: the zero-based place of the
// current entry (the third file answers 2), the number of playlist entries, and a status that is 1
// while the player is playing.
constexpr LPARAM kPositionCode = 125;
constexpr LPARAM kCountCode = 124;
constexpr LPARAM kStatusCode = 104;
// The player's tray icon reports the mouse with this message. WM_USER + 1 is 1025, the number the
// tray log's "add" line must carry in its third field.
constexpr UINT kTrayCallback = WM_USER + 1;
constexpr LPARAM kProbeCode = 0x7E57; // gen_test.dll runs its probe on this code

// Polls about every 20 ms on the test's own thread. The condition runs many times, so it must bear
// repetition; BringToFront and InFront use that to try again on each round. After the deadline it
// is asked once more, so something that came true during the last sleep still counts, and a
// timeout of 0 still asks once.
bool WaitFor(const std::function<bool()> &done, DWORD timeoutMs = 15000) {
    for (const ULONGLONG end = GetTickCount64() + timeoutMs; GetTickCount64() < end; Sleep(20))
        if (done())
            return true;
    return done();
}

// Splits at '\n' and drops one '\r' before it. Empty lines inside the text are kept, but a final
// line break adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b", and empty text gives no lines.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

// Separate bits, so a binding can combine them: kCtrl|kAlt is 3.
constexpr int kCtrl = 1, kAlt = 2, kShift = 4;

// The virtual key decides what is pressed. The scan code only accompanies it, because
// KEYEVENTF_SCANCODE is not set.
INPUT Key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

// Presses vk with the modifiers held, as the keyboard would.
void Press(int modifiers, WORD vk) {
    // Ctrl+Shift+K becomes six events: Ctrl down, Shift down, K down, K up, Shift up, Ctrl up.
    // They go out in one SendInput call, so no other input can slip in between and no modifier is
    // left down afterwards.
    std::vector<INPUT> inputs;
    const std::pair<int, WORD> kMods[] = {{kCtrl, VK_CONTROL}, {kAlt, VK_MENU}, {kShift, VK_SHIFT}};
    for (const auto &[bit, key] : kMods)
        if (modifiers & bit)
            inputs.push_back(Key(key, false));
    inputs.push_back(Key(vk, false));
    inputs.push_back(Key(vk, true));
    // Modifiers are released in the reverse order of pressing, as nested keys are let go by hand.
    for (auto it = std::rbegin(kMods); it != std::rend(kMods); ++it)
        if (modifiers & it->first)
            inputs.push_back(Key(it->second, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Types text as characters (not key codes), so no keyboard layout changes what arrives.
void Type(std::wstring_view text) {
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        // With KEYEVENTF_UNICODE the virtual key stays 0 and wScan carries the UTF-16 unit itself.
        // Each unit gets its own down and up, so a character outside the basic plane goes out as
        // two units in a row.
        for (bool up : {false, true}) {
            INPUT in{};
            in.type = INPUT_KEYBOARD;
            in.ki.wScan = c;
            in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            inputs.push_back(in);
        }
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Keys pressed one after another without modifiers.
void PressEach(std::initializer_list<WORD> keys) {
    for (WORD vk : keys)
        Press(0, vk);
}

// The shown dialog of the player's process with that caption.
HWND FindDialog(DWORD pid, const std::wstring &caption) {
    HWND found = nullptr;
    // "#32770" is the window class of system dialogs. Each search continues behind the last window
    // found, because another process may show a dialog with the same caption; the process check
    // sorts those out. If several match, the last one found is returned.
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", caption.c_str()); w;
         w = FindWindowExW(nullptr, w, L"#32770", caption.c_str()))
        if (WindowProcess(w) == pid && IsWindowVisible(w))
            found = w;
    return found;
}

// The window in front, brought there again if a window of another test took the front.
bool InFront(HWND window) {
    return WaitFor([window] {
        if (GetForegroundWindow() != window)
            SetForegroundWindow(window);
        // Windows may refuse SetForegroundWindow, so the outcome is judged by what is really in
        // front, and a refusal is simply tried again on the next round.
        return GetForegroundWindow() == window;
    });
}

// EnumWindows callback; out carries the address of the HWND to fill. "#32768" is the system class
// of popup menus. A longer class name is cut to 15 characters, which can't turn it into this
// six-character one. Returning FALSE ends the enumeration at the first hit.
BOOL CALLBACK FindShownMenu(HWND w, LPARAM out) {
    wchar_t name[16] = {};
    GetClassNameW(w, name, 16);
    if (std::wstring(name) == L"#32768" && IsWindowVisible(w)) {
        *reinterpret_cast<HWND *>(out) = w;
        return FALSE;
    }
    return TRUE;
}

// The open popup menu window of the desktop, if one is shown.
HWND ShownMenu() {
    // EnumWindows also returns FALSE when the callback stops it early, so success is read from
    // found and not from the return value.
    HWND found = nullptr;
    EnumWindows(&FindShownMenu, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A player with gen_test.dll subclassing its main window (its log shows every command), the
// main window shown and in front so the keyboard reaches it.
class CommandsTest : public SystemTest {
protected:
    CommandsTest() { DrivesDesktop(); }

    void SetUp() override {
        SystemTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this check the
        // lines below would go on with a fixture that isn't ready.
        if (HasFatalFailure())
            return;
        RemoveTree(Folder().Path(L"Plugins\\gen_test.dll"));
        const std::wstring from = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), L"gen_test.dll");
        ASSERT_TRUE(CopyFileW(from.c_str(), Folder().Path(L"Plugins\\gen_test.dll").c_str(), FALSE));
        // The plugin's control file starts empty. A test that needs a setting writes it over this
        // one, either before the launch (swallow_commands) or while the player runs (probe).
        ASSERT_TRUE(WriteFileBytes(Folder().Path(L"plugins.ctl"), ""));
    }

    // Points the player and the plugin at log and control files in this test's own folder. Each
    // call builds a new value, so a test can add or remove variables and pass the result to
    // StartPlayer itself instead of using Launch.
    StartOptions Options() const {
        StartOptions options;
        options.env = {{L"VELMOR_TEST_PLUGIN_LOG", Folder().Path(L"plugins.log")},
                       {L"VELMOR_TEST_PLUGIN_CTL", Folder().Path(L"plugins.ctl")},
                       {L"VELMOR_TEST_DIALOGS", Folder().DialogLog()},
                       {L"VELMOR_TEST_TRAY_LOG", Folder().Path(L"tray.log")}};
        return options;
    }

    // Returns once the plugin has logged that it subclassed the window; a command issued earlier
    // could be missing from the log. A timeout marks the test as failed but still hands back the
    // window. The result is null if no window came up, so callers assert on it.
    HWND Launch(Process &process, const std::wstring &args = {}) {
        HWND w = StartPlayer(process, args, Options());
        if (w) {
            EXPECT_TRUE(WaitFor([&] { return Logged("subclassed"); }));
        }
        return w;
    }

    // Until the window shows itself, the test puts it on the screen and in front.
    bool BringToFront(HWND w) const {
        // Only a hidden window is given this place and size. One that is already visible stays
        // where it is.
        if (!IsWindowVisible(w))
            SetWindowPos(w, HWND_TOP, 40, 40, 275, 116, SWP_SHOWWINDOW);
        return WaitFor([w] {
            if (GetForegroundWindow() != w)
                SetForegroundWindow(w);
            return GetForegroundWindow() == w;
        });
    }

    // Reads the whole file again on every call, so polling sees new lines. A file that can't be
    // read counts as an empty log, which lets a test start waiting before the first line is
    // written.
    std::vector<std::string> Log() const {
        return Lines(ReadFileBytes(Folder().Path(L"plugins.log")).value_or(""));
    }
    // Matches the end of a line, so whatever the plugin writes before the call doesn't matter. The
    // last number of a "command" line tells the source apart: the key tests look for 1, as an
    // accelerator's WM_COMMAND carries, and the menu tests for 0.
    bool Logged(std::string_view call) const {
        for (const std::string &line : Log())
            if (line.size() >= call.size() && line.compare(line.size() - call.size(), call.size(), call) == 0)
                return true;
        return false;
    }
    // The same match as Logged, but counted, for commands that occur more than once in a test and
    // where only a new line proves anything.
    std::size_t CountLogged(std::string_view call) const {
        std::size_t n = 0;
        for (const std::string &line : Log())
            if (line.size() >= call.size() && line.compare(line.size() - call.size(), call.size(), call) == 0)
                ++n;
        return n;
    }
    std::vector<std::string> Tray() const {
        return Lines(ReadFileBytes(Folder().Path(L"tray.log")).value_or(""));
    }
    // The verb is the first tab-separated field. The tab is part of the comparison, so a longer
    // verb with the same beginning isn't counted.
    std::size_t TrayCount(std::string_view verb) const {
        std::size_t n = 0;
        for (const std::string &line : Tray())
            if (line.rfind(std::string(verb) + "\t", 0) == 0)
                ++n;
        return n;
    }
    // A WAVE file in the program folder, long enough to be playing throughout a test.
    std::wstring Wave(const wchar_t *name, int seconds = 60) const {
        // 16-bit mono at 8000 frames a second: the default 60 seconds make 480000 frames, or
        // 960000 bytes of sound.
        const std::size_t frames = static_cast<std::size_t>(8000) * seconds;
        std::string file = "RIFF";
        // Writes the lowest byte first, as RIFF files store their numbers; bytes is the width of
        // the field.
        const auto put = [&file](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                file.push_back(static_cast<char>(v >> (8 * i)));
        };
        // The RIFF size covers all that follows it: 4 bytes for "WAVE", 24 for the format chunk
        // and 8 for the data header make 36, plus the sound itself. For 60 seconds that is 960036.
        put(static_cast<std::uint32_t>(36 + frames * 2), 4);
        file += "WAVEfmt ";
        // In order: chunk length 16, PCM, one channel, 8000 frames a second, 16000 bytes a second,
        // 2 bytes a frame, 16 bits a sample. The rates and sizes must agree with each other and
        // with the data length below.
        put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
        file += "data";
        put(static_cast<std::uint32_t>(frames * 2), 4);
        // Zero samples are silence, so the tests play without a sound.
        file.append(frames * 2, '\0');
        const std::wstring path = Folder().Path(name);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(WriteFileBytes(path, file));
        return path;
    }
};

using Accelerators = CommandsTest;
using TrayIcon = CommandsTest;
using Menus = CommandsTest;
using CommandDialogs = CommandsTest;

// Starts no player. The executable is loaded as data, so none of its code runs, and the commands
// in its menus and accelerator tables are held against the command table this test is built with.
TEST(CommandResources, EveryMenuItemAndKeyBindingIsARowOfTheCommandTable) {
    const std::wstring exe = JoinPath(DistDirectory(), L"Velmor.exe");
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    std::size_t items = 0;
    // A std::function, so that the lambda can call itself for nested pop-ups. The path collects
    // positions, for example "101/0/11", and names the menu that holds a failing item.
    std::function<void(HMENU, const std::string &)> walk = [&](HMENU menu, const std::string &path) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            // Pop-ups are sorted out first: they have no command id of their own, and
            // GetMenuItemID would return -1 for them.
            if (HMENU sub = GetSubMenu(menu, i)) {
                walk(sub, path + "/" + std::to_string(i));
                continue;
            }
            const UINT id = GetMenuItemID(menu, i);
            if (id == 0) // a separator
                continue;
            ++items;
            EXPECT_TRUE(IsKnownCommand(static_cast<int>(id))) << path << "/" << i << ": " << id;
        }
    };
    for (UINT menuId : {101u, 256u}) {
        HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(menuId));
        ASSERT_NE(menu, nullptr) << menuId;
        walk(menu, std::to_string(menuId));
        DestroyMenu(menu);
    }
    // Keeps the test from passing merely because the walk found next to nothing to check.
    EXPECT_GT(items, 150u);
    // The main popup menu holds the six pop-ups and the Options pop-up's second item is the
    // skins menu with its four fixed items.
    HMENU context = LoadMenuW(module, MAKEINTRESOURCEW(101));
    EXPECT_EQ(GetMenuItemCount(context), 6);
    HMENU main = GetSubMenu(context, 0);
    EXPECT_EQ(GetMenuItemCount(main), 27);
    // Positions count from zero and include separators: 11 is the twelfth entry of the main menu,
    // which is the Options pop-up, and 1 is its second item.
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetSubMenu(main, 11), 1)), 4);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(context, 3)), 14);
    DestroyMenu(context);
    for (UINT tableId : {148u, 158u, 175u}) {
        HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(tableId));
        ASSERT_NE(table, nullptr) << tableId;
        // Called with no buffer, CopyAcceleratorTableW returns the number of entries; the second
        // call fills the vector sized from it.
        std::vector<ACCEL> rows(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
        CopyAcceleratorTableW(table, rows.data(), static_cast<int>(rows.size()));
        EXPECT_GT(rows.size(), 60u) << tableId;
        for (const ACCEL &row : rows)
            EXPECT_TRUE(IsKnownCommand(row.cmd)) << tableId << ": " << row.cmd;
        DestroyAcceleratorTable(table);
    }
    FreeLibrary(module);
}

// The plugin is told to swallow commands before the player starts, and the test then reads only
// its log. The window has to last through the whole table, Alt+F4 included, because one player
// serves every binding and is closed only at the end.
TEST_F(Accelerators, EveryKeyOfTheMainWindowsTableIssuesItsCommand) {
    ASSERT_TRUE(WriteFileBytes(Folder().Path(L"plugins.ctl"), "gen_test.dll:swallow_commands=1\n"));
    Process p;
    HWND w = Launch(p);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(BringToFront(w));
    struct Binding {
        int modifiers;
        WORD vk;
        int command;
    };
    // Letters and digits stand for their own virtual key codes, which equal the upper-case ASCII
    // characters. Several keys may share a command: both Ctrl+K and Alt+O give 40191.
    static constexpr Binding kTable148[] = {
        {kAlt, '3', 40188}, {kCtrl, 'A', 40019}, {0, 'B', 40048}, {kCtrl, 'B', 40158},
        {kAlt, 'B', 40113}, {kShift, 'B', 40148}, {0, 'C', 40046}, {kCtrl, 'D', 40165},
        {kCtrl, 'E', 40186}, {kAlt, 'E', 40040}, {kAlt, 'F', 40043}, {kAlt, 'G', 40036},
        {kAlt, 'I', 40321}, {kCtrl|kAlt, 'I', 40320}, {0, 'J', 40194}, {kCtrl, 'J', 40193},
        {kCtrl, 'K', 40191}, {kAlt, 'K', 40221}, {kCtrl|kShift, 'K', 40192}, {0, 'L', 40029},
        {kCtrl, 'L', 40185}, {kShift, 'L', 40187}, {kAlt, 'M', 40334}, {kCtrl|kAlt, 'N', 40305},
        {kAlt, 'O', 40191}, {kCtrl, 'P', 40012}, {0, 'R', 40022}, {kShift, 'R', 40395},
        {0, 'S', 40023}, {kAlt, 'S', 40219}, {kCtrl, 'T', 40242}, {kAlt, 'T', 40298},
        {0, 'V', 40047}, {kCtrl, 'V', 40157}, {kAlt, 'V', 40328}, {kShift, 'V', 40147},
        {0, VK_DECIMAL, 40194}, {0, VK_DOWN, 40059}, {0, VK_F1, 40347}, {kCtrl, VK_F1, 40041},
        {0, VK_F3, 40318}, {kCtrl, VK_F4, 40224}, {kAlt, VK_F4, 40001}, {0, VK_F5, 40291},
        {0, VK_INSERT, 40187}, {0, VK_LEFT, 40061}, {0, VK_NUMPAD0, 40029},
        {kCtrl, VK_NUMPAD0, 40185}, {0, VK_NUMPAD1, 40197}, {0, VK_NUMPAD2, 40059},
        {0, VK_NUMPAD3, 40195}, {0, VK_NUMPAD4, 40044}, {0, VK_NUMPAD5, 40045},
        {0, VK_NUMPAD6, 40048}, {0, VK_NUMPAD7, 40061}, {0, VK_NUMPAD8, 40058},
        {0, VK_NUMPAD9, 40060}, {kAlt, VK_RETURN, 40337}, {0, VK_RIGHT, 40060},
        {kCtrl, VK_TAB, 40063}, {0, VK_UP, 40058}, {kCtrl, 'W', 40064}, {kAlt, 'W', 40258},
        {0, 'X', 40045}, {kCtrl, 'X', 40185}, {kShift, 'X', 40029}, {0, 'Z', 40044},
        {kCtrl, 'Z', 40154}, {kShift, 'Z', 40144}, {kAlt, 'L', 40451},
    };
    for (const Binding &b : kTable148) {
        SCOPED_TRACE(::testing::Message() << "modifiers " << b.modifiers << " key " << b.vk
                                          << " -> " << b.command);
        // An accelerator whose command is also in the window menu sends it as a system command.
        const std::string command = "command " + std::to_string(b.command) + " 1";
        const std::string system = "syscommand " + std::to_string(b.command);
        // Counted before the key goes down. Ctrl+K has already logged 40191 by the time Alt+O is
        // tried, so a plain search for the line would pass without the second key doing anything.
        const std::size_t before = CountLogged(command) + CountLogged(system);
        ASSERT_TRUE(BringToFront(w));
        Press(b.modifiers, b.vk);
        EXPECT_TRUE(WaitFor([&] { return CountLogged(command) + CountLogged(system) > before; },
                            10000));
    }
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
}

// Follows the icon through one run: added at the start, added again after the shell's restart
// message, used for the menu and for restoring the window, and deleted on exit. The ini file must
// be written before the launch, since it selects the mode.
TEST_F(TrayIcon, AppearsComesBackAfterTheShellRestartsAndItsMenuWorks) {
    ASSERT_TRUE(Folder().WriteIni(std::string(kQuietIni) + "[Velmor]\r\ntaskbar=1\r\n"));
    const std::wstring a = Wave(L"Rock & Roll.wav"), b = Wave(L"b.wav");
    Process p;
    HWND w = Launch(p, L"\"" + a + L"\" \"" + b + L"\"");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return TrayCount("add") == 1; })) << Tray().size();
    const std::string first = Tray().front();
    // The prefix holds the icon id 502 and the callback message 1025, the same pair the test posts
    // below to play the shell's part.
    EXPECT_EQ(first.rfind("add\t502\t1025\t102\t", 0), 0u) << first;
    // Mode 1: a tool window, without a task-bar button.
    EXPECT_NE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    // The tip follows the title of the playing entry, with its '&' doubled.
    ASSERT_TRUE(WaitFor([&] {
        for (const std::string &line : Tray())
            if (line.find("Rock && Roll") != std::string::npos)
                return true;
        return false;
    })) << Tray().back();

    // The shell started again: the icon is added anew.
    const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
    // Sent and not posted: when the call returns, the player has handled the message, so the
    // second "add" can be checked without waiting.
    ASSERT_TRUE(SendMessageTimeoutW(w, created, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr));
    EXPECT_EQ(TrayCount("add"), 2u);

    // A right click on the icon (the shell posts its callback) opens the main menu at the
    // cursor; its last item is "next".
    ASSERT_TRUE(BringToFront(w));
    // The check after the menu expects entry 1, which proves "next" only if the player stands on
    // entry 0 here.
    ASSERT_EQ(SendCode(w, kPositionCode).value, 0);
    // Posted, because an open popup menu runs its own message loop and a sent message might not
    // return until the menu closes. The shell's form is used: icon id in wParam, mouse message in
    // lParam.
    ASSERT_TRUE(PostMessageW(w, kTrayCallback, 502, WM_RBUTTONUP));
    ASSERT_TRUE(WaitFor([] { return ShownMenu() != nullptr; }));
    // In a freshly opened menu with nothing selected, Up goes to the last item.
    PressEach({VK_UP, VK_RETURN});
    EXPECT_TRUE(WaitFor([&] { return SendCode(w, kPositionCode).value == 1; }));

    // Minimized, the window hides and the icon is the way back.
    ASSERT_TRUE(BringToFront(w));
    Press(kAlt, 'M');
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }));
    ASSERT_TRUE(PostMessageW(w, kTrayCallback, 502, WM_LBUTTONUP));
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(w) != FALSE; }));

    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
    EXPECT_EQ(TrayCount("delete"), 1u);
}

TEST_F(TrayIcon, TaskBarModeZeroHasNoIcon) {
    Process p;
    HWND w = Launch(p);
    ASSERT_NE(w, nullptr);
    // Minimizing with Shift held puts it into the tray whatever the mode; restoring takes the
    // icon away again.
    ASSERT_TRUE(BringToFront(w));
    // Shift goes down, and the command comes once the player's thread sees it held.
    ASSERT_TRUE(WriteFileBytes(Folder().Path(L"plugins.ctl"), "gen_test.dll:probe=keystate:16\n"));
    // The 16 in the probe line is VK_SHIFT (0x10). The key is pressed by hand and not through
    // Press, because it has to stay down until the command has been handled.
    INPUT shift = Key(VK_SHIFT, false);
    SendInput(1, &shift, sizeof shift);
    ASSERT_TRUE(WaitFor([&] { return SendCode(w, kProbeCode).value == 1; }));
    ASSERT_TRUE(PostMessageW(w, WM_COMMAND, VELMOR_CMD_MINIMIZE, 0));
    // The result is kept and asserted only after Shift is released. A failing ASSERT here would
    // leave the test with the key still down for whatever runs next.
    const bool added = WaitFor([&] { return TrayCount("add") == 1; });
    shift = Key(VK_SHIFT, true);
    SendInput(1, &shift, sizeof shift);
    ASSERT_TRUE(added);
    EXPECT_FALSE(IsWindowVisible(w));
    ASSERT_TRUE(PostMessageW(w, kTrayCallback, 502, WM_LBUTTONUP));
    ASSERT_TRUE(WaitFor([&] { return TrayCount("delete") == 1; }));
    EXPECT_TRUE(IsWindowVisible(w));
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
    // Still one "add" after the player has ended: neither the start nor the restoring put an icon
    // up in this mode.
    EXPECT_EQ(TrayCount("add"), 1u);
}

TEST_F(Menus, TheSkinMenuListsTheSkinFolderAndSwitchesTheSkin) {
    Process p;
    HWND w = Launch(p);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(BringToFront(w));
    ASSERT_TRUE(PostMessageW(w, WM_COMMAND, VELMOR_CMD_MAIN_MENU, 0));
    ASSERT_TRUE(WaitFor([] { return ShownMenu() != nullptr; }));
    // Twelve items down is "Вид (скины)"; its fifth item is the first skin of the folder.
    for (int i = 0; i < 12; ++i)
        Press(0, VK_DOWN);
    // Right opens the submenu on its first item, and the arrow keys pass over separators. Three
    // steps down are therefore enough for the fifth item.
    PressEach({VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    // The chosen item is the skin, loaded by the reload command.
    EXPECT_TRUE(WaitFor([&] { return Logged("command 32768 0") && Logged("command 40291 0"); }));
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
    // Read only after the process has ended, when the player has saved its settings.
    EXPECT_NE(Folder().ReadIni().value_or("").find("skin=Velmor Dusk.vsz"), std::string::npos);
}

// The bookmark file holds pairs of lines, a path and then its title. The first path is 600
// characters long: were it read as more than one line, "Long one" would be taken for a path and
// each later title would belong to the wrong file.
TEST_F(Menus, ABookmarkPlaysAloneAndAnOverlongLineKeepsThePairsInStep) {
    const std::wstring mark = Wave(L"marked.wav");
    std::string bookmarks = std::string(600, 'x') + "\r\nLong one\r\n";
    // Narrows each UTF-16 unit to one byte, which keeps the path intact only while it consists of
    // ASCII characters.
    std::string ansi(mark.begin(), mark.end());
    bookmarks += ansi + "\r\nMy Mark\r\n";
    ASSERT_TRUE(WriteFileBytes(Folder().Path(L"Velmor.bm"), bookmarks));
    const std::wstring other = Wave(L"other.wav");
    Process p;
    HWND w = Launch(p, L"/ADD \"" + other + L"\" \"" + other + L"\"");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return SendCode(w, kCountCode).value == 2; }));
    ASSERT_TRUE(BringToFront(w));
    ASSERT_TRUE(PostMessageW(w, WM_COMMAND, VELMOR_CMD_MAIN_MENU, 0));
    ASSERT_TRUE(WaitFor([] { return ShownMenu() != nullptr; }));
    // Bookmarks is the fourth item; after its three fixed items come "Long one", "My Mark".
    PressEach({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    // The player started with two entries, so a count of 1 shows that the bookmark replaced the
    // playlist and wasn't added to it.
    ASSERT_TRUE(WaitFor([&] { return SendCode(w, kCountCode).value == 1; }));
    EXPECT_EQ(EntryFileName(w, 0), std::optional<std::wstring>(mark));
    EXPECT_TRUE(WaitFor([&] { return SendCode(w, kStatusCode).value == 1; }));
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
}

TEST_F(Menus, ExitDoesNothingWhileAPluginBlocksTheClose) {
    Process p;
    HWND w = Launch(p);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(SendCode(w, 647).value, 1); // raise the close blocker
    ASSERT_TRUE(SendCommand(w, VELMOR_CMD_EXIT).answered);
    // The close would have run inside the command: the window is still there.
    EXPECT_TRUE(IsWindow(w));
    // Beyond the window still existing, this shows that its thread still answers messages.
    EXPECT_EQ(SendCode(w, 0).value, kVersionWord);
    ASSERT_EQ(SendCode(w, 648).value, 0); // lowered again
    ASSERT_TRUE(SendCommand(w, VELMOR_CMD_EXIT).answered);
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
}

TEST_F(Menus, TheOptionsMenuTogglesRepeatAndAlwaysOnTop) {
    Process p;
    HWND w = Launch(p);
    ASSERT_NE(w, nullptr);
    // Code 251 answers the repeat setting. It must start at 0 for the change to 1 below to mean
    // anything.
    ASSERT_EQ(SendCode(w, 251).value, 0);
    // A failing ASSERT inside this lambda leaves only the lambda, not the test; the checks that
    // follow each call then report the missing effect.
    const auto openOptions = [&] {
        ASSERT_TRUE(BringToFront(w));
        ASSERT_TRUE(PostMessageW(w, WM_COMMAND, VELMOR_CMD_MAIN_MENU, 0));
        ASSERT_TRUE(WaitFor([] { return ShownMenu() != nullptr; }));
        // "Настройки" is the ninth item that can be chosen.
        for (int i = 0; i < 9; ++i)
            Press(0, VK_DOWN);
        Press(0, VK_RIGHT);
    };
    // Its items after "Параметры...": skins, elapsed, remaining, always on top, double size,
    // easy move, repeat.
    openOptions();
    // Right has selected the first item, so seven steps down reach repeat, the seventh in the list
    // above. Always on top is the fourth, hence four steps in the second round.
    PressEach({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_TRUE(WaitFor([&] { return SendCode(w, 251).value == 1; }));
    openOptions();
    PressEach({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_TRUE(WaitFor([&] { return Logged("command 40019 0"); }));
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
    const IniFile ini = IniFile::Parse(Folder().ReadIni().value_or(""));
    EXPECT_EQ(ini.Value("Velmor", "repeat"), std::optional<std::string>("1"));
    EXPECT_EQ(ini.Value("Velmor", "aot"), std::optional<std::string>("1"));
}

// One notch must change the volume by 8, two steps of 4: from 200 up one notch is 208, then down
// two notches is 192. Each value is awaited before the next turn, so every turn starts from a
// known volume.
TEST_F(Menus, TheWheelStepsTheVolumeTwiceANotch) {
    Process p;
    HWND w = Launch(p);
    ASSERT_NE(w, nullptr);
    // With -666 as its argument, code 122 is used here to read the volume and not to set it.
    const auto volume = [&] { return SendCode(w, 122, static_cast<WPARAM>(-666)).value; };
    ASSERT_EQ(volume(), 200);
    ASSERT_TRUE(BringToFront(w));
    RECT box{};
    GetWindowRect(w, &box);
    // Depending on the Windows settings the wheel goes to the window under the pointer and not to
    // the focused one, so the pointer is put in the middle of the player.
    SetCursorPos((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    const auto wheel = [](int delta) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = MOUSEEVENTF_WHEEL;
        // mouseData is unsigned; a negative delta passes through the cast with its bits unchanged
        // and is read as signed again.
        in.mi.mouseData = static_cast<DWORD>(delta);
        SendInput(1, &in, sizeof in);
    };
    wheel(WHEEL_DELTA);
    EXPECT_TRUE(WaitFor([&] { return volume() == 208; })) << volume();
    wheel(-2 * WHEEL_DELTA);
    EXPECT_TRUE(WaitFor([&] { return volume() == 192; })) << volume();
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
}

TEST_F(CommandDialogs, OpenFilesReplacesThePlaylistAndPlays) {
    const std::wstring a = Wave(L"one.wav"), b = Wave(L"two.wav");
    StartOptions options = Options();
    // A multiple selection: the folder, then the names.
    const std::wstring folder = a.substr(0, a.find_last_of(L'\\'));
    // The scripted answer uses '*' between its parts. The folder comes without a trailing
    // backslash, since the cut above stops just before it.
    options.env.push_back({L"VELMOR_TEST_FILE_ANSWERS", folder + L"*one.wav*two.wav"});
    Process p;
    HWND w = StartPlayer(p, L"", options);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(SendCommand(w, VELMOR_CMD_OPEN_FILES, 15000).answered);
    // The chosen files load in the background.
    ASSERT_TRUE(WaitFor([&] { return SendCode(w, kCountCode).value == 2; }));
    EXPECT_EQ(EntryFileName(w, 1), std::optional<std::wstring>(b));
    EXPECT_TRUE(WaitFor([&] { return SendCode(w, kStatusCode).value == 1; }));
    // The dialog log shows that the command really asked for files, and under which caption,
    // although no dialog appeared on the screen.
    const std::vector<std::string> dialogs = Folder().DialogLines();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.front().rfind("openfiles\tОткрыть файл(ы)\t", 0), 0u) << dialogs.front();
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
}

TEST_F(CommandDialogs, TheSystemOpenDialogTakesATypedFileName) {
    const std::wstring a = Wave(L"typed name.wav");
    StartOptions options = Options();
    // The real dialog this time: no dialog log.
    options.env.erase(std::remove_if(options.env.begin(), options.env.end(),
                                     [](const auto &v) { return v.first == L"VELMOR_TEST_DIALOGS"; }),
                      options.env.end());
    options.realDialogs = true;
    Process p;
    HWND w = StartPlayer(p, L"", options);
    ASSERT_NE(w, nullptr);
    // StartPlayer is called directly for the changed options, so the wait that Launch would do has
    // to be done here.
    ASSERT_TRUE(WaitFor([&] { return Logged("subclassed"); }));
    ASSERT_TRUE(BringToFront(w));
    // Posted, because the system's open dialog holds its caller until it is closed. A sent command
    // would keep the test from typing into it.
    ASSERT_TRUE(PostMessageW(w, WM_COMMAND, VELMOR_CMD_OPEN_FILES, 0));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialog(p.Pid(), L"Открыть файл(ы)")) != nullptr; }));
    ASSERT_TRUE(InFront(dialog));
    Type(a);
    // Checked again between typing and Enter: a window that took the front meanwhile would
    // otherwise receive the key.
    ASSERT_TRUE(InFront(dialog));
    Press(0, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return SendCode(w, kCountCode).value == 1; }));
    EXPECT_EQ(EntryFileName(w, 0), std::optional<std::wstring>(a));
    EXPECT_TRUE(WaitFor([&] { return SendCode(w, kStatusCode).value == 1; }));
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
}

TEST_F(CommandDialogs, JumpToTimeSeeksToTheTypedTime) {
    // 120 seconds, so that 1:30 lies inside the file; the default of 60 would end before it. The
    // dialog must show the same length as "2:00".
    const std::wstring a = Wave(L"long.wav", 120);
    Process p;
    HWND w = Launch(p, L"\"" + a + L"\"");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return SendCode(w, kStatusCode).value == 1; }));
    ASSERT_TRUE(BringToFront(w));
    ASSERT_TRUE(SendCommand(w, VELMOR_CMD_JUMP_TIME).answered);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialog(p.Pid(), L"Перейти ко времени")) != nullptr; }));
    wchar_t length[32] = {};
    GetDlgItemTextW(dialog, 1122, length, 32);
    EXPECT_EQ(std::wstring(length), L"2:00");
    // A second request only brings the open one forward.
    ASSERT_TRUE(BringToFront(w));
    ASSERT_TRUE(SendCommand(w, VELMOR_CMD_JUMP_TIME).answered);
    // The main window was put in front just before, so the dialog can be in front here only
    // because the second request raised it.
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == dialog; }));
    EXPECT_EQ(FindDialog(p.Pid(), L"Перейти ко времени"), dialog) << "one dialog at a time";
    Type(L"1:30");
    ASSERT_TRUE(InFront(dialog));
    Press(0, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
    // Code 105 answers in milliseconds and 1:30 is 90000. Playback runs on after the jump, so the
    // upper limit leaves 20 seconds for a slow machine while still ruling out the end of the file.
    const LRESULT position = SendCode(w, 105).value;
    EXPECT_GE(position, 90000);
    EXPECT_LT(position, 110000);
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
}

// The filter has to ignore case and require both words: "wav" alone fits all three files, and only
// gamma.wav also contains "GAM".
TEST_F(CommandDialogs, JumpToFileFiltersByTheTypedWordsAndPlaysTheChoice) {
    const std::wstring a = Wave(L"alpha.wav"), b = Wave(L"beta.wav"), c = Wave(L"gamma.wav");
    Process p;
    HWND w = Launch(p, L"/ADD \"" + a + L"\" \"" + b + L"\" \"" + c + L"\"");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return SendCode(w, kCountCode).value == 3; }));
    ASSERT_TRUE(BringToFront(w));
    ASSERT_TRUE(SendCommand(w, VELMOR_CMD_JUMP_FILE).answered);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialog(p.Pid(), L"Перейти к файлу")) != nullptr; }));
    HWND list = GetDlgItem(dialog, 1122);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
    ASSERT_TRUE(InFront(dialog));
    Type(L"GAM wav");
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
    ASSERT_TRUE(InFront(dialog));
    Press(0, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
    // The answer is the place in the playlist, 2 for the third file, and not 0, the place of the
    // choice in the filtered list.
    EXPECT_EQ(SendCode(w, kPositionCode).value, 2);
    EXPECT_TRUE(WaitFor([&] { return SendCode(w, kStatusCode).value == 1; }));
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
}

TEST_F(CommandDialogs, OpenAddressPlaysTheTypedAddressAndKeepsItInTheHistory) {
    const std::wstring a = Wave(L"typed.wav");
    ASSERT_TRUE(Folder().WriteIni(std::string(kQuietIni) +
                                  "[Velmor]\r\nRecentURL1=http://old.example/a\r\n"
                                  "RecentURL2=http://old.example/b\r\n"));
    Process p;
    HWND w = Launch(p);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(BringToFront(w));
    ASSERT_TRUE(PostMessageW(w, WM_COMMAND, VELMOR_CMD_OPEN_ADDRESS, 0));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialog(p.Pid(), L"Открыть адрес")) != nullptr; }));
    ASSERT_TRUE(InFront(dialog));
    // The last address stands selected in the field: typing replaces it.
    Type(L"  " + a + L"  ");
    ASSERT_TRUE(InFront(dialog));
    Press(0, VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return SendCode(w, kCountCode).value == 1; }));
    // The address was typed with two spaces on each side; the entry must hold the path without
    // them.
    EXPECT_EQ(EntryFileName(w, 0), std::optional<std::wstring>(a));
    EXPECT_TRUE(WaitFor([&] { return SendCode(w, kStatusCode).value == 1; }));
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
    const IniFile ini = IniFile::Parse(Folder().ReadIni().value_or(""));
    // The new address takes the first place and the older ones move down by one: the former
    // RecentURL1 becomes 2 and the former 2 becomes 3. The path is narrowed unit by unit, so it
    // has to be ASCII.
    EXPECT_EQ(ini.Value("Velmor", "RecentURL1"), std::optional<std::string>(std::string(a.begin(), a.end())));
    EXPECT_EQ(ini.Value("Velmor", "RecentURL2"), std::optional<std::string>("http://old.example/a"));
    EXPECT_EQ(ini.Value("Velmor", "RecentURL3"), std::optional<std::string>("http://old.example/b"));
}

} // namespace
} // namespace velmor::systest
