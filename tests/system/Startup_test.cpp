// A first start under the default class and its main window, the switches that end a start
// at once, and the process priority the ini file asks for.
#include "SystemTest.h"

namespace velmor::systest {
namespace {

class DefaultClass : public SystemTest {
protected:
    DefaultClass() : SystemTest(true) {}
};

// The window shows with the start's show command (the suites start players minimized) at the
// message loop's first turn, so it may already show at the first answer.
TEST_F(DefaultClass, FirstStartRunsPlayerThatShowsAndAnswersOtherProcesses) {
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);

    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    EXPECT_STREQ(cls, L"Velmor v1.x");
    EXPECT_TRUE(WaitUntil([w] { return IsWindowVisible(w) != FALSE; }, kStartTimeoutMs))
        << "the main window never showed";
    const Answer version = SendCode(w, 0);
    ASSERT_TRUE(version.answered);
    EXPECT_EQ(version.value, kVersionWord);

    // The first instance keeps the instance event open while it runs.
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, L"Velmor v1.x_5050_CLASS");
    EXPECT_NE(event, nullptr);
    if (event != nullptr)
        CloseHandle(event);
}

TEST_F(DefaultClass, MainWindowHasTheGivenStylesAndIcon) {
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);

    // A caption with the system menu and the minimise box only; not resizable. (The skinned
    // window shows itself at the message loop's first turn, so the visible bit is not looked
    // at.)
    constexpr LONG kShapeBits = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                                WS_THICKFRAME | WS_POPUP | WS_CHILD;
    EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & kShapeBits,
              static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_NE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_EQ(GetClassLongW(w, GCL_STYLE), static_cast<DWORD>(CS_DBLCLKS));
    EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);
    wchar_t title[32] = {};
    GetWindowTextW(w, title, 32);
    EXPECT_STREQ(title, L"Velmor");

    // The class icon, resource 102, is a real icon with a picture for the usual sizes.
    const std::wstring exe = Folder().Exe();
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(102), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr) << "no icon group 102";
    auto *directory = static_cast<BYTE *>(LockResource(LoadResource(module, group)));
    ASSERT_NE(directory, nullptr);
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        HRSRC image = id != 0 ? FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON) : nullptr;
        ASSERT_NE(image, nullptr);
        auto *bits = static_cast<BYTE *>(LockResource(LoadResource(module, image)));
        HICON icon = CreateIconFromResourceEx(bits, SizeofResource(module, image), TRUE, 0x00030000,
                                              size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr) << "icon " << id << " does not decode";
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    FreeLibrary(module);
}

class OneShot : public SystemTest {};

TEST_F(OneShot, ReturnEndsAtOnceWithItsCode) {
    struct Case {
        const wchar_t *args;
        DWORD code;
    };
    static constexpr Case kCases[] = {
        {L"/RETURN=7", 7},
        {L"/return=0", 0},
        {L"/NEWS /RETURN=300 file.mp3", 300},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(ToUtf8(c.args));
        DeleteFileW(Folder().Ini().c_str());
        DWORD elapsed = 0;
        const auto code = RunToExit(c.args, {}, &elapsed);
        ASSERT_TRUE(code.has_value()) << "the start did not end";
        EXPECT_EQ(*code, c.code);
        EXPECT_LT(elapsed, 5000u);
        // Nothing else happens first: not even the ini file is touched.
        EXPECT_FALSE(FileExists(Folder().Ini()));
    }
}

TEST_F(OneShot, HelpShowsTheSwitchListAndEndsWithZero) {
    const auto code = RunToExit(ClassArg() + L"/?");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    const auto lines = Folder().DialogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "info\tVelmor Commandline\t"
                        "/NEW\\n/REG=\\n/NOREG\\n/UNREG\\n/ADD\\n/BOOKMARK\\n/CONFIG=\\n/INIDIR=\\n"
                        "/M3UDIR=\\n/CLASS=\\n/DELM3U\\n/CLOSE\\n/KILL\\n/RETURN=\\n/BURN=\\n"
                        "/DOREG\\n/WATCHER\\n");
}

TEST_F(OneShot, CloseAndKillWithoutAPlayerEndQuietly) {
    for (const wchar_t *sw : {L"/CLOSE", L"/KILL"}) {
        SCOPED_TRACE(ToUtf8(sw));
        DWORD elapsed = 0;
        const auto code = RunToExit(ClassArg() + sw, {}, &elapsed);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0u);
        EXPECT_LT(elapsed, 5000u);
        // Nothing was read or saved on the way out.
        EXPECT_EQ(Folder().ReadIni(), std::string(kQuietIni));
        EXPECT_TRUE(Folder().DialogLines().empty());
    }
}

// Starts that end before any player runs: the switches of features that come later end with
// their exit code and leave the ini file and the default playlists as they were; /DELM3U,
// whose job it is, deletes the default playlists and nothing else.
TEST_F(OneShot, LaterSwitchesEndWithTheirCodeAndHarmNothing) {
    const std::wstring lists = Folder().Path(L"lists");
    ASSERT_TRUE(MakeDirectories(lists));
    constexpr std::string_view kList = "#EXTM3U\r\nsong.mp3\r\n";
    const std::wstring burnList = Folder().Path(L"burn.m3u");
    ASSERT_TRUE(WriteFileBytes(burnList, kList));
    const std::wstring song = Folder().Path(L"song.mp3");
    ASSERT_TRUE(WriteFileBytes(song, "x"));
    const std::wstring kept = Folder().Path(L"kept.m3u8");

    enum class Ini { Untouched, ReadOnly };
    struct Case {
        std::wstring args;
        DWORD code;
        const wchar_t *burnReason; // the burner's box with this reason; nullptr: no box
        Ini ini;
        bool window;          // the start creates the (hidden) main window on its way
        std::wstring deletes; // the directory whose default playlists go; empty: none
    };
    // The burner's reasons.
    const wchar_t *const kNoLibrary = L"Невозможно инициализовать библиотеку записи.";
    const wchar_t *const kBadLine = L"Некорректная коммандная строка.";
    const wchar_t *const kBadDrive = L"Неверная буква привода.";
    const wchar_t *const kBadList = L"Невозможно прочесть путь для плей-листа.";
    constexpr Ini kSame = Ini::Untouched;
    const Case kCases[] = {
        // The registration runs after the configuration is read, and nothing is saved.
        {L"/REG=AVCDL", 0, nullptr, Ini::ReadOnly, true, {}},
        {L"/UNREG", 0, nullptr, kSame, false, {}},
        {L"/DOREG", 0, nullptr, kSame, false, {}},
        {L"/WATCHER 12345", 0, nullptr, kSame, false, {}},
        // Bookmark mode without a player: no window at all.
        {L"/BOOKMARK \"" + song + L"\"", 0, nullptr, kSame, false, {}},
        // This build has no disc-mastering library: a well-formed request cannot start it.
        {L"/BURN=\"D," + burnList + L",0\"", 4080, kNoLibrary, kSame, false, {}},
        // A lower-case drive letter is taken; a handle that is no window owns nothing.
        {L"/BURN=\"e," + burnList + L",77777\"", 4080, kNoLibrary, kSame, false, {}},
        {L"/BURN=", 4084, kBadLine, kSame, false, {}},
        {L"/BURN=\"1," + burnList + L",0\"", 4085, kBadDrive, kSame, false, {}},
        {L"/BURN=D", 4081, kBadList, kSame, false, {}},
        {L"/BURN=D,,0", 4081, kBadList, kSame, false, {}},
        {L"/DELM3U", 0, nullptr, kSame, false, Folder().Dir()},
        // The playlist directory of the command line is the one cleared.
        {L"/M3UDIR=\"" + lists + L"\" /DELM3U", 0, nullptr, kSame, false, lists},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(ToUtf8(c.args));
        ASSERT_TRUE(Folder().WriteIni(kQuietIni));
        DeleteFileW(Folder().DialogLog().c_str());
        for (const std::wstring &dir : {Folder().Dir(), lists}) {
            ASSERT_TRUE(WriteFileBytes(JoinPath(dir, L"Velmor.m3u8"), kList));
            ASSERT_TRUE(WriteFileBytes(JoinPath(dir, L"Velmor.m3u"), kList));
        }
        ASSERT_TRUE(WriteFileBytes(kept, kList));

        Process start = Start(c.args);
        ASSERT_TRUE(start.valid());
        bool windowSeen = false;
        std::optional<DWORD> code;
        const ULONGLONG deadline = GetTickCount64() + kExitTimeoutMs;
        while (!(code = start.WaitExit(10)) && GetTickCount64() < deadline)
            windowSeen = windowSeen || !WindowsOfClass(ClassName()).empty();
        ASSERT_TRUE(code.has_value()) << "the start did not end";
        EXPECT_EQ(*code, c.code);
        if (!c.window) {
            EXPECT_FALSE(windowSeen) << "a window was created";
        }
        EXPECT_TRUE(WindowsOfClass(ClassName()).empty());

        const std::vector<std::string> lines = Folder().DialogLines();
        if (c.burnReason == nullptr) {
            EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines.front());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], "error\tFarrowby Velmor Burner\t" +
                                    ToUtf8(L"Ошибка инициализации записи!") + "\\n" +
                                    ToUtf8(L"Причина: ") + ToUtf8(c.burnReason));
        }

        const std::string ini = Folder().ReadIni().value_or("<gone>");
        if (c.ini == Ini::Untouched) {
            EXPECT_EQ(ini, kQuietIni);
        } else {
            // Read, perhaps marked as UTF-8, but no group saved.
            const IniFile parsed = IniFile::Parse(ini);
            EXPECT_EQ(parsed.Value("VelmorReg", "NeedReg").value_or("<missing>"), "0") << ini;
            for (const char *key : {"newverchk", "volume", "no_registry", "defext"})
                EXPECT_FALSE(parsed.Value("Velmor", key).has_value()) << key << " saved:\n" << ini;
        }

        for (const std::wstring &dir : {Folder().Dir(), lists}) {
            const bool gone = dir == c.deletes;
            for (const wchar_t *name : {L"Velmor.m3u8", L"Velmor.m3u"}) {
                SCOPED_TRACE(ToUtf8(JoinPath(dir, name)));
                EXPECT_EQ(ReadFileBytes(JoinPath(dir, name)),
                          gone ? std::nullopt : std::optional<std::string>(kList));
            }
        }
        EXPECT_EQ(ReadFileBytes(kept), std::optional<std::string>(kList));
    }
}

DWORD ProcessPriorityClass(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return 0;
    const DWORD priorityClass = GetPriorityClass(process);
    CloseHandle(process);
    return priorityClass;
}

class Priority : public SystemTest {};

TEST_F(Priority, KeySetsTheProcessClassAndAValueAboveThreeIsStoredAsNormal) {
    struct Case {
        const char *value;
        DWORD priorityClass;
        const char *stored;
    };
    static constexpr Case kCases[] = {
        {"7", NORMAL_PRIORITY_CLASS, "1"},
        {"-1", NORMAL_PRIORITY_CLASS, "1"}, // 255 in the key's 8 bits
        {"0", IDLE_PRIORITY_CLASS, "0"},
        {"2", HIGH_PRIORITY_CLASS, "2"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string("priority=") + c.value);
        ASSERT_TRUE(Folder().WriteIni(std::string("[Velmor]\r\npriority=") + c.value +
                                      "\r\n[VelmorReg]\r\nNeedReg=0\r\n"));
        Process player;
        HWND w = StartPlayer(player);
        ASSERT_NE(w, nullptr);
        // The class is set near the end of the start; the first answer may come before it.
        DWORD got = 0;
        (void)WaitUntil(
            [&] {
                got = ProcessPriorityClass(player.Pid());
                return got == c.priorityClass;
            },
            kStartTimeoutMs);
        EXPECT_EQ(got, c.priorityClass);

        ASSERT_TRUE(PostClose(w));
        ASSERT_TRUE(player.WaitExit(kExitTimeoutMs).has_value());
        // The correction is stored at once; the close saves no preferences over it.
        const IniFile ini = IniFile::Parse(Folder().ReadIni().value_or(""));
        EXPECT_EQ(ini.Value("Velmor", "priority").value_or("<missing>"), c.stored);
    }
}

class FirstRun : public SystemTest {};

TEST_F(FirstRun, SetupRunsOnceThenHandsItsParameterToANewPlayer) {
    // No /NOREG and no NeedReg: this start runs the first-run setup. The player it starts gets
    // only "/NEW <param>", so the class comes from paths.ini.
    ASSERT_TRUE(Folder().WritePathsIni("[Velmor]\r\nclass=" + ToUtf8(ClassName()) + "\r\n"));
    const std::wstring song = Folder().Path(L"first.mp3");
    ASSERT_TRUE(WriteFileBytes(song, "x"));
    ASSERT_TRUE(Folder().WriteIni("[SETUP]\r\nVLParam=" + ToUtf8(song) + "\r\n"));

    StartOptions options;
    Process setup = Process::Start(Folder(), options);
    ASSERT_TRUE(setup.valid());
    const auto code = setup.WaitExit(kExitTimeoutMs);
    ASSERT_TRUE(code.has_value()) << "the setup start did not end";
    EXPECT_EQ(*code, 0u);

    HWND w = WaitForPlayer(ClassName(), 0, kStartTimeoutMs, setup.Pid());
    ASSERT_NE(w, nullptr) << "no player after the setup";
    const Answer count = SendCode(w, 124);
    EXPECT_EQ(count.value, 1);
    EXPECT_EQ(EntryFileName(w, 0).value_or(L"<none>"), song);

    const IniFile ini = IniFile::Parse(Folder().ReadIni().value_or(""));
    EXPECT_EQ(ini.Value("VelmorReg", "NeedReg").value_or("<missing>"), "0");
    EXPECT_EQ(ini.Find("SETUP"), nullptr) << "the setup parameters must be used once";
}

} // namespace
} // namespace velmor::systest
