// The player plays: a WAV file named on the command line reaches the sound device (and the file
// output) sample for sample, later starts hand their files over, the default list survives a
// restart, the transport answers as the message table says, and velmorctl reports the truth.
#include "SystemTest.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace velmor::systest {
namespace {

constexpr DWORD kPlayStartMs = 10000;

// Codes of the message interface these tests use.
constexpr LPARAM kStatusCode = 104;
constexpr LPARAM kTimeCode = 105;
constexpr LPARAM kSeekCode = 106;
constexpr LPARAM kSetPositionCode = 121;
constexpr LPARAM kVolumeCode = 122;
constexpr LPARAM kCountCode = 124;
constexpr LPARAM kPositionCode = 125;
constexpr LPARAM kEntryFileAnsiCode = 211;
constexpr LPARAM kEntryTitleAnsiCode = 212;
constexpr LPARAM kShuffleCode = 250;
constexpr LPARAM kRepeatCode = 251;
constexpr LPARAM kSetShuffleCode = 252;
constexpr LPARAM kSetRepeatCode = 253;
constexpr WPARAM kQuery = static_cast<WPARAM>(-666);

constexpr WORD kPrevious = 40044;
constexpr WORD kPlay = 40045;
constexpr WORD kPause = 40046;
constexpr WORD kStop = 40047;
constexpr WORD kNext = 40048;
constexpr WORD kFadeStop = 40147;

constexpr LRESULT kStopped = 0;
constexpr LRESULT kPlaying = 1;
constexpr LRESULT kPaused = 3;

// The ini of a playing test: no setup, full volume, centre, equalizer off, so the samples reach
// the output unchanged.
constexpr std::string_view kPlainIni = "[VelmorReg]\r\nNeedReg=0\r\n"
                                       "[Velmor]\r\nvolume=255\r\npan=0\r\nuse_eq=0\r\n";

// A 16-bit stereo sine at 44100 Hz, different on the two channels so a swap would show. The
// samples alone (what a device receives) and the whole file.
struct Tone {
    std::string samples;
    std::string file;
};

Tone MakeTone(int milliseconds, double hz) {
    constexpr int kRate = 44100;
    constexpr int kChannels = 2;
    const int frames = kRate * milliseconds / 1000;
    Tone tone;
    tone.samples.reserve(static_cast<std::size_t>(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const auto left =
            static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * hz * t));
        const auto right =
            static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * hz * 1.5 * t));
        for (std::int16_t s : {left, right}) {
            tone.samples.push_back(static_cast<char>(s & 0xFF));
            tone.samples.push_back(static_cast<char>((s >> 8) & 0xFF));
        }
    }
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    const auto dataBytes = static_cast<std::uint32_t>(tone.samples.size());
    tone.file = "RIFF" + u32(36 + dataBytes) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(kChannels) +
                u32(kRate) + u32(kRate * kChannels * 2) + u16(kChannels * 2) + u16(16) + "data" +
                u32(dataBytes) + tone.samples;
    return tone;
}

// The data chunk of a RIFF WAVE file; nullopt when there is none.
std::optional<std::string> DataChunk(const std::string &wav) {
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0)
            return wav.substr(at + 8, std::min<std::size_t>(size, wav.size() - at - 8));
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// The Unix path of a path on Wine's Z: drive (the capture file is written by the host's ALSA).
std::string UnixPath(const std::wstring &windowsPath) {
    std::string path = ToUtf8(windowsPath);
    if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':')
        path.erase(0, 2);
    for (char &c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool WaitUntil(const std::function<bool()> &done, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done())
            return true;
        if (GetTickCount64() >= end)
            return false;
        Sleep(50);
    }
}

// A zero-terminated ANSI string at address in process pid (at most 1040 bytes).
std::optional<std::string> ReadRemoteAnsiString(DWORD pid, std::uintptr_t address) {
    if (address == 0)
        return std::nullopt;
    HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr)
        return std::nullopt;
    std::string out;
    for (std::uintptr_t at = address; out.size() < 1040; ++at) {
        char c = 0;
        SIZE_T got = 0;
        if (!ReadProcessMemory(process, reinterpret_cast<LPCVOID>(at), &c, 1, &got) || got != 1)
            break;
        if (c == 0) {
            CloseHandle(process);
            return out;
        }
        out.push_back(c);
    }
    CloseHandle(process);
    return std::nullopt;
}

// Runs a console program and collects what it writes to its standard output.
struct Captured {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
};

Captured RunCapturing(const std::wstring &exe, const std::wstring &args,
                      const std::wstring &workDir) {
    Captured result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = L"\"" + exe + L"\" " + args;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       workDir.empty() ? nullptr : workDir.c_str(), &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return result;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.out.append(buffer, got);
    CloseHandle(readEnd);
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &result.exitCode);
    else
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

// A value of the flat JSON object velmorctl prints: the raw text of a number or null, or the
// unescaped text of a string (\uXXXX escapes of the BMP only, which is what velmorctl writes).
std::optional<std::string> JsonValue(const std::string &json, const std::string &key) {
    const std::string mark = "\"" + key + "\":";
    std::size_t at = json.find(mark);
    if (at == std::string::npos)
        return std::nullopt;
    at += mark.size();
    if (at >= json.size())
        return std::nullopt;
    if (json[at] != '"') {
        const std::size_t end = json.find_first_of(",}", at);
        return json.substr(at, end - at);
    }
    std::wstring text;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
        if (json[at] != '\\') {
            text.push_back(static_cast<unsigned char>(json[at]));
            continue;
        }
        ++at;
        if (at < json.size() && json[at] == 'u' && at + 4 < json.size()) {
            text.push_back(static_cast<wchar_t>(std::stoul(json.substr(at + 1, 4), nullptr, 16)));
            at += 4;
        } else if (at < json.size()) {
            text.push_back(static_cast<unsigned char>(json[at]));
        }
    }
    return ToUtf8(text);
}

class PlayingTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Folder().WriteIni(kPlainIni));
    }

    // Writes a tone into the program folder; returns its full path.
    std::wstring PutTone(const std::wstring &name, int milliseconds, double hz = 440,
                         Tone *tone = nullptr) const {
        const Tone made = MakeTone(milliseconds, hz);
        const std::wstring path = Folder().Path(name);
        EXPECT_TRUE(WriteFileBytes(path, made.file));
        if (tone)
            *tone = made;
        return path;
    }

    static LRESULT Code(HWND w, LPARAM code, WPARAM wParam = 0) {
        const Answer a = SendCode(w, code, wParam);
        EXPECT_TRUE(a.answered) << "code " << code << " was not answered";
        return a.value;
    }
    static LRESULT Status(HWND w) { return Code(w, kStatusCode); }
    static bool WaitStatus(HWND w, LRESULT status, DWORD timeoutMs = kPlayStartMs) {
        return WaitUntil([&] { return SendCode(w, kStatusCode).value == status; }, timeoutMs);
    }
    static bool WaitPosition(HWND w, LRESULT position, DWORD timeoutMs = kPlayStartMs) {
        return WaitUntil([&] { return SendCode(w, kPositionCode).value == position; }, timeoutMs);
    }
    static void Command(HWND w, WORD id) {
        EXPECT_TRUE(SendCommand(w, id).answered) << "command " << id;
    }

    void CloseAndWait(Process &player, HWND w) const {
        ASSERT_TRUE(PostClose(w));
        ASSERT_TRUE(player.WaitExit(kExitTimeoutMs).has_value()) << "the player did not end";
    }

    std::vector<std::wstring> EntryFiles(HWND w) const {
        std::vector<std::wstring> files;
        const LRESULT count = Code(w, kCountCode);
        for (LRESULT i = 0; i < count; ++i)
            files.push_back(EntryFileName(w, static_cast<int>(i)).value_or(L"<unreadable>"));
        return files;
    }
};

// ---- (1) one file, end to end --------------------------------------------------------------

using PlayWave = PlayingTest;

TEST_F(PlayWave, MixerDeviceReceivesTheFileSamples) {
    Tone tone;
    const std::wstring song = PutTone(L"tone.wav", 700, 440, &tone);
    // The rig's sound device writes what it plays to the file this suite's environment names
    // (it reaches the player through the Unix environment the test started with).
    wchar_t unixCapture[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"VELMOR_PCM_CAPTURE", unixCapture, MAX_PATH), 0u)
        << "run this suite through ctest, which names the capture file";
    const std::wstring capture = L"Z:" + std::wstring(unixCapture);
    DeleteFileW(capture.c_str());
    StartOptions options;
    Process player;
    HWND w = StartPlayer(player, L"\"" + song + L"\"", options);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitStatus(w, kPlaying)) << "the command line's file did not start playing";
    EXPECT_EQ(Code(w, kCountCode), 1);
    ASSERT_TRUE(WaitStatus(w, kStopped)) << "the single entry did not end";
    CloseAndWait(player, w);

    const std::optional<std::string> got = ReadFileBytes(capture);
    ASSERT_TRUE(got.has_value()) << "nothing captured at " << UnixPath(capture);
    // The device may add silence before and after; the samples must arrive whole and in order.
    EXPECT_NE(got->find(tone.samples), std::string::npos)
        << "captured " << got->size() << " bytes, the file holds " << tone.samples.size();
}

TEST_F(PlayWave, FileOutputWritesTheSameDataChunk) {
    Tone tone;
    const std::wstring song = PutTone(L"tone.wav", 700, 440, &tone);
    const std::wstring recordings = Folder().Path(L"rec");
    ASSERT_TRUE(MakeDirectories(recordings));
    ASSERT_TRUE(Folder().WriteIni(std::string(kPlainIni) + "outname=out_wavfile.dll\r\n" +
                                  "[out_wavfile]\r\nfolder=" + ToUtf8(recordings) + "\r\n"));
    Process player;
    HWND w = StartPlayer(player, L"\"" + song + L"\"");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return SendCode(w, kStatusCode).value == kPlaying ||
                   FileExists(JoinPath(recordings, L"tone.wav"));
        },
        kPlayStartMs));
    ASSERT_TRUE(WaitStatus(w, kStopped));
    CloseAndWait(player, w);

    const std::optional<std::string> written = ReadFileBytes(JoinPath(recordings, L"tone.wav"));
    ASSERT_TRUE(written.has_value()) << "out_wavfile wrote no tone.wav";
    const std::optional<std::string> data = DataChunk(*written);
    ASSERT_TRUE(data.has_value()) << "no data chunk";
    EXPECT_EQ(data->size(), tone.samples.size());
    EXPECT_TRUE(*data == tone.samples) << "the data chunk differs from the file's samples";
}

// ---- (2) a later start hands its files over ---------------------------------------------------

using PlayHandOver = PlayingTest;

TEST_F(PlayHandOver, SecondStartReplacesTheListAndPlaysTheFirst) {
    // Long files: the rig's capture device takes samples faster than real time, and the
    // first entry must still be playing when the checks below run.
    const std::wstring old = PutTone(L"old.wav", 20000);
    const std::wstring first = PutTone(L"first one.wav", 20000);
    const std::wstring second = PutTone(L"second.wav", 20000);
    Process player;
    HWND w = StartPlayer(player, L"/ADD \"" + old + L"\"");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Code(w, kCountCode), 1);
    EXPECT_EQ(Status(w), kStopped) << "/ADD must not start playing";

    ASSERT_EQ(RunToExit(ClassArg() + L"\"" + first + L"\" \"" + second + L"\""), 1u);
    ASSERT_EQ(Code(w, kCountCode), 2);
    EXPECT_EQ(EntryFiles(w), (std::vector<std::wstring>{first, second}));
    const DWORD pid = WindowProcess(w);
    const auto ansiFile = ReadRemoteAnsiString(pid, Code(w, kEntryFileAnsiCode, 1));
    EXPECT_EQ(ansiFile.value_or("<none>"), ToUtf8(second));
    const auto ansiTitle = ReadRemoteAnsiString(pid, Code(w, kEntryTitleAnsiCode, 0));
    EXPECT_TRUE(ansiTitle.has_value() && !ansiTitle->empty());
    EXPECT_EQ(Code(w, kEntryFileAnsiCode, 2), 0) << "out of range answers 0";
    ASSERT_TRUE(WaitStatus(w, kPlaying));
    EXPECT_EQ(Code(w, kPositionCode), 0);

    // Enqueue: appended, playback goes on with the same entry.
    ASSERT_EQ(RunToExit(ClassArg() + L"/ADD \"" + old + L"\""), 1u);
    EXPECT_EQ(EntryFiles(w), (std::vector<std::wstring>{first, second, old}));
    EXPECT_EQ(Code(w, kPositionCode), 0);
    EXPECT_EQ(Status(w), kPlaying);
    CloseAndWait(player, w);
}

// ---- the default list -----------------------------------------------------------------------

using DefaultPlaylist = PlayingTest;

TEST_F(DefaultPlaylist, ListAndPositionSurviveARestart) {
    const std::wstring a = PutTone(L"a.wav", 300);
    ASSERT_TRUE(MakeDirectories(Folder().Path(L"music")));
    const std::wstring b = PutTone(L"music\\\u0431\u0435\u043B\u044B\u0439.wav", 300);
    const std::wstring c = L"http://radio.example/stream";
    Process player;
    HWND w = StartPlayer(player, L"/ADD \"" + a + L"\"");
    ASSERT_NE(w, nullptr);
    for (const std::wstring &file : {b, c})
        ASSERT_EQ(SendCopyData(w, 1100, file).value, 1);
    EXPECT_EQ(Code(w, kSetPositionCode, 1), 0);
    ASSERT_EQ(Code(w, kPositionCode), 1);
    CloseAndWait(player, w);

    const std::optional<std::string> m3u8 = ReadFileBytes(Folder().Path(L"Velmor.m3u8"));
    ASSERT_TRUE(m3u8.has_value()) << "no Velmor.m3u8 written at exit";
    EXPECT_TRUE(m3u8->starts_with("\xEF\xBB\xBF#EXTM3U\r\n")) << *m3u8;
    // Written relative to the folder, in UTF-8, one path per CR LF line.
    EXPECT_NE(m3u8->find("\r\na.wav\r\n"), std::string::npos) << *m3u8;
    EXPECT_NE(m3u8->find("\r\nmusic\\" + ToUtf8(L"\u0431\u0435\u043B\u044B\u0439.wav") + "\r\n"),
              std::string::npos)
        << *m3u8;
    EXPECT_NE(m3u8->find("\r\n" + ToUtf8(c) + "\r\n"), std::string::npos) << *m3u8;
    const std::optional<std::string> m3u = ReadFileBytes(Folder().Path(L"Velmor.m3u"));
    ASSERT_TRUE(m3u.has_value()) << "no Velmor.m3u written at exit";
    EXPECT_TRUE(m3u->starts_with("#EXTM3U\r\n"));
    EXPECT_EQ(IniFile::Parse(Folder().ReadIni().value_or("")).Value("Velmor", "pilp"), "1");

    w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(EntryFiles(w), (std::vector<std::wstring>{a, b, c}));
    EXPECT_EQ(Code(w, kPositionCode), 1);
    EXPECT_EQ(Status(w), kStopped);
    CloseAndWait(player, w);
}

TEST_F(DefaultPlaylist, OldListIsConvertedAndFilesOnTheCommandLineReplaceIt) {
    const std::wstring a = PutTone(L"a.wav", 300);
    const std::wstring b = PutTone(L"b.wav", 300);
    // Only the ANSI list of an older installation: it is read and written out as m3u8 at once.
    ASSERT_TRUE(
        WriteFileBytes(Folder().Path(L"Velmor.m3u"), "#EXTM3U\r\n#EXTINF:1,A\r\na.wav\r\n"));
    Process player;
    HWND w = StartPlayer(player);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(EntryFiles(w), std::vector<std::wstring>{a});
    EXPECT_TRUE(FileExists(Folder().Path(L"Velmor.m3u8")));
    CloseAndWait(player, w);

    // Files named on the command line (no /ADD): the default list is not loaded.
    w = StartPlayer(player, L"\"" + b + L"\"");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(EntryFiles(w), std::vector<std::wstring>{b});
    CloseAndWait(player, w);
}

// ---- (3) the transport --------------------------------------------------------------------------

using Transport = PlayingTest;

TEST_F(Transport, NextPreviousShuffleRepeatAnswerAsTheTableSays) {
    std::wstring args;
    // Long files: the rig's device takes samples faster than real time, and no entry may end
    // by itself while the commands below step through the list.
    for (const wchar_t *name : {L"t1.wav", L"t2.wav", L"t3.wav"})
        args += L"\"" + PutTone(name, 30000) + L"\" ";
    Process player;
    HWND w = StartPlayer(player, args);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitStatus(w, kPlaying));
    ASSERT_EQ(Code(w, kPositionCode), 0);

    EXPECT_EQ(Code(w, kSetShuffleCode, 0), 1);
    EXPECT_EQ(Code(w, kShuffleCode), 0);
    EXPECT_EQ(Code(w, kSetRepeatCode, 0), 1);
    EXPECT_EQ(Code(w, kRepeatCode), 0);

    Command(w, kNext);
    EXPECT_EQ(Code(w, kPositionCode), 1);
    EXPECT_EQ(Status(w), kPlaying);
    Command(w, kPrevious);
    EXPECT_EQ(Code(w, kPositionCode), 0);
    // At the first entry with repeat off, previous stays.
    Command(w, kPrevious);
    EXPECT_EQ(Code(w, kPositionCode), 0);
    // With repeat on it wraps to the last one.
    EXPECT_EQ(Code(w, kSetRepeatCode, 1), 1);
    EXPECT_EQ(Code(w, kRepeatCode), 1);
    Command(w, kPrevious);
    EXPECT_EQ(Code(w, kPositionCode), 2);
    Command(w, kNext);
    EXPECT_EQ(Code(w, kPositionCode), 0);
    EXPECT_EQ(Code(w, kSetRepeatCode, 0), 1);
    // Next at the last entry with repeat off does nothing.
    EXPECT_EQ(Code(w, kSetPositionCode, 2), 0);
    Command(w, kNext);
    EXPECT_EQ(Code(w, kPositionCode), 2);

    // Shuffle on: next still lands on an entry of the list and keeps playing.
    EXPECT_EQ(Code(w, kSetShuffleCode, 1), 1);
    EXPECT_EQ(Code(w, kShuffleCode), 1);
    for (int i = 0; i < 4; ++i) {
        Command(w, kNext);
        const LRESULT at = Code(w, kPositionCode);
        EXPECT_TRUE(at >= 0 && at < 3) << at;
    }
    EXPECT_EQ(Status(w), kPlaying);
    CloseAndWait(player, w);
}

TEST_F(Transport, PauseSeekStopAndFade) {
    const std::wstring song = PutTone(L"long.wav", 30000);
    Process player;
    HWND w = StartPlayer(player, L"\"" + song + L"\"");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitStatus(w, kPlaying));
    EXPECT_EQ(Code(w, kTimeCode, 1), 30) << "length in seconds while playing";
    EXPECT_EQ(Code(w, kTimeCode, 7), 0) << "other wParam answers 0";

    Command(w, kPause);
    EXPECT_EQ(Status(w), kPaused);
    // Seeking while paused works and moves the clock.
    EXPECT_EQ(Code(w, kSeekCode, 3000), 0);
    EXPECT_TRUE(WaitUntil([&] { return SendCode(w, kTimeCode, 0).value >= 2900; }, 3000))
        << SendCode(w, kTimeCode, 0).value;
    Command(w, kPause);
    EXPECT_EQ(Status(w), kPlaying);
    // Play while playing restarts the entry.
    Command(w, kPlay);
    EXPECT_EQ(Status(w), kPlaying);
    EXPECT_LT(Code(w, kTimeCode, 0), 2500);

    Command(w, kStop);
    EXPECT_EQ(Status(w), kStopped);
    EXPECT_EQ(Code(w, kTimeCode, 0), -1) << "no position while stopped";
    EXPECT_EQ(Code(w, kTimeCode, 1), 30) << "stopped: the entry's length";
    EXPECT_EQ(Code(w, kSeekCode, 1000), -1) << "seeking while stopped is impossible";

    // Fade-out stop takes its steps and ends stopped, with the volume restored.
    Command(w, kPlay);
    ASSERT_TRUE(WaitStatus(w, kPlaying));
    const LRESULT volume = Code(w, kVolumeCode, kQuery);
    Command(w, kFadeStop);
    EXPECT_TRUE(WaitStatus(w, kStopped, 8000));
    EXPECT_EQ(Code(w, kVolumeCode, kQuery), volume);
    CloseAndWait(player, w);
}

TEST_F(Transport, EndOfTrackAdvancesAndStopsAtTheEnd) {
    std::wstring args;
    for (const wchar_t *name : {L"s1.wav", L"s2.wav", L"s3.wav"})
        args += L"\"" + PutTone(name, 400) + L"\" ";
    Process player;
    HWND w = StartPlayer(player, args);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitPosition(w, 2)) << "end of track did not advance to the last entry";
    ASSERT_TRUE(WaitStatus(w, kStopped)) << "the last entry's end did not stop";
    EXPECT_EQ(Code(w, kPositionCode), 2);

    // With repeat on, the end of the last entry wraps to the first and goes on playing.
    EXPECT_EQ(Code(w, kSetRepeatCode, 1), 1);
    Command(w, kPlay);
    EXPECT_TRUE(WaitPosition(w, 0)) << "repeat did not wrap";
    EXPECT_NE(Status(w), kStopped);
    CloseAndWait(player, w);
}

TEST_F(Transport, SeekPastTheEndMovesOn) {
    std::wstring args;
    for (const wchar_t *name : {L"p1.wav", L"p2.wav"})
        args += L"\"" + PutTone(name, 3000) + L"\" ";
    Process player;
    HWND w = StartPlayer(player, args);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitStatus(w, kPlaying));
    EXPECT_EQ(Code(w, kSeekCode, 60000), 1);
    EXPECT_TRUE(WaitPosition(w, 1));
    CloseAndWait(player, w);
}

// ---- (5) velmorctl
// --------------------------------------------------------------------------------

class Velmorctl : public PlayingTest {
protected:
    Captured Ctl(const std::wstring &args, const std::wstring &workDir = {}) const {
        return RunCapturing(Folder().Path(L"velmorctl.exe"),
                            L"--class=\"" + ClassName() + L"\" " + args,
                            workDir.empty() ? Folder().Dir() : workDir);
    }

    // Status as JSON, checked against the codes asked directly.
    void ExpectStatusMatches(HWND w, const std::string &state) const {
        const Captured c = Ctl(L"status --json");
        ASSERT_EQ(c.exitCode, 0u) << c.out;
        EXPECT_EQ(JsonValue(c.out, "state"), state) << c.out;
        EXPECT_EQ(JsonValue(c.out, "playlist_count"), std::to_string(Code(w, kCountCode)));
        const LRESULT position = Code(w, kPositionCode);
        EXPECT_EQ(JsonValue(c.out, "playlist_position"), std::to_string(position));
        EXPECT_EQ(JsonValue(c.out, "file"),
                  ToUtf8(EntryFileName(w, static_cast<int>(position)).value_or(L"")));
        // Playing or paused: the module's length; stopped: the entry's, whatever it is.
        const LRESULT length = Code(w, kTimeCode, 1);
        EXPECT_EQ(JsonValue(c.out, "length_s"), length < 0 ? "null" : std::to_string(length));
        if (state != "stopped")
            EXPECT_EQ(length, 30);
        EXPECT_FALSE(JsonValue(c.out, "title").value_or("").empty()) << c.out;
        const std::optional<std::string> ms = JsonValue(c.out, "position_ms");
        ASSERT_TRUE(ms.has_value()) << c.out;
        if (state == "stopped") {
            EXPECT_EQ(*ms, "null");
        } else {
            ASSERT_NE(*ms, "null");
            EXPECT_GE(std::stol(*ms), 0);
            EXPECT_LE(std::stol(*ms), 30000);
        }
    }
};

TEST_F(Velmorctl, StatusTellsTheTruthPlayingPausedStopped) {
    // Long enough to still be playing after several velmorctl starts on a loaded machine.
    const std::wstring song = PutTone(L"\u043F\u0435\u0441\u043D\u044F.wav", 30000);
    Process player;
    HWND w = StartPlayer(player, L"\"" + song + L"\"");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitStatus(w, kPlaying));
    ExpectStatusMatches(w, "playing");

    EXPECT_EQ(Ctl(L"pause").exitCode, 0u);
    EXPECT_EQ(Status(w), kPaused);
    ExpectStatusMatches(w, "paused");

    EXPECT_EQ(Ctl(L"stop").exitCode, 0u);
    EXPECT_EQ(Status(w), kStopped);
    ExpectStatusMatches(w, "stopped");

    const Captured text = Ctl(L"status");
    EXPECT_EQ(text.exitCode, 0u);
    EXPECT_NE(text.out.find("state: stopped\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("file: " + ToUtf8(song) + "\n"), std::string::npos) << text.out;
    CloseAndWait(player, w);
}

TEST_F(Velmorctl, CommandsReachThePlayer) {
    const std::wstring song = PutTone(L"one.wav", 30000);
    PutTone(L"two.wav", 30000);
    Process player;
    HWND w = StartPlayer(player, L"/ADD \"" + song + L"\"");
    ASSERT_NE(w, nullptr);

    // A relative name is made full against velmorctl's own directory.
    EXPECT_EQ(Ctl(L"add two.wav").exitCode, 0u);
    EXPECT_EQ(EntryFiles(w), (std::vector<std::wstring>{song, Folder().Path(L"two.wav")}));
    EXPECT_EQ(Ctl(L"play").exitCode, 0u);
    EXPECT_TRUE(WaitStatus(w, kPlaying));
    EXPECT_EQ(Ctl(L"next").exitCode, 0u);
    EXPECT_EQ(Code(w, kPositionCode), 1);
    EXPECT_EQ(Ctl(L"prev").exitCode, 0u);
    EXPECT_EQ(Code(w, kPositionCode), 0);
    EXPECT_EQ(Ctl(L"volume 100").exitCode, 0u);
    EXPECT_EQ(Code(w, kVolumeCode, kQuery), 100);
    EXPECT_EQ(Ctl(L"seek 2000").exitCode, 0u);
    EXPECT_GE(Code(w, kTimeCode, 0), 1900);
    EXPECT_EQ(Ctl(L"stop").exitCode, 0u);
    EXPECT_EQ(Status(w), kStopped);
    EXPECT_EQ(Ctl(L"seek 10").exitCode, 1u) << "seeking while stopped is refused";
    CloseAndWait(player, w);
}

TEST_F(Velmorctl, ExitCodes) {
    struct Case {
        const wchar_t *args;
        DWORD exitCode;
    };
    // No player of the test's class runs.
    const Case kCases[] = {
        {L"", 2},         {L"jump", 2},    {L"volume", 2},   {L"volume 256", 2},
        {L"volume x", 2}, {L"seek -5", 2}, {L"play now", 2}, {L"status --xml", 2},
        {L"add", 2},      {L"status", 3},  {L"play", 3},     {L"volume 10", 3},
    };
    for (const Case &c : kCases) {
        const Captured got = Ctl(c.args);
        EXPECT_EQ(got.exitCode, c.exitCode) << ToUtf8(c.args) << ": " << got.out;
    }
    EXPECT_NE(Ctl(L"status").out.find("no player running"), std::string::npos);
    EXPECT_EQ(Ctl(L"--help").exitCode, 0u);

    // A window of the class that never answers.
    Process frozen = Process::StartProgram(FromUnixPath(VELMOR_FROZEN_PLAYER),
                                           L"\"" + ClassName() + L"\"", Folder().Dir());
    ASSERT_TRUE(frozen.valid());
    ASSERT_NE(WaitForWindow(ClassName(), frozen.Pid(), kStartTimeoutMs), nullptr);
    EXPECT_EQ(Ctl(L"status").exitCode, 4u);
    frozen.Terminate();
}

} // namespace
} // namespace velmor::systest
