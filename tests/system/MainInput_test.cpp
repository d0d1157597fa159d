// The real main window under real mouse input (SendInput, as a user's mouse gives it): the
// transport and toggle buttons, their Shift and Ctrl variants, the title buttons, the clutter
// bar, double-clicks and the window drag change playback and settings as they should, read back
// through the message interface, the window itself and the settings file; the volume, balance
// and position sliders change what the sound device receives.
#include "ScreenDriver.h"
#include "SystemTest.h"

#include <algorithm>
#include <cstdlib>

namespace velmor::systest {
namespace {

constexpr LPARAM kStatusCode = 104;
constexpr LPARAM kTimeCode = 105;
constexpr LPARAM kVolumeCode = 122;
constexpr LPARAM kBalanceCode = 123;
constexpr LPARAM kCountCode = 124;
constexpr LPARAM kPositionCode = 125;
constexpr LPARAM kShuffleCode = 250;
constexpr LPARAM kRepeatCode = 251;
constexpr WPARAM kQuery = static_cast<WPARAM>(-666);
constexpr LRESULT kStopped = 0, kPlaying = 1, kPaused = 3;

constexpr int kLeft = 640, kTop = 400; // out of the way of the other tests' windows

std::string U32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}
std::string U16(std::uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
std::string Wave(int rate, int channels, int bits, const std::string &data) {
    const int block = channels * bits / 8;
    return "RIFF" + U32(36 + static_cast<std::uint32_t>(data.size())) + "WAVE" + "fmt " + U32(16) +
           U16(1) + U16(static_cast<std::uint16_t>(channels)) + U32(static_cast<std::uint32_t>(rate)) +
           U32(static_cast<std::uint32_t>(rate * block)) + U16(static_cast<std::uint16_t>(block)) +
           U16(static_cast<std::uint16_t>(bits)) + "data" + U32(static_cast<std::uint32_t>(data.size())) +
           data;
}

// 16-bit stereo at 44.1 kHz: a square wave of +-kAmplitude on both channels, so every sample
// the device gets is +-(kAmplitude x gain / 255) exactly.
constexpr int kAmplitude = 16000;
std::string StereoSquare(int seconds) {
    std::string data;
    data.reserve(static_cast<std::size_t>(seconds) * 44100 * 4);
    for (int i = 0; i < seconds * 44100; ++i) {
        const std::int16_t s = (i / 50) % 2 ? kAmplitude : -kAmplitude;
        for (int c = 0; c < 2; ++c)
            data += U16(static_cast<std::uint16_t>(s));
    }
    return Wave(44100, 2, 16, data);
}

// 8-bit mono at 8 kHz whose square wave's amplitude tells the second it was taken from
// (second / 10), so the device's samples show where playback is.
constexpr int kClockSeconds = 1200;
std::string ClockTone() {
    std::string data(static_cast<std::size_t>(8000) * kClockSeconds, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        const int a = static_cast<int>(i / 8000 / 10);
        data[i] = static_cast<char>(128 + ((i / 10) % 2 ? a : -a));
    }
    return Wave(8000, 1, 8, data);
}

std::wstring CaptureFile() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"VELMOR_PCM_CAPTURE", buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? FromUnixPath(ToUtf8(buffer)) : std::wstring();
}

// The last bytes of a file that another program is writing (whole frames of frameBytes).
std::string Tail(const std::wstring &path, std::size_t bytes, std::size_t frameBytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    const long long end = size.QuadPart - size.QuadPart % static_cast<long long>(frameBytes);
    const long long start = std::max<long long>(end - static_cast<long long>(bytes), 0);
    LARGE_INTEGER at{};
    at.QuadPart = start;
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    std::string out(static_cast<std::size_t>(end - start), '\0');
    DWORD got = 0;
    ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
    CloseHandle(file);
    out.resize(got - got % frameBytes);
    return out;
}

// The largest |sample| of each channel in 16-bit stereo PCM.
std::pair<int, int> Peaks(const std::string &pcm) {
    int left = 0, right = 0;
    for (std::size_t i = 0; i + 4 <= pcm.size(); i += 4) {
        const auto l = static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[i]) |
                                                 static_cast<std::uint8_t>(pcm[i + 1]) << 8);
        const auto r = static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[i + 2]) |
                                                 static_cast<std::uint8_t>(pcm[i + 3]) << 8);
        left = std::max(left, std::abs(int{l}));
        right = std::max(right, std::abs(int{r}));
    }
    return {left, right};
}

class MainInput : public SystemTest {
protected:
    MainInput() { DrivesDesktop(); }

    // The player with these settings (on top of the quiet ones and the window's place). With
    // seeCommands, gen_test.dll logs every WM_COMMAND and keeps it from the player, so a command
    // that opens a dialog leaves the window free for the next click.
    HWND Open(Process &player, std::string_view keys, const std::wstring &args,
              bool seeCommands = false) {
        // The test's own keys first: the first of two equal keys counts.
        const std::string ini = std::string(kQuietIni) + "[Velmor]\r\n" + std::string(keys) +
                                "wx=" + std::to_string(kLeft) + "\r\nwy=" + std::to_string(kTop) +
                                "\r\nttips=0\r\nhilite=0\r\nautoscrollname=0\r\n";
        EXPECT_TRUE(Folder().WriteIni(ini));
        StartOptions options;
        if (seeCommands) {
            const std::wstring plugin = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), L"gen_test.dll");
            EXPECT_TRUE(CopyFileW(plugin.c_str(), Folder().Path(L"Plugins\\gen_test.dll").c_str(), FALSE));
            EXPECT_TRUE(WriteFileBytes(Folder().Path(L"plugins.ctl"), "gen_test.dll:swallow_commands=1\n"));
            options.env = {{L"VELMOR_TEST_PLUGIN_LOG", Folder().Path(L"plugins.log")},
                           {L"VELMOR_TEST_PLUGIN_CTL", Folder().Path(L"plugins.ctl")}};
        }
        HWND w = StartPlayer(player, args, options);
        if (w)
            EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, kStartTimeoutMs));
        return w;
    }

    // A skin point of the window on the screen (the middle of its doubled pixel at double size).
    static POINT At(HWND w, int x, int y) {
        RECT r{};
        GetWindowRect(w, &r);
        const int scale = r.right - r.left >= 550 ? 2 : 1;
        return {r.left + x * scale + scale / 2, r.top + y * scale + scale / 2};
    }
    static SIZE Size(HWND w) {
        RECT r{};
        GetClientRect(w, &r);
        return {r.right, r.bottom};
    }
    static bool Click(HWND w, int x, int y, WORD modifier = 0) {
        if (!modifier)
            return MouseClick(At(w, x, y));
        // Wine also takes the modifiers from X's pointer reports, and a late report of a move can
        // drop a key held by SendInput. So the move comes first, and a click during which the
        // key was not seen held from before the press to after the release is made again.
        if (!MouseMove(At(w, x, y)))
            return false;
        const auto held = [modifier] { return (GetAsyncKeyState(modifier) & 0x8000) != 0; };
        for (int attempt = 0; attempt < 3; ++attempt) {
            Key(modifier, true);
            const bool before = held();
            const bool clicked = MouseButton(true) && MouseButton(false);
            const bool after = held();
            Key(modifier, false);
            if (!clicked)
                return false;
            if (before && after)
                return true;
        }
        return false;
    }
    static bool Becomes(HWND w, LPARAM code, LRESULT value, WPARAM wParam = 0) {
        return WaitUntil([&] { return SendCode(w, code, wParam).value == value; }, 10000);
    }

    // The WM_COMMAND numbers gen_test.dll saw, in order.
    std::vector<int> Commands() const {
        std::vector<int> out;
        for (const auto &line : ReadPluginLog(Folder().Path(L"plugins.log")))
            if (line.call.rfind("command ", 0) == 0)
                out.push_back(std::atoi(line.call.c_str() + 8));
        return out;
    }
    bool Issued(int command) const {
        return WaitUntil(
            [&] {
                const std::vector<int> seen = Commands();
                return std::find(seen.begin(), seen.end(), command) != seen.end();
            },
            10000);
    }

    // The saved settings after the player has closed.
    std::optional<std::string> CloseAndRead(HWND w, Process &player, std::string_view key) {
        if (player.Running()) {
            EXPECT_TRUE(PostClose(w));
            EXPECT_TRUE(player.WaitExit(kExitTimeoutMs).has_value());
        }
        const auto text = Folder().ReadIni();
        return text ? IniFile::Parse(*text).Value("Velmor", key) : std::nullopt;
    }

    std::wstring WriteTone(const wchar_t *name, const std::string &bytes) const {
        const std::wstring path = Folder().Path(name);
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }
};

TEST_F(MainInput, TransportButtonsDrivePlayback) {
    const std::string tone = Wave(8000, 1, 8, std::string(8000 * 60, '\x80'));
    const std::wstring a = WriteTone(L"a.wav", tone), b = WriteTone(L"b.wav", tone),
                       c = WriteTone(L"c.wav", tone);
    Process player;
    HWND w = Open(player, "", L"/ADD \"" + a + L"\" \"" + b + L"\" \"" + c + L"\"");
    ASSERT_TRUE(w);
    ASSERT_TRUE(Becomes(w, kCountCode, 3));

    struct Step {
        const char *button;
        int x, y;
        LPARAM code;
        LRESULT value;
    };
    // Each button acts on release over it; the read-back says what it did.
    constexpr Step kSteps[] = {
        {"play", 48, 96, kStatusCode, kPlaying},   {"next", 118, 96, kPositionCode, 1},
        {"next", 118, 96, kPositionCode, 2},       {"previous", 26, 96, kPositionCode, 1},
        {"pause", 72, 96, kStatusCode, kPaused},   {"pause again", 72, 96, kStatusCode, kPlaying},
        {"stop", 95, 96, kStatusCode, kStopped},   {"shuffle", 187, 96, kShuffleCode, 1},
        {"repeat", 224, 96, kRepeatCode, 1},       {"shuffle again", 187, 96, kShuffleCode, 0},
    };
    for (const Step &s : kSteps) {
        SCOPED_TRACE(s.button);
        ASSERT_TRUE(Click(w, s.x, s.y));
        EXPECT_TRUE(Becomes(w, s.code, s.value)) << "code " << s.code << " is "
                                                 << SendCode(w, s.code).value;
    }
    // Pressed on a button and released elsewhere: nothing happens.
    ASSERT_TRUE(MouseDrag(At(w, 48, 96), At(w, 48, 70)));
    ASSERT_TRUE(Click(w, 224, 96)); // repeat off: a later event to wait for
    EXPECT_TRUE(Becomes(w, kRepeatCode, 0));
    EXPECT_EQ(SendCode(w, kStatusCode).value, kStopped);

    EXPECT_EQ(CloseAndRead(w, player, "repeat"), "0");
    EXPECT_EQ(CloseAndRead(w, player, "shuffle"), "0");
}

TEST_F(MainInput, ButtonsIssueTheirCommandsAndModifierVariants) {
    Process player;
    HWND w = Open(player, "", L"", true);
    ASSERT_TRUE(w);
    struct Case {
        const char *button;
        int x, y;
        WORD modifier;
        int command;
    };
    // Previous, play, pause, stop and next with Shift give 40144-40148 and with Ctrl
    // 40154-40158; eject gives 40029, with Ctrl 40185 and with Shift 40187.
    constexpr Case kCases[] = {
        {"eject", 147, 97, 0, 40029},           {"eject+ctrl", 147, 97, VK_CONTROL, 40185},
        {"eject+shift", 147, 97, VK_SHIFT, 40187}, {"previous+shift", 26, 96, VK_SHIFT, 40144},
        {"play+shift", 48, 96, VK_SHIFT, 40145},   {"pause+shift", 72, 96, VK_SHIFT, 40146},
        {"stop+shift", 95, 96, VK_SHIFT, 40147},   {"next+shift", 118, 96, VK_SHIFT, 40148},
        {"previous+ctrl", 26, 96, VK_CONTROL, 40154}, {"play+ctrl", 48, 96, VK_CONTROL, 40155},
        {"pause+ctrl", 72, 96, VK_CONTROL, 40156}, {"stop+ctrl", 95, 96, VK_CONTROL, 40157},
        {"next+ctrl", 118, 96, VK_CONTROL, 40158}, {"about", 259, 98, 0, 40339},
        {"equalizer", 230, 64, 0, 40036},          {"playlist", 253, 64, 0, 40040},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(Click(w, c.x, c.y, c.modifier));
        EXPECT_TRUE(Issued(c.command));
    }
    // A double-click on the analyser starts or stops the vis plug-in (command 40192).
    ASSERT_TRUE(MouseDoubleClick(At(w, 60, 50)));
    EXPECT_TRUE(Issued(40192));
}

TEST_F(MainInput, TogglesTitleButtonsClutterBarAndDrag) {
    Process player;
    HWND w = Open(player, "eq_open=0\r\npe_open=0\r\n", L"");
    ASSERT_TRUE(w);
    const DWORD pid = WindowProcess(w);
    const auto visibleOfClass = [pid](const wchar_t *cls) {
        for (HWND h : WindowsOfClass(cls))
            if (WindowProcess(h) == pid)
                return IsWindowVisible(h) != FALSE;
        return false;
    };
    const auto sizeIs = [&](LONG cx, LONG cy) {
        return WaitUntil([&] { return Size(w).cx == cx && Size(w).cy == cy; }, 10000);
    };
    const auto topmost = [&] { return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };

    // The equalizer and playlist toggles show their windows.
    ASSERT_TRUE(Click(w, 230, 64));
    EXPECT_TRUE(WaitUntil([&] { return visibleOfClass(L"Velmor EQ"); }, 10000));
    ASSERT_TRUE(Click(w, 253, 64));
    EXPECT_TRUE(WaitUntil([&] { return visibleOfClass(L"Velmor PE"); }, 10000));

    // The windowshade button, and its own button in windowshade mode.
    ASSERT_TRUE(Click(w, 258, 7));
    EXPECT_TRUE(sizeIs(275, 14));
    ASSERT_TRUE(Click(w, 258, 7));
    EXPECT_TRUE(sizeIs(275, 116));
    // Clutter bar D doubles the window and halves it again; A puts it on top.
    ASSERT_TRUE(Click(w, 15, 51));
    EXPECT_TRUE(sizeIs(550, 232));
    ASSERT_TRUE(Click(w, 15, 51));
    EXPECT_TRUE(sizeIs(275, 116));
    ASSERT_TRUE(Click(w, 15, 35));
    EXPECT_TRUE(WaitUntil(topmost, 10000));
    ASSERT_TRUE(Click(w, 15, 35));
    EXPECT_TRUE(WaitUntil([&] { return !topmost(); }, 10000));

    // The time display switches to the remaining time on a press.
    ASSERT_TRUE(Click(w, 60, 32));

    // Easy move: a drag from a place that is no control moves the window.
    ASSERT_TRUE(MouseDrag(At(w, 190, 50), {At(w, 190, 50).x + 30, At(w, 190, 50).y + 20}));
    EXPECT_TRUE(WaitUntil([&] {
        RECT r{};
        GetWindowRect(w, &r);
        return r.left == kLeft + 30 && r.top == kTop + 20;
    }, 10000));

    // A double-click on the title bar shades and unshades too (last: the mouse input of the
    // 200 ms after each toggle is dropped).
    ASSERT_TRUE(MouseDoubleClick(At(w, 120, 6)));
    EXPECT_TRUE(sizeIs(275, 14));
    // The next double-click is tried until one comes after that time.
    ASSERT_TRUE(WaitUntil([&] {
        MouseDoubleClick(At(w, 120, 6));
        return WaitUntil([&] { return Size(w).cy == 116; }, 3000);
    }, 30000));

    // A double-click on the main menu button closes the player (once the toggle's 200 ms are
    // over, as above).
    ASSERT_TRUE(WaitUntil([&] {
        MouseDoubleClick(At(w, 10, 8));
        return player.WaitExit(3000).has_value();
    }, 30000));

    EXPECT_EQ(CloseAndRead(w, player, "eq_open"), "1");
    EXPECT_EQ(CloseAndRead(w, player, "pe_open"), "1");
    EXPECT_EQ(CloseAndRead(w, player, "windowshade"), "0");
    EXPECT_EQ(CloseAndRead(w, player, "dsize"), "0");
    EXPECT_EQ(CloseAndRead(w, player, "aot"), "0");
    EXPECT_EQ(CloseAndRead(w, player, "timeleftmode"), "1");
    EXPECT_EQ(CloseAndRead(w, player, "wx"), std::to_string(kLeft + 30));
    EXPECT_EQ(CloseAndRead(w, player, "wy"), std::to_string(kTop + 20));
}

// Over each area the skin's cursor of its slot shows; with "usecursors" off one cursor shows
// everywhere. After a second over a button its tool tip shows, never with "ttips" off.
TEST_F(MainInput, SkinCursorsAndToolTipsFollowThePointer) {
    const auto cursorNow = [] {
        CURSORINFO info{};
        info.cbSize = sizeof info;
        return GetCursorInfo(&info) ? info.hCursor : nullptr;
    };
    for (const bool skinCursors : {true, false}) {
        SCOPED_TRACE(skinCursors ? "usecursors=1" : "usecursors=0");
        Process player;
        const std::string keys = std::string("usecursors=") + (skinCursors ? "1" : "0") +
                                 "\r\nttips=" + (skinCursors ? "1" : "0") + "\r\n";
        HWND w = Open(player, keys, L"");
        ASSERT_TRUE(w);
        // Slots 0 (volume and balance), 4 (close), 6 (title bar) and 8 (elsewhere) are four
        // different cursors of the built-in skin. (Each process has handles of its own for the
        // system's cursors, so the arrow is known only as "the same everywhere".)
        constexpr POINT kAreas[] = {{140, 62}, {268, 7}, {120, 6}, {150, 100}};
        std::vector<HCURSOR> seen;
        for (const POINT p : kAreas) {
            ASSERT_TRUE(MouseMove(At(w, p.x, p.y)));
            HCURSOR c = nullptr;
            int same = 0;
            // The cursor changes with the first mouse message the window handles there; without
            // skin cursors it must stay one cursor over a few rounds of messages.
            EXPECT_TRUE(WaitUntil([&] {
                MouseMove(At(w, p.x, p.y + 1));
                MouseMove(At(w, p.x, p.y));
                c = cursorNow();
                if (skinCursors)
                    return c && std::find(seen.begin(), seen.end(), c) == seen.end();
                same = seen.empty() || c == seen.front() ? same + 1 : 0;
                return same >= 5;
            }, 10000)) << p.x << "," << p.y;
            seen.push_back(c);
        }
        if (!skinCursors)
            EXPECT_EQ(std::count(seen.begin(), seen.end(), seen.front()), 4);
        // Resting over the play button: its tool tip appears after the initial delay. With
        // "ttips" off the window has no tool-tip control at all.
        ASSERT_TRUE(MouseMove(At(w, 48, 96)));
        const DWORD pid = WindowProcess(w);
        const auto tips = [&](bool visibleOnly) {
            int n = 0;
            for (HWND h : WindowsOfClass(L"tooltips_class32"))
                n += WindowProcess(h) == pid && (!visibleOnly || IsWindowVisible(h));
            return n;
        };
        if (skinCursors)
            EXPECT_TRUE(WaitUntil([&] { return tips(true) > 0; }, 10000));
        else
            EXPECT_EQ(tips(false), 0);
        EndPlayersOfClass(ClassName());
        player.Terminate();
    }
}

// The menus the window opens are the front end's: a right-click opens the area's menu at the
// pointer, the clutter bar's O and V their menus beside the bar; Escape closes them, and a
// choice comes back as its command.
TEST_F(MainInput, MenusOpenWhereTheWindowAsks) {
    Process player;
    HWND w = Open(player, "repeat=0\r\n", L"");
    ASSERT_TRUE(w);
    const DWORD pid = WindowProcess(w);
    const auto shownMenu = [pid]() -> HWND {
        for (HWND h : WindowsOfClass(L"#32768"))
            if (WindowProcess(h) == pid && IsWindowVisible(h))
                return h;
        return nullptr;
    };
    struct Case {
        const char *what;
        int x, y;
        bool right;
    };
    constexpr Case kCases[] = {
        {"right-click on the window", 190, 50, true},
        {"right-click on the song title", 150, 27, true},
        {"clutter bar O", 15, 27, false},
        {"clutter bar V", 15, 59, false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        const POINT at = At(w, c.x, c.y);
        ASSERT_TRUE(MouseClick(at, c.right));
        HWND menu = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (menu = shownMenu()) != nullptr; }, 10000));
        RECT r{}, window{};
        GetWindowRect(menu, &r);
        GetWindowRect(w, &window);
        if (c.right) {
            EXPECT_LE(std::abs(r.left - at.x), 2) << r.left << " vs " << at.x;
            EXPECT_LE(std::abs(r.top - at.y), 2) << r.top << " vs " << at.y;
        } else {
            EXPECT_TRUE(r.left >= window.left && r.left < window.right && r.top >= window.top &&
                        r.top < window.bottom)
                << r.left << "," << r.top;
        }
        ASSERT_TRUE(Key(VK_ESCAPE, true) && Key(VK_ESCAPE, false));
        EXPECT_TRUE(WaitUntil([&] { return shownMenu() == nullptr; }, 10000));
    }
    // O's ninth item is repeat: chosen with the keys, it switches repeat on.
    ASSERT_TRUE(MouseClick(At(w, 15, 27)));
    ASSERT_TRUE(WaitUntil([&] { return shownMenu() != nullptr; }, 10000));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Key(VK_DOWN, true) && Key(VK_DOWN, false));
    ASSERT_TRUE(Key(VK_RETURN, true) && Key(VK_RETURN, false));
    EXPECT_TRUE(Becomes(w, kRepeatCode, 1));
    EXPECT_EQ(CloseAndRead(w, player, "repeat"), "1");
}

TEST_F(MainInput, VolumeAndBalanceSlidersSetTheCapturedGain) {
    const std::wstring capture = CaptureFile();
    ASSERT_FALSE(capture.empty()) << "VELMOR_PCM_CAPTURE is not set for this suite";
    const std::wstring tone = WriteTone(L"square.wav", StereoSquare(20));
    Process player;
    HWND w = Open(player, "volume=255\r\npan=0\r\nuse_eq=0\r\nrepeat=1\r\n", L"\"" + tone + L"\"");
    ASSERT_TRUE(w);
    ASSERT_TRUE(Becomes(w, kStatusCode, kPlaying));
    const auto captured = [&](int left, int right) {
        return WaitUntil([&] { return Peaks(Tail(capture, 44100, 4)) == std::pair{left, right}; },
                         15000);
    };
    ASSERT_TRUE(captured(kAmplitude, kAmplitude));

    // The volume knob sits at 107 + 51; pressed 7 pixels into it and moved 26 to the left:
    // (139 - 7 - 107) x 255 / 51 = 125.
    const auto reads = [&](LPARAM code, LRESULT value) {
        return [=] { return SendCode(w, code, kQuery).value == value; };
    };
    ASSERT_TRUE(MouseDragUntil(At(w, 165, 62), At(w, 139, 62), reads(kVolumeCode, 125)));
    EXPECT_TRUE(Becomes(w, kVolumeCode, 125, kQuery));
    const int left = kAmplitude * 125 / 255;
    EXPECT_TRUE(captured(left, left)) << Peaks(Tail(capture, 44100, 4)).first;

    // The balance knob sits at 189 when centred; moved 6 to the left: c = 190 - 7 - 177 = 6,
    // d = -6, balance -6 x 127 / 12 = -63, which the release keeps (beyond -26). The right
    // channel gets 125 x (127 - 63) / 127 = 62.
    ASSERT_TRUE(MouseDragUntil(At(w, 196, 62), At(w, 190, 62), reads(kBalanceCode, -63)));
    EXPECT_TRUE(Becomes(w, kBalanceCode, -63, kQuery));
    EXPECT_TRUE(captured(left, kAmplitude * 62 / 255));

    // Released within 26 of the centre the balance snaps to it: pressed on the knob (balance
    // -63 puts it at 189 - 5, so the grab offset is 6) and moved 4 to the right, d = -1.
    // While held there the balance reads 0 already (d = -1 is within the dead zone).
    ASSERT_TRUE(MouseDragUntil(At(w, 190, 62), At(w, 194, 62), reads(kBalanceCode, 0)));
    EXPECT_TRUE(Becomes(w, kBalanceCode, 0, kQuery));
    EXPECT_TRUE(captured(left, left));

    EXPECT_EQ(CloseAndRead(w, player, "volume"), "125");
    EXPECT_EQ(CloseAndRead(w, player, "pan"), "0");
}

TEST_F(MainInput, PositionBarSeeks) {
    const std::wstring capture = CaptureFile();
    ASSERT_FALSE(capture.empty()) << "VELMOR_PCM_CAPTURE is not set for this suite";
    const std::wstring tone = WriteTone(L"clock.wav", ClockTone());
    Process player;
    HWND w = Open(player, "volume=255\r\npan=0\r\nuse_eq=0\r\n", L"\"" + tone + L"\"");
    ASSERT_TRUE(w);
    ASSERT_TRUE(Becomes(w, kStatusCode, kPlaying));
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kTimeCode, 0).value > 0; }, 10000));
    ASSERT_LT(SendCode(w, kTimeCode, 0).value, 200000) << "the knob must still be near the start";

    // Pressed away from the knob (grab offset 14): c = 205 - 14 - 17 = 174 of 218; the seek
    // lands at 1200 s x 174 / 218 = 957.798 s on release.
    ASSERT_TRUE(Click(w, 205, 77));
    EXPECT_TRUE(WaitUntil([&] {
        const LRESULT ms = SendCode(w, kTimeCode, 0).value;
        return ms >= 957798 && ms < 1100000;
    }, 10000)) << SendCode(w, kTimeCode, 0).value;
    // The device now gets the samples of second 957 on (amplitude 95 and more).
    EXPECT_TRUE(WaitUntil([&] {
        const std::string pcm = Tail(capture, 800, 1);
        return !pcm.empty() && std::all_of(pcm.begin(), pcm.end(), [](char c) {
            return std::abs(static_cast<std::uint8_t>(c) - 128) >= 95;
        });
    }, 15000));

    // With Shift held, the position follows every move before the button is let go.
    ASSERT_TRUE(MouseMove(At(w, 60, 77)));
    ASSERT_TRUE(MouseButton(true));
    // c = 70 - 14 - 17 = 39: 1200 x 39 / 218 = 214.678 s. A late X report of a move can drop
    // the key SendInput holds, so each round holds it again and moves once more with it.
    const bool followed = WaitUntil([&] {
        if (!(GetAsyncKeyState(VK_SHIFT) & 0x8000))
            Key(VK_SHIFT, true);
        MouseMove(At(w, 71, 77));
        MouseMove(At(w, 70, 77));
        const LRESULT ms = SendCode(w, kTimeCode, 0).value;
        return ms >= 214678 && ms < 400000;
    }, 10000);
    MouseButton(false);
    Key(VK_SHIFT, false);
    EXPECT_TRUE(followed) << SendCode(w, kTimeCode, 0).value;
}

} // namespace
} // namespace velmor::systest
