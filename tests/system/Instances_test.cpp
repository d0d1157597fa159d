// One player per desktop: a second start hands its files over, unless /NEW or `minst` let it
// run beside the first, and a player that no longer answers does not hold new starts back.
#include "SystemTest.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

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

// The message-interface calls gen_test.dll logged in the player after the first `skip` lines:
// how many of them begin with each prefix ("ipc <code> ", "copydata <code> "). lines, when
// given, receives the number of lines logged so far.
std::vector<int> CountCalls(const std::wstring &log, std::size_t skip, std::size_t *lines,
                            std::initializer_list<std::string_view> prefixes) {
    std::vector<int> counts(prefixes.size(), 0);
    const std::vector<testing::PluginLogLine> logged = ReadPluginLog(log);
    const std::size_t n = logged.size();
    for (std::size_t at = skip; at < n; ++at) {
        int i = 0;
        for (std::string_view prefix : prefixes) {
            if (logged[at].call.starts_with(prefix))
                ++counts[static_cast<std::size_t>(i)];
            ++i;
        }
    }
    if (lines != nullptr)
        *lines = n;
    return counts;
}

TEST_F(HandOver, BurstOfStartsDeliversEveryEntryAndClearsOnlyForAPlainOpen) {
    // The test general plug-in logs every code and data code the player's window receives.
    const std::wstring plugin = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), L"gen_test.dll");
    ASSERT_TRUE(CopyFileW(plugin.c_str(), Folder().Path(L"Plugins\\gen_test.dll").c_str(), FALSE));
    const std::wstring log = Folder().Path(L"plugins.log");
    StartOptions logged;
    logged.env = {{L"VELMOR_TEST_PLUGIN_LOG", log}};
    Process player;
    HWND w = StartPlayer(player, {}, logged);
    ASSERT_NE(w, nullptr);
    // One start per file, as the shell starts them for a selection.
    constexpr int kStarts = 4;
    std::vector<std::wstring> burst;
    for (int i = 0; i < kStarts; ++i) {
        burst.push_back(JoinPath(music_, L"burst " + std::to_wstring(i) + L".mp3"));
        ASSERT_TRUE(WriteFileBytes(burst.back(), "x"));
    }
    const std::wstring earlier = JoinPath(music_, L"two.mp3");

    struct Case {
        const wchar_t *mode;
        bool plainOpen; // the burst clears the list once and plays once
        int entryCode;  // the data code each start delivers with
    };
    static constexpr Case kCases[] = {
        {L"", true, 1100},
        {L"/ADD ", false, 1100},
        {L"/BOOKMARK ", false, 131},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE("mode \"" + ToUtf8(c.mode) + "\"");
        ASSERT_TRUE(SendCode(w, 101).answered);
        ASSERT_EQ(SendCopyData(w, 1100, earlier).value, 1);
        std::size_t before = 0;
        (void)CountCalls(log, 0, &before, {});

        std::vector<Process> starts;
        for (const std::wstring &file : burst) {
            StartOptions options;
            options.args = ClassArg() + c.mode + L"\"" + file + L"\"";
            starts.push_back(Process::Start(Folder(), options));
            ASSERT_TRUE(starts.back().valid());
        }
        for (Process &start : starts) {
            const auto code = start.WaitExit(kExitTimeoutMs);
            ASSERT_TRUE(code.has_value()) << "a start of the burst did not end";
            EXPECT_EQ(*code, 1u);
        }

        // One clear and one play for the whole burst, not one per start.
        const std::string data = "copydata " + std::to_string(c.entryCode) + " ";
        const std::vector<int> calls =
            CountCalls(log, before, nullptr, {"ipc 1101 ", "ipc 1102 ", data});
        const int once = c.plainOpen ? 1 : 0;
        EXPECT_EQ(calls, (std::vector<int>{once, once, kStarts}))
            << "clears, plays and deliveries of the burst";

        // Entries of different starts may interleave: compare as sets, and the count catches
        // an entry lost to a second clear or delivered twice. Bookmarks are not entries.
        std::vector<std::wstring> expected;
        if (!c.plainOpen)
            expected.push_back(earlier);
        if (c.entryCode == 1100)
            expected.insert(expected.end(), burst.begin(), burst.end());
        std::vector<std::wstring> got = Entries(w);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(SendCode(w, 0).value, kVersionWord);
        EXPECT_TRUE(player.Running());
    }
}

// Opens a semaphore as soon as it exists and keeps raising its count, until told to stop.
struct Squat {
    std::wstring name;
    volatile LONG stop = 0;
    volatile LONG pumped = 0;
};
DWORD WINAPI Squatter(void *p) {
    auto *squat = static_cast<Squat *>(p);
    while (!squat->stop) {
        if (HANDLE h = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, squat->name.c_str())) {
            if (ReleaseSemaphore(h, 1000, nullptr))
                InterlockedIncrement(&squat->pumped);
            CloseHandle(h);
        }
        Sleep(1);
    }
    return 0;
}

// Someone else's burst semaphore: a start must neither take it for its own class's nor let it
// keep the start waiting longer than the probe's answer time-out (5 s).
TEST_F(HandOver, ForeignBurstSemaphoreNeitherSwallowsTheClearNorHoldsTheStart) {
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    const std::wstring earlier = JoinPath(music_, L"two.mp3");
    const std::wstring song = JoinPath(music_, L"song one.mp3");

    // Created first under the name every class once shared: this class's start is still the
    // first of its burst, clears the list and plays.
    struct Handle {
        HANDLE h;
        ~Handle() {
            if (h)
                CloseHandle(h);
        }
    };
    const Handle shared{CreateSemaphoreW(nullptr, 0, 65535, L"VelmorExplorerHack1")};
    ASSERT_NE(shared.h, nullptr);
    ASSERT_EQ(SendCopyData(w, 1100, earlier).value, 1);
    ASSERT_EQ(RunToExit(ClassArg() + L"\"" + song + L"\""), 1u);
    EXPECT_EQ(Entries(w), std::vector<std::wstring>{song});

    // A squatter that opens the start's semaphore as soon as it exists and holds its count up
    // for good: the start ends anyway, within the budget.
    Squat squat{ClassName() + L"_5050_VelmorExplorerHack1"};
    HANDLE squatter = CreateThread(nullptr, 0, &Squatter, &squat, 0, nullptr);
    ASSERT_NE(squatter, nullptr);
    DWORD elapsed = 0;
    const auto code = RunToExit(ClassArg() + L"\"" + song + L"\"", {}, &elapsed);
    InterlockedExchange(&squat.stop, 1);
    WaitForSingleObject(squatter, 5000);
    CloseHandle(squatter);
    ASSERT_TRUE(code.has_value()) << "a squatted semaphore kept the start waiting";
    EXPECT_EQ(*code, 1u);
    EXPECT_GT(squat.pumped, 0) << "the squatter never found the semaphore";
    EXPECT_LT(elapsed, 5000u + kHandOverLimitMs) << "hand-over took " << elapsed << " ms";
    EXPECT_EQ(Entries(w), std::vector<std::wstring>{song});
}

class Instances : public SystemTest {};

TEST_F(Instances, TwoStartsAtOnceWithoutAPlayerMakeOnePlayer) {
    Process starts[2] = {Start(L""), Start(L"")};
    ASSERT_TRUE(starts[0].valid() && starts[1].valid());
    // The later of the two probes until the other answers, then hands over (to nothing: it
    // only restores the player) and ends with 1.
    int ended = -1;
    std::optional<DWORD> code;
    const ULONGLONG begin = GetTickCount64();
    const ULONGLONG deadline = begin + kStartTimeoutMs + kExitTimeoutMs;
    while (ended < 0 && GetTickCount64() < deadline) {
        for (int i = 0; i < 2 && ended < 0; ++i) {
            if ((code = starts[i].WaitExit(50)))
                ended = i;
        }
    }
    ASSERT_GE(ended, 0) << "neither start ended";
    EXPECT_EQ(*code, 1u);
    std::printf("start %d of 2 handed over after %llu ms\n", ended, GetTickCount64() - begin);
    Process &runner = starts[1 - ended];
    HWND w = WaitForPlayer(ClassName(), runner.Pid(), kStartTimeoutMs);
    ASSERT_NE(w, nullptr) << "the other start is not an answering player";
    EXPECT_TRUE(runner.Running());
    EXPECT_EQ(WindowsOfClass(ClassName()), std::vector<HWND>{w});
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, (ClassName() + L"_5050_CLASS").c_str());
    EXPECT_NE(event, nullptr) << "the player does not hold the instance event";
    if (event != nullptr)
        CloseHandle(event);
}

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
