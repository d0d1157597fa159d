// A first start under the default class, and the switches that end a start at once.
#include "SystemTest.h"

namespace velmor::systest {
namespace {

class DefaultClass : public SystemTest {
protected:
    DefaultClass() : SystemTest(true) {}
};

TEST_F(DefaultClass, FirstStartRunsHiddenPlayerThatAnswersOtherProcesses) {
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);

    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    EXPECT_STREQ(cls, L"Velmor v1.x");
    EXPECT_FALSE(IsWindowVisible(w));
    const Answer version = SendCode(w, 0);
    ASSERT_TRUE(version.answered);
    EXPECT_EQ(version.value, kVersionWord);

    // The first instance keeps the instance event open while it runs.
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, L"Velmor v1.x_5050_CLASS");
    EXPECT_NE(event, nullptr);
    if (event != nullptr)
        CloseHandle(event);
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
