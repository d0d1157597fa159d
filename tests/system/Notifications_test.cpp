// The notices the player sends or posts to its own main window, as the in-process test general
// plug-in sees them (603, 3002, 3003/13003), its answers to 636/637 steering next/previous, and
// the title codes a plug-in uses (297/298) or sees first (851).
#include "SystemTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velmor::systest {
namespace {

constexpr WORD kCommandPrevious = 40044;
constexpr WORD kCommandNext = 40048;
constexpr WORD kCommandPlay = 40045;

// A short silent PCM file (8 kHz, mono, 16-bit).
std::string SilentWave(int milliseconds) {
    const std::uint32_t dataBytes = 8000 * 2 * static_cast<std::uint32_t>(milliseconds) / 1000;
    std::string out;
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    put32(36 + dataBytes);
    out += "WAVEfmt ";
    put32(16);
    put16(1);        // PCM
    put16(1);        // mono
    put32(8000);     // rate
    put32(8000 * 2); // bytes per second
    put16(2);        // block
    put16(16);       // bits
    out += "data";
    put32(dataBytes);
    out.append(dataBytes, '\0');
    return out;
}

// The same with INFO tags (title, artist) before the samples.
std::string TaggedWave(int milliseconds, std::string_view title, std::string_view artist) {
    std::string tags = "INFO";
    const auto tag = [&](std::string_view id, std::string_view value) {
        std::string text(value);
        text.push_back('\0');
        if (text.size() % 2 != 0)
            text.push_back('\0');
        tags.append(id);
        for (int i = 0; i < 4; ++i)
            tags.push_back(static_cast<char>((text.size() >> (8 * i)) & 0xFF));
        tags += text;
    };
    tag("INAM", title);
    tag("IART", artist);
    std::string list = "LIST";
    for (int i = 0; i < 4; ++i)
        list.push_back(static_cast<char>((tags.size() >> (8 * i)) & 0xFF));
    list += tags;
    std::string wave = SilentWave(milliseconds);
    constexpr std::size_t kAfterFormat = 36; // RIFF header and the 16-byte fmt chunk
    wave.insert(kAfterFormat, list);
    const std::uint32_t riff = static_cast<std::uint32_t>(wave.size() - 8);
    for (int i = 0; i < 4; ++i)
        wave[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    return wave;
}

class Notifications : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::wstring from = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), L"gen_test.dll");
        ASSERT_TRUE(CopyFileW(from.c_str(), Folder().Path(L"Plugins\\gen_test.dll").c_str(), FALSE))
            << "cannot copy " << ToUtf8(from);
        ASSERT_TRUE(Control(""));
        for (const wchar_t *name : kNames)
            ASSERT_TRUE(WriteFileBytes(Folder().Path(name), SilentWave(kEntryMs)));
    }

    // The plug-in reads the file on every code it sees; a write may meet its open handle.
    [[nodiscard]] bool Control(std::string_view lines) const {
        return WaitUntil([&] { return WriteFileBytes(Folder().Path(L"plugins.ctl"), lines); },
                         1000);
    }

    StartOptions Options() const {
        StartOptions options;
        options.env = {{L"VELMOR_TEST_PLUGIN_LOG", Folder().Path(L"plugins.log")},
                       {L"VELMOR_TEST_PLUGIN_CTL", Folder().Path(L"plugins.ctl")}};
        return options;
    }

    // The codes gen_test.dll logged, as "code wParam" texts, in order.
    std::vector<std::string> Seen() const {
        std::vector<std::string> seen;
        for (const testing::PluginLogLine &line : ReadPluginLog(Folder().Path(L"plugins.log")))
            if (line.call.starts_with("ipc "))
                seen.push_back(line.call.substr(4));
        return seen;
    }
    int CountSeen(const std::string &prefix) const {
        const auto seen = Seen();
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const std::string &s) {
            return s.rfind(prefix, 0) == 0;
        }));
    }
    // Waits (bounded) until gen_test.dll has seen a code with that prefix n times.
    bool WaitSeen(const std::string &prefix, int n = 1, DWORD timeoutMs = 10000) const {
        return WaitUntil([&] { return CountSeen(prefix) >= n; }, timeoutMs);
    }

    HWND StartWithEntries(Process &process) {
        HWND player = StartPlayer(process, {}, Options());
        if (!player)
            return nullptr;
        for (const wchar_t *name : kNames)
            EXPECT_EQ(SendCopyData(player, 1100, Folder().Path(name)).value, 1);
        return player;
    }

    // The text of the last "formatted" line gen_test.dll logged; "<none>" without one.
    std::string LastFormatted() const {
        const std::string text = ReadFileBytes(Folder().Path(L"plugins.log")).value_or("");
        const std::string mark = "\tformatted ";
        const std::size_t at = text.rfind(mark);
        if (at == std::string::npos)
            return "<none>";
        const std::size_t begin = at + mark.size();
        return text.substr(begin, text.find('\n', begin) - begin);
    }

    static constexpr const wchar_t *kNames[] = {L"a.wav", L"b.wav", L"c.wav", L"d.wav"};
    // Long enough that no entry plays out while a test looks at the position.
    static constexpr int kEntryMs = 30000;
    static constexpr LPARAM kProbeCode = 0x7E57; // gen_test.dll runs its probe on this code
};

TEST_F(Notifications, PlaylistChangesAndStartsReachObservers) {
    Process process;
    HWND player = StartWithEntries(process);
    ASSERT_NE(player, nullptr);
    // Every change of the playlist is told with 3002, synchronously: it is there already.
    EXPECT_GE(CountSeen("3002 "), static_cast<int>(std::size(kNames)));

    const int before3002 = CountSeen("3002 ");
    EXPECT_EQ(SendCode(player, 1102).value, 1);
    ASSERT_TRUE(WaitSeen("3003 ")) << "no start notice";
    EXPECT_TRUE(WaitSeen("13003 "));
    EXPECT_TRUE(WaitSeen("603 2")) << "no play-state notice";
    EXPECT_EQ(SendCode(player, 125).value, 0);

    // A volume change passed on is noticed too (kind 1).
    EXPECT_EQ(SendCode(player, 122, 100).value, 0);
    EXPECT_EQ(SendCode(player, 122, static_cast<WPARAM>(-666)).value, 100);
    EXPECT_TRUE(WaitSeen("603 1"));
    // An equalizer value set by code: kind 3.
    EXPECT_EQ(SendCode(player, 128, 0xDB03001F).value, 0);
    EXPECT_EQ(SendCode(player, 127, 3).value, 31);
    EXPECT_TRUE(WaitSeen("603 3"));

    // 3007 0 silences the start notices.
    EXPECT_EQ(SendCode(player, 3007, 0).value, 1);
    const int starts = CountSeen("3003 ");
    EXPECT_EQ(SendCode(player, 1102).value, 1);
    EXPECT_TRUE(WaitSeen("603 2", 2));
    // The start notices are sent from inside code 1102, before its answer: none came.
    EXPECT_EQ(CountSeen("3003 "), starts);

    EXPECT_EQ(SendCode(player, 1101).value, 1);
    EXPECT_GT(CountSeen("3002 "), before3002);
}

TEST_F(Notifications, CaptionAndStreamInformationNoticesWhilePlaying) {
    Process process;
    HWND player = StartWithEntries(process);
    ASSERT_NE(player, nullptr);
    const int captions = CountSeen("603 0");
    const ULONGLONG begin = GetTickCount64();
    EXPECT_EQ(SendCode(player, 1102).value, 1);
    // The caption of the entry that started (kind 0), and the stream the input plug-in
    // reported with setInfo (kind 4).
    EXPECT_TRUE(WaitSeen("603 0", captions + 1)) << "no caption notice";
    EXPECT_TRUE(WaitSeen("603 4")) << "no stream information notice";
    ASSERT_EQ(SendCode(player, 104).value, 1);
    // What it told of, through code 126: 8 kHz (8000 Hz), 128 kbit/s, mono.
    struct Figure {
        WPARAM which;
        LRESULT value;
    };
    for (const Figure f : {Figure{0, 8}, Figure{5, 8000}, Figure{1, 128}, Figure{2, 1}})
        EXPECT_EQ(SendCode(player, 126, f.which).value, f.value) << "126 " << f.which;

    // A few seconds of play: unchanged figures are told at most once per 500 ms, a new
    // stream (each start) at once.
    EXPECT_TRUE(WaitUntil([&] { return SendCode(player, 105, 0).value >= 3000; }, 20000))
        << "the entry did not play three seconds";
    const int notices = CountSeen("603 4");
    const int starts = CountSeen("3003 ");
    const auto elapsedMs = static_cast<int>(GetTickCount64() - begin);
    EXPECT_GE(notices, 1);
    EXPECT_LE(notices, starts + elapsedMs / 500 + 1)
        << notices << " notices, " << starts << " starts in " << elapsedMs << " ms";
}

TEST_F(Notifications, AnswersTo636And637SteerNextAndPrevious) {
    Process process;
    HWND player = StartWithEntries(process);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(SendCode(player, 125).value, 0);

    struct Step {
        const char *control; // the observer's answers for this step
        WORD command;
        LRESULT position; // afterwards
    };
    const Step kSteps[] = {
        {"", kCommandNext, 1}, // the usual order
        {"gen_test.dll:answer.636=3\n", kCommandNext, 3},
        {"gen_test.dll:answer.636=-1\n", kCommandNext, 3}, // -1: usual order, at the end
        {"gen_test.dll:answer.637=1\n", kCommandPrevious, 1},
        {"", kCommandPrevious, 0},
        {"gen_test.dll:answer.636=2\n", kCommandNext, 2},
    };
    for (const Step &s : kSteps) {
        ASSERT_TRUE(Control(s.control));
        const int asked = CountSeen(s.command == kCommandNext ? "636 " : "637 ");
        ASSERT_TRUE(SendCommand(player, s.command).answered);
        EXPECT_EQ(SendCode(player, 125).value, s.position) << s.control << s.command;
        EXPECT_EQ(CountSeen(s.command == kCommandNext ? "636 " : "637 "), asked + 1)
            << "asked once per step";
    }
}

TEST_F(Notifications, RecordsArePassedByPointerOnlyFromTheUiThread) {
    Process process;
    HWND player = StartWithEntries(process);
    ASSERT_NE(player, nullptr);
    const std::wstring added = Folder().Path(L"probe.wav");

    // From the UI thread, as a plug-in calls: the record is read.
    ASSERT_TRUE(Control("gen_test.dll:probe=addrecord:" + ToUtf8(added) + "\n"));
    EXPECT_EQ(SendCode(player, kProbeCode).value, 1);
    const LRESULT count = static_cast<LRESULT>(std::size(kNames)) + 1;
    ASSERT_EQ(SendCode(player, 124).value, count);
    EXPECT_EQ(EntryFileName(player, static_cast<int>(count - 1)), added);
    const Answer title = SendCode(player, 213, static_cast<WPARAM>(count - 1));
    ASSERT_TRUE(title.answered && title.value != 0);
    EXPECT_EQ(
        ReadRemoteWideString(WindowProcess(player), static_cast<std::uintptr_t>(title.value), 400),
        std::wstring(L"Probe title"));

    // From another thread, which the player cannot tell from another process: refused unread.
    ASSERT_TRUE(Control("gen_test.dll:probe=addrecord_thread:" + ToUtf8(added) + "\n"));
    EXPECT_EQ(SendCode(player, kProbeCode).value, 0);
    EXPECT_EQ(SendCode(player, 124).value, count);
}

// A plug-in answers a pointer code itself, so the player never sees that send; a copy of the
// same message posted later, from anywhere, must not inherit the send's pointer rights.
TEST_F(Notifications, APostedCopyOfASwallowedSendIsRefusedItsPointers) {
    const std::wstring song = Folder().Path(L"tagged.wav");
    ASSERT_TRUE(WriteFileBytes(song, TaggedWave(200, "Song", "Group")));
    Process process;
    HWND player = StartPlayer(process, {}, Options());
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(Control("gen_test.dll:probe=swallowtitle:|" + ToUtf8(song) + "\n"));
    const Answer request = SendCode(player, kProbeCode);
    ASSERT_TRUE(request.answered && request.value > 0xFFFF) << "no request address";
    const std::string seen = "297 " + std::to_string(static_cast<long>(request.value));
    ASSERT_EQ(CountSeen(seen), 1);

    ASSERT_TRUE(PostCode(player, 297, static_cast<WPARAM>(request.value)));
    // The plug-in logs the copy on its way in; an answer after that means it was handled.
    ASSERT_TRUE(WaitSeen(seen, 2)) << "the posted copy never arrived";
    ASSERT_EQ(SendCode(player, 0).value, kVersionWord);
    ASSERT_TRUE(Control("gen_test.dll:probe=titleoutput\n"));
    EXPECT_EQ(SendCode(player, kProbeCode).value, 0)
        << "the player wrote a title to the address a posted message named";
}

TEST_F(Notifications, PluginsFormatTitlesThroughTheTitleService) {
    const std::wstring song = Folder().Path(L"tagged.wav");
    ASSERT_TRUE(WriteFileBytes(song, TaggedWave(200, "Song", "Group")));
    ASSERT_TRUE(Folder().WriteIni("[VelmorReg]\r\nNeedReg=0\r\n"
                                  "[Velmor]\r\ntitlefmt=%title% by %artist%\r\n"));
    Process process;
    HWND player = StartPlayer(process, {}, Options());
    ASSERT_NE(player, nullptr);

    struct Case {
        const char *probe;
        const char *format; // empty: the player's titlefmt
        std::string logged;
    };
    const Case kCases[] = {
        {"formattitle", "", "Song by Group"},
        {"formattitle", "$upper(%title%)", "SONG"},
        // The caller's value function answers first and gets its value back; the file answers
        // the rest.
        {"formattitlew", "%album%: %artist% - %title%", "Probe album: Group - Song (released 1)"},
        {"formattitlew", "", "Song by Group (released 0)"},
    };
    for (const Case &c : kCases) {
        ASSERT_TRUE(Control(std::string("gen_test.dll:probe=") + c.probe + ":" + c.format + "|" +
                            ToUtf8(song) + "\n"));
        const std::string text = c.logged.substr(0, c.logged.find(" (released"));
        EXPECT_EQ(SendCode(player, kProbeCode).value, static_cast<LRESULT>(text.size()))
            << c.probe << " " << c.format;
        EXPECT_EQ(LastFormatted(), c.logged) << c.probe << " " << c.format;
    }
}

TEST_F(Notifications, ThePlayerAnswersTheWideTitleHookOnlyWhenNoPluginDid) {
    const std::wstring song = Folder().Path(L"tagged.wav");
    // Long enough to play through the whole test: a track that ends moves the player on, which
    // reads titles again while the plug-in's answers are being changed.
    ASSERT_TRUE(WriteFileBytes(song, TaggedWave(20000, "Song", "Group")));
    // A format the input plug-in's own titles never look like.
    ASSERT_TRUE(Folder().WriteIni("[VelmorReg]\r\nNeedReg=0\r\n"
                                  "[Velmor]\r\ntitlefmt=%title% by %artist%\r\n"));
    Process process;
    HWND player = StartPlayer(process, {}, Options());
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(SendCopyData(player, 1100, song).value, 1);
    const auto titleOf = [&](int position) {
        const Answer title = SendCode(player, 213, static_cast<WPARAM>(position));
        if (!title.answered || title.value == 0)
            return std::optional<std::wstring>();
        return ReadRemoteWideString(WindowProcess(player), static_cast<std::uintptr_t>(title.value),
                                    400);
    };

    // Playing reads the title: the hooks go through the plug-in to the player, which formats
    // the file's information with titlefmt and gives the length from it too.
    EXPECT_EQ(SendCode(player, 1102).value, 1);
    EXPECT_TRUE(WaitSeen("850 "));
    EXPECT_TRUE(WaitSeen("851 "));
    EXPECT_EQ(titleOf(0), std::wstring(L"Song by Group"));

    // A plug-in that takes 851 itself (here: answers 0 without passing it on) keeps the player
    // out of it; the title then comes from the input plug-in.
    ASSERT_TRUE(Control("gen_test.dll:answer.851=0\n"));
    ASSERT_EQ(SendCopyData(player, 1100, song).value, 1);
    ASSERT_EQ(SendCode(player, 121, 1).value, 0);
    const int hooks = CountSeen("851 ");
    ASSERT_TRUE(SendCommand(player, kCommandPlay).answered);
    // The plug-in's log line may land a little after the command has returned.
    EXPECT_TRUE(WaitSeen("851 ", hooks + 1));
    EXPECT_EQ(titleOf(1), std::wstring(L"Group - Song"));
    EXPECT_EQ(titleOf(0), std::wstring(L"Song by Group"));
    EXPECT_EQ(CountSeen("851 "), hooks + 1);
}

} // namespace
} // namespace velmor::systest
