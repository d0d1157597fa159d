// One player per desktop: a second start hands its files over, unless /NEW or `minst` let it
// run beside the first, and a player that no longer answers does not hold new starts back.
#include "SystemTest.h"

namespace velmor::systest {
namespace {

// A hand-over is quick: it delivers, lingers about a second for a burst, and ends. Under a
// loaded Wine the start itself takes a while, hence the margin.
constexpr DWORD kHandOverLimitMs = 3000;

std::vector<std::wstring> Entries(HWND player) {
    std::vector<std::wstring> out;
    const Answer count = SendCode(player, 124);
    if (!count.answered)
        return out;
    for (LRESULT i = 0; i < count.value && i < 64; ++i)
        out.push_back(EntryFileName(player, static_cast<int>(i)).value_or(L"<unreadable>"));
    return out;
}

class HandOver : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        music_ = Folder().Path(L"music dir");
        ASSERT_TRUE(MakeDirectories(music_));
        ASSERT_TRUE(WriteFileBytes(JoinPath(music_, L"song one.mp3"), "x"));
        ASSERT_TRUE(WriteFileBytes(JoinPath(music_, L"two.mp3"), "x"));
    }
    std::wstring music_;
};

TEST_F(HandOver, SecondStartDeliversFullPathAndEndsWithOne) {
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);

    const std::wstring song = JoinPath(music_, L"song one.mp3");
    DWORD elapsed = 0;
    const auto code = RunToExit(ClassArg() + L"\"" + song + L"\"", {}, &elapsed);
    ASSERT_TRUE(code.has_value()) << "the second start did not end";
    EXPECT_EQ(*code, 1u);
    EXPECT_LT(elapsed, kHandOverLimitMs) << "hand-over took " << elapsed << " ms";
    std::printf("hand-over took %lu ms\n", static_cast<unsigned long>(elapsed));

    EXPECT_EQ(Entries(w), std::vector<std::wstring>{song});
    EXPECT_TRUE(player.Running());

    // A later start is the first of a new burst: it replaces the list; /ADD appends to it.
    ASSERT_EQ(RunToExit(ClassArg() + L"\"" + song + L"\""), 1u);
    EXPECT_EQ(Entries(w), std::vector<std::wstring>{song});
    const std::wstring two = JoinPath(music_, L"two.mp3");
    ASSERT_EQ(RunToExit(ClassArg() + L"/ADD \"" + two + L"\""), 1u);
    EXPECT_EQ(Entries(w), (std::vector<std::wstring>{song, two}));
}

TEST_F(HandOver, RelativeNameIsResolvedAgainstTheHandingStart) {
    Process player;
    // The player runs in the program folder; the handing start in the music folder.
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);

    StartOptions there;
    there.workDir = music_;
    ASSERT_EQ(RunToExit(ClassArg() + L"\"song one.mp3\" two.mp3", there), 1u);
    EXPECT_EQ(Entries(w), (std::vector<std::wstring>{JoinPath(music_, L"song one.mp3"),
                                                     JoinPath(music_, L"two.mp3")}));
}

TEST_F(HandOver, SkinPackageIsInstalledOnlyAfterYes) {
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    // Named as a browser names a second download of the same file.
    const std::wstring package = JoinPath(music_, L"cool[1].vsz");
    ASSERT_TRUE(WriteFileBytes(package, "PK\x05\x06"));
    const std::wstring installed = Folder().Path(L"Skins\\cool.vsz");

    struct Case {
        const wchar_t *answer;
        bool installs;
    };
    static constexpr Case kCases[] = {{L"no", false}, {L"yes", true}};
    for (const Case &c : kCases) {
        SCOPED_TRACE(ToUtf8(c.answer));
        DeleteFileW(Folder().DialogLog().c_str());
        StartOptions options;
        options.answers = c.answer;
        EXPECT_EQ(RunToExit(ClassArg() + L"\"" + package + L"\"", options), 1u);
        const auto lines = Folder().DialogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("yesno\t" + ToUtf8(L"Установка скина Velmor") + "\t", 0), 0u)
            << lines[0];
        EXPECT_EQ(FileExists(installed), c.installs);
        // A package is not a playlist entry.
        EXPECT_EQ(SendCode(w, 124).value, 0);
    }
}

class Instances : public SystemTest {};

TEST_F(Instances, NewRunsASecondPlayer) {
    Process first, second;
    HWND w1 = StartPlayer(first);
    ASSERT_NE(w1, nullptr);
    HWND w2 = StartPlayer(second, L"/NEW");
    ASSERT_NE(w2, nullptr);
    EXPECT_NE(WindowProcess(w1), WindowProcess(w2));
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(SendCode(w1, 0).value, kVersionWord);
}

TEST_F(Instances, MinstRunsASecondPlayerOnlyWithoutFileNames) {
    ASSERT_TRUE(Folder().WriteIni("[Velmor]\r\nminst=1\r\n[VelmorReg]\r\nNeedReg=0\r\n"));
    Process first, second;
    HWND w1 = StartPlayer(first);
    ASSERT_NE(w1, nullptr);
    HWND w2 = StartPlayer(second);
    ASSERT_NE(w2, nullptr) << "minst=1 without file names must run a player of its own";
    EXPECT_NE(WindowProcess(w1), WindowProcess(w2));

    // With a file name the start hands over to a running player (one of the two).
    const std::wstring song = Folder().Path(L"song.mp3");
    ASSERT_TRUE(WriteFileBytes(song, "x"));
    ASSERT_EQ(RunToExit(ClassArg() + L"\"" + song + L"\""), 1u);
    const auto e1 = Entries(w1);
    const auto e2 = Entries(w2);
    EXPECT_EQ(e1.size() + e2.size(), 1u);
    EXPECT_TRUE((e1.empty() ? e2 : e1) == std::vector<std::wstring>{song});
}

class FrozenPlayer : public SystemTest {};

TEST_F(FrozenPlayer, UnansweringPlayerLetsTheNextStartRunItsOwn) {
    Process frozen = Process::StartProgram(FromUnixPath(VELMOR_FROZEN_PLAYER),
                                           L"\"" + ClassName() + L"\"", Folder().Dir());
    ASSERT_TRUE(frozen.valid());
    ASSERT_NE(WaitForWindow(ClassName(), frozen.Pid(), kStartTimeoutMs), nullptr);

    const ULONGLONG begin = GetTickCount64();
    Process player = Start(L"");
    ASSERT_TRUE(player.valid());
    HWND w = WaitForWindow(ClassName(), player.Pid(), kStartTimeoutMs + 5000);
    const ULONGLONG elapsed = GetTickCount64() - begin;
    ASSERT_NE(w, nullptr) << "the start did not become a player of its own";
    // It waited for the frozen one's answer before giving up on it.
    EXPECT_GE(elapsed, 4500u);
    std::printf("own player after %llu ms\n", elapsed);
    const Answer version = SendCode(w, 0);
    EXPECT_TRUE(version.answered);
    EXPECT_EQ(version.value, kVersionWord);
    EXPECT_TRUE(player.Running());
    frozen.Terminate();
}

} // namespace
} // namespace velmor::systest
