// Commands, menus, accelerators and the tray icon of the real player: real key input from this
// process (SendInput) into the player's focused main window, its menus driven by keys, the tray
// icon as the shell is told of it, and the dialogs the commands open.
#include "SystemTest.h"

#include "commands/CommandTable.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace velmor::systest {
namespace {

constexpr LPARAM kPositionCode = 125;
constexpr LPARAM kCountCode = 124;
constexpr LPARAM kStatusCode = 104;
constexpr LPARAM kSkinNameWideCode = 1201;
constexpr UINT kTrayCallback = WM_USER + 1;

bool WaitFor(const std::function<bool()> &done, DWORD timeoutMs = 15000) {
    for (const ULONGLONG end = GetTickCount64() + timeoutMs; GetTickCount64() < end; Sleep(20))
        if (done())
            return true;
    return done();
}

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

constexpr int kCtrl = 1, kAlt = 2, kShift = 4;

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
    std::vector<INPUT> inputs;
    const std::pair<int, WORD> kMods[] = {{kCtrl, VK_CONTROL}, {kAlt, VK_MENU}, {kShift, VK_SHIFT}};
    for (const auto &[bit, key] : kMods)
        if (modifiers & bit)
            inputs.push_back(Key(key, false));
    inputs.push_back(Key(vk, false));
    inputs.push_back(Key(vk, true));
    for (auto it = std::rbegin(kMods); it != std::rend(kMods); ++it)
        if (modifiers & it->first)
            inputs.push_back(Key(it->second, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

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
    HWND found = nullptr;
    EnumWindows(&FindShownMenu, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A player with gen_test.dll subclassing its main window (its log shows every command), the
// main window shown and in front so the keyboard reaches it.
class CommandsTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        if (HasFatalFailure())
            return;
        RemoveTree(Folder().Path(L"Plugins\\gen_test.dll"));
        const std::wstring from = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), L"gen_test.dll");
        ASSERT_TRUE(CopyFileW(from.c_str(), Folder().Path(L"Plugins\\gen_test.dll").c_str(), FALSE));
        ASSERT_TRUE(WriteFileBytes(Folder().Path(L"plugins.ctl"), ""));
    }

    StartOptions Options() const {
        StartOptions options;
        options.env = {{L"VELMOR_TEST_PLUGIN_LOG", Folder().Path(L"plugins.log")},
                       {L"VELMOR_TEST_PLUGIN_CTL", Folder().Path(L"plugins.ctl")},
                       {L"VELMOR_TEST_DIALOGS", Folder().DialogLog()},
                       {L"VELMOR_TEST_TRAY_LOG", Folder().Path(L"tray.log")}};
        return options;
    }

    HWND Launch(Process &process, const std::wstring &args = {}) {
        HWND w = StartPlayer(process, args, Options());
        if (w)
            EXPECT_TRUE(WaitFor([&] { return Logged("subclassed"); }));
        return w;
    }

    // Until the window shows itself, the test puts it on the screen and in front.
    bool BringToFront(HWND w) const {
        if (!IsWindowVisible(w))
            SetWindowPos(w, HWND_TOP, 40, 40, 275, 116, SWP_SHOWWINDOW);
        return WaitFor([w] {
            if (GetForegroundWindow() != w)
                SetForegroundWindow(w);
            return GetForegroundWindow() == w;
        });
    }

    std::vector<std::string> Log() const {
        return Lines(ReadFileBytes(Folder().Path(L"plugins.log")).value_or(""));
    }
    bool Logged(std::string_view call) const {
        for (const std::string &line : Log())
            if (line.size() >= call.size() && line.compare(line.size() - call.size(), call.size(), call) == 0)
                return true;
        return false;
    }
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
    std::size_t TrayCount(std::string_view verb) const {
        std::size_t n = 0;
        for (const std::string &line : Tray())
            if (line.rfind(std::string(verb) + "\t", 0) == 0)
                ++n;
        return n;
    }
    // A WAVE file in the program folder, long enough to be playing throughout a test.
    std::wstring Wave(const wchar_t *name, int seconds = 60) const {
        const std::size_t frames = static_cast<std::size_t>(8000) * seconds;
        std::string file = "RIFF";
        const auto put = [&file](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                file.push_back(static_cast<char>(v >> (8 * i)));
        };
        put(static_cast<std::uint32_t>(36 + frames * 2), 4);
        file += "WAVEfmt ";
        put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
        file += "data";
        put(static_cast<std::uint32_t>(frames * 2), 4);
        file.append(frames * 2, '\0');
        const std::wstring path = Folder().Path(name);
        EXPECT_TRUE(WriteFileBytes(path, file));
        return path;
    }
};

using Accelerators = CommandsTest;
using TrayIcon = CommandsTest;
using Menus = CommandsTest;
using CommandDialogs = CommandsTest;

TEST(CommandResources, EveryMenuItemAndKeyBindingIsARowOfTheCommandTable) {
    const std::wstring exe = JoinPath(DistDirectory(), L"Velmor.exe");
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    std::size_t items = 0;
    std::function<void(HMENU, const std::string &)> walk = [&](HMENU menu, const std::string &path) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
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
    EXPECT_GT(items, 150u);
    // The main popup menu holds the six pop-ups and the Options pop-up's second item is the
    // skins menu with its four fixed items.
    HMENU context = LoadMenuW(module, MAKEINTRESOURCEW(101));
    EXPECT_EQ(GetMenuItemCount(context), 6);
    HMENU main = GetSubMenu(context, 0);
    EXPECT_EQ(GetMenuItemCount(main), 27);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetSubMenu(main, 11), 1)), 4);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(context, 3)), 14);
    DestroyMenu(context);
    for (UINT tableId : {148u, 158u, 175u}) {
        HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(tableId));
        ASSERT_NE(table, nullptr) << tableId;
        std::vector<ACCEL> rows(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
        CopyAcceleratorTableW(table, rows.data(), static_cast<int>(rows.size()));
        EXPECT_GT(rows.size(), 60u) << tableId;
        for (const ACCEL &row : rows)
            EXPECT_TRUE(IsKnownCommand(row.cmd)) << tableId << ": " << row.cmd;
        DestroyAcceleratorTable(table);
    }
    FreeLibrary(module);
}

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
        const std::size_t before = CountLogged(command) + CountLogged(system);
        ASSERT_TRUE(BringToFront(w));
        Press(b.modifiers, b.vk);
        EXPECT_TRUE(WaitFor([&] { return CountLogged(command) + CountLogged(system) > before; },
                            10000));
    }
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
}

} // namespace
} // namespace velmor::systest
