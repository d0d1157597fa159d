// What a start leaves until its main window has painted still comes first for whoever needs
// it sooner. A start given SW_HIDE never paints, so its late part waits for the long timer:
// whatever the tests ask at the window's first answer comes before it.
#include "SystemTest.h"

#include <string>

namespace velmor::systest {
namespace {

constexpr LPARAM kStatusCode = 104;
constexpr LPARAM kCountCode = 124;
constexpr LPARAM kPositionCode = 125;
constexpr LRESULT kPlaying = 1;

// Seconds of 16-bit stereo silence at 44100 Hz: still playing when the test asks.
std::string SilentWave(int seconds) {
    const auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    const auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    const std::uint32_t bytes = 44100u * 4u * static_cast<std::uint32_t>(seconds);
    return "RIFF" + u32(36 + bytes) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(2) + u32(44100) +
           u32(44100 * 4) + u16(4) + u16(16) + "data" + u32(bytes) + std::string(bytes, '\0');
}

class LateStart : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        if (HasFatalFailure())
            return;
        song_ = Folder().Path(L"silence.wav");
        ASSERT_TRUE(WriteFileBytes(song_, SilentWave(30)));
    }

    // A hidden start (SW_HIDE) with the song on its command line (or, withSong false, with
    // no entries), and its window once it answers.
    // Started hidden and closed at its first answer: the default list it saved, if any.
    std::optional<std::string> CloseAtTheFirstAnswer(Process &process, bool withSong) const {
        HWND w = StartHidden(process, withSong);
        EXPECT_NE(w, nullptr);
        if (w == nullptr)
            return std::nullopt;
        EXPECT_TRUE(PostClose(w));
        EXPECT_TRUE(process.WaitExit(kExitTimeoutMs).has_value()) << "the player did not end";
        return ReadFileBytes(Folder().Path(L"Velmor.m3u8"));
    }

    HWND StartHidden(Process &process, bool withSong = true) const {
        std::wstring line = L"\"" + Folder().Exe() + L"\" " + ClassArg() + L"/NOREG";
        if (withSong)
            line += L" \"" + song_ + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION info{};
        // Dialogs go to the folder's log, as for every other start of the suites.
        SetEnvironmentVariableW(L"VELMOR_TEST_DIALOGS", Folder().DialogLog().c_str());
        const BOOL started =
            CreateProcessW(Folder().Exe().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           Folder().Dir().c_str(), &startup, &info);
        SetEnvironmentVariableW(L"VELMOR_TEST_DIALOGS", nullptr);
        EXPECT_TRUE(started) << "CreateProcess failed: " << GetLastError();
        if (!started)
            return nullptr;
        CloseHandle(info.hThread);
        process = Process::Open(info.dwProcessId);
        CloseHandle(info.hProcess);
        EXPECT_TRUE(process.valid());
        // The version answer alone: WaitForPlayer's further question would finish the start.
        HWND w = WaitForWindow(ClassName(), info.dwProcessId, kStartTimeoutMs);
        if (w == nullptr ||
            !WaitUntil([w] { return SendCode(w, 0, 0, 1000).value == kVersionWord; },
                       kStartTimeoutMs))
            return nullptr;
        return w;
    }

    // A default list of two entries beside the program, its second one current.
    void WriteDefaultList() const {
        second_ = Folder().Path(L"second.wav");
        ASSERT_TRUE(WriteFileBytes(second_, SilentWave(1)));
        ASSERT_TRUE(WriteFileBytes(Folder().Path(L"Velmor.m3u8"),
                                   "#EXTM3U\r\n" + ToUtf8(song_) + "\r\n" + ToUtf8(second_) +
                                       "\r\n"));
        ASSERT_TRUE(Folder().WriteIni(std::string(kQuietIni) + "[Velmor]\r\npilp=1\r\n"));
    }

    std::wstring song_;
    mutable std::wstring second_;
};

// The first questions past the version are answered over the whole start: the entry of the
// command line is in the list, and its input plug-in plays it.
TEST_F(LateStart, FirstQuestionsSeeTheStartsEntryAndItPlays) {
    Process player;
    HWND w = StartHidden(player);
    ASSERT_NE(w, nullptr);
    const Answer count = SendCode(w, kCountCode);
    ASSERT_TRUE(count.answered);
    EXPECT_EQ(count.value, 1) << "the start's own entry was not in the list at the first question";
    EXPECT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == kPlaying; }, 10000))
        << "the start's entry did not play";
    EXPECT_EQ(EntryFileName(w, 0).value_or(L"<none>"), song_);
    ASSERT_TRUE(PostClose(w));
    EXPECT_TRUE(player.WaitExit(kExitTimeoutMs).has_value()) << "the player did not end";
}

// A close at the first answer loses nothing: the start's entry is in the default list it saves.
TEST_F(LateStart, CloseAtTheFirstAnswerKeepsTheStartsEntry) {
    Process player;
    const std::optional<std::string> list = CloseAtTheFirstAnswer(player, true);
    ASSERT_TRUE(list.has_value()) << "no default list was saved";
    EXPECT_NE(list->find("silence.wav"), std::string::npos) << "the saved list:\n" << *list;
}

// A start without entries reads the default list after its first paint; asked before, it is
// all there, with the position it was left at.
TEST_F(LateStart, DefaultListComesInWithItsPosition) {
    WriteDefaultList();
    Process player;
    HWND w = StartHidden(player, false);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return SendCode(w, kCountCode).value == 2; }, 10000))
        << "the default list did not come in whole";
    EXPECT_TRUE(WaitUntil([&] { return SendCode(w, kPositionCode).value == 1; }, 10000))
        << "the stored position was not restored";
    EXPECT_EQ(EntryFileName(w, 1).value_or(L"<none>"), second_);
    ASSERT_TRUE(PostClose(w));
    EXPECT_TRUE(player.WaitExit(kExitTimeoutMs).has_value()) << "the player did not end";
}

// A close at the first answer, before the default list was read, writes it back whole.
TEST_F(LateStart, CloseAtTheFirstAnswerKeepsTheDefaultList) {
    WriteDefaultList();
    Process player;
    const std::optional<std::string> list = CloseAtTheFirstAnswer(player, false);
    ASSERT_TRUE(list.has_value()) << "no default list was saved";
    EXPECT_NE(list->find("silence.wav"), std::string::npos) << "the saved list:\n" << *list;
    EXPECT_NE(list->find("second.wav"), std::string::npos) << "the saved list:\n" << *list;
    EXPECT_EQ(IniFile::Parse(Folder().ReadIni().value_or("")).Value("Velmor", "pilp"), "1");
}

} // namespace
} // namespace velmor::systest
