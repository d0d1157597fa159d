// The player plays: a WAV file named on the command line reaches the sound device (and the file
// output) sample for sample, later starts hand their files over, the default list survives a
// restart, the transport answers as the message table says, the end of an entry moves on by
// the advance, shuffle, repeat and stop-after-current settings, and velmorctl reports the truth.
#include "SystemTest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <numeric>
#include <vector>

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
constexpr LPARAM kStreamCode = 126;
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
constexpr WORD kStopAfterCurrent = 40157;

// The fade-out takes 256 steps of 8 ms and 100 ms more; longer on a loaded machine.
constexpr DWORD kFadeMs = 30000;
// The longest a main window may take to answer while the player is busy with a fade.
constexpr double kAnswerWithinMs = 50.0;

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

// pcm without the all-zero 16-bit stereo frames at its start and end.
std::string_view TrimSilentFrames(std::string_view pcm) {
    constexpr std::size_t kFrame = 4;
    const auto silent = [&](std::size_t at) {
        return pcm.substr(at, kFrame).find_first_not_of('\0') == std::string_view::npos;
    };
    std::size_t begin = 0;
    std::size_t end = pcm.size() - pcm.size() % kFrame;
    while (begin < end && silent(begin))
        begin += kFrame;
    while (end > begin && silent(end - kFrame))
        end -= kFrame;
    return pcm.substr(begin, end - begin);
}

// The size of a file; 0 when it cannot be read.
std::size_t FileSize(const std::wstring &path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<std::size_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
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

// The transport calls the test plug-ins logged (play, pause, volume, flush, ...), as
// "<module> <call and arguments>", in order; lookups and other calls are left out.
std::vector<std::string> PlaybackCalls(const std::wstring &log) {
    static constexpr std::string_view kCalls[] = {"play ",   "pause", "unpause", "stop",
                                                  "volume ", "pan ",  "flush ",  "seek "};
    std::vector<std::string> calls;
    for (const testing::PluginLogLine &line : ReadPluginLog(log))
        for (std::string_view kind : kCalls)
            if (line.call.starts_with(kind)) {
                calls.push_back(line.module + " " + line.call);
                break;
            }
    return calls;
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
    static void Command(HWND w, WORD id, DWORD timeoutMs = 5000) {
        EXPECT_TRUE(SendCommand(w, id, timeoutMs).answered) << "command " << id;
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
    // The device takes the tone in a fraction of a second, too short to catch "playing": wait
    // until the capture holds as much as the file, then for the stop at the end of the list.
    ASSERT_TRUE(WaitUntil([&] { return FileSize(capture) >= tone.samples.size(); }, 20000))
        << "the device received " << FileSize(capture) << " of " << tone.samples.size() << " bytes";
    ASSERT_TRUE(WaitStatus(w, kStopped)) << "the single entry did not end";
    EXPECT_EQ(Code(w, kCountCode), 1);
    CloseAndWait(player, w);

    const std::optional<std::string> got = ReadFileBytes(capture);
    ASSERT_TRUE(got.has_value()) << "nothing captured at " << UnixPath(capture);
    // Silence the device adds (it fills its last period, 10 ms here, with zeros) is not the
    // file's; what is left must equal the file's samples.
    const std::string_view heard = TrimSilentFrames(*got);
    const std::string_view want = TrimSilentFrames(tone.samples);
    EXPECT_EQ(heard.size(), want.size())
        << "captured " << got->size() << " bytes, the file holds " << tone.samples.size();
    EXPECT_TRUE(heard == want) << "the captured samples differ from the file's";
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
    // Not a wait for "playing" (far too short to catch): the output's file holding every
    // sample, then the stop at the end of the list.
    const std::wstring written = JoinPath(recordings, L"tone.wav");
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::optional<std::string> data = DataChunk(ReadFileBytes(written).value_or(""));
            return data && data->size() >= tone.samples.size();
        },
        20000))
        << "out_wavfile did not write the whole tone";
    ASSERT_TRUE(WaitStatus(w, kStopped));
    CloseAndWait(player, w);

    const std::optional<std::string> file = ReadFileBytes(written);
    ASSERT_TRUE(file.has_value()) << "out_wavfile wrote no tone.wav";
    const std::optional<std::string> data = DataChunk(*file);
    ASSERT_TRUE(data.has_value()) << "no data chunk";
    EXPECT_EQ(data->size(), tone.samples.size());
    EXPECT_TRUE(*data == tone.samples) << "the data chunk differs from the file's samples";
}

// A fresh program folder, as a new user unpacks it: no ini at all, so the first start runs the
// first-run setup, which hands over to a new player. The file named on the command line must
// still reach that player and play to its end.
class FirstStart : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(DeleteFileW(Folder().Ini().c_str()));
    }
    // A setup that restarts the player without this start's switches leaves one of the default
    // class behind (the suite holds that class's lock).
    void TearDown() override {
        EndPlayersOfClass(L"Velmor v1.x");
        PlayingTest::TearDown();
    }
};

TEST_F(FirstStart, FileOnTheCommandLinePlaysToTheEnd) {
    Tone tone;
    const std::wstring song = PutTone(L"tone.wav", 700, 440, &tone);
    wchar_t unixCapture[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"VELMOR_PCM_CAPTURE", unixCapture, MAX_PATH), 0u)
        << "run this suite through ctest, which names the capture file";
    const std::wstring capture = L"Z:" + std::wstring(unixCapture);
    DeleteFileW(capture.c_str());
    ASSERT_FALSE(FileExists(Folder().Ini()));

    // No /NOREG: this start runs the setup and ends; the player it starts must keep the class
    // and the file of this start.
    StartOptions options;
    options.args = ClassArg() + L"\"" + song + L"\"";
    Process setup = Process::Start(Folder(), options);
    ASSERT_TRUE(setup.valid());
    ASSERT_EQ(setup.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0)) << "the setup start";
    HWND w = WaitForPlayer(ClassName(), 0, kStartTimeoutMs, setup.Pid());
    ASSERT_NE(w, nullptr) << "no player of this class after the setup";
    Process player = Process::Open(WindowProcess(w));
    ASSERT_TRUE(player.valid());

    ASSERT_TRUE(WaitUntil([&] { return FileSize(capture) >= tone.samples.size(); }, 20000))
        << "the device received " << FileSize(capture) << " of " << tone.samples.size() << " bytes";
    ASSERT_TRUE(WaitStatus(w, kStopped)) << "the entry did not end";
    EXPECT_EQ(Code(w, kCountCode), 1);
    EXPECT_EQ(EntryFileName(w, 0).value_or(L"<none>"), song);
    CloseAndWait(player, w);
    EXPECT_EQ(IniFile::Parse(Folder().ReadIni().value_or("")).Value("VelmorReg", "NeedReg"), "0");

    // A new ini plays at the default volume (200): every sample scaled by 200/255, toward zero.
    std::string scaled = tone.samples;
    for (std::size_t i = 0; i + 1 < scaled.size(); i += 2) {
        std::int16_t v = 0;
        std::memcpy(&v, scaled.data() + i, 2);
        v = static_cast<std::int16_t>(v * 200 / 255);
        std::memcpy(scaled.data() + i, &v, 2);
    }
    const std::optional<std::string> got = ReadFileBytes(capture);
    ASSERT_TRUE(got.has_value()) << "nothing captured at " << UnixPath(capture);
    const std::string_view heard = TrimSilentFrames(*got);
    const std::string_view want = TrimSilentFrames(scaled);
    EXPECT_EQ(heard.size(), want.size());
    EXPECT_TRUE(heard == want) << "the captured samples differ from the file's";
}

// ---- (2) a later start hands its files over ---------------------------------------------------

using PlayHandOver = PlayingTest;

TEST_F(PlayHandOver, SecondStartReplacesTheListAndPlaysTheFirst) {
    // Long files: the rig's capture device takes samples faster than real time, and the
    // first entry must still be playing when the checks below run.
    const std::wstring old = PutTone(L"old.wav", 30000);
    const std::wstring first = PutTone(L"first one.wav", 30000);
    const std::wstring second = PutTone(L"second.wav", 30000);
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

TEST_F(PlayHandOver, FourteenFilesOfALongFolderNameAllArrive) {
    // Far more than 1039 characters of command line, as the shell passes a long selection.
    const std::wstring dir = Folder().Path(L"a folder with a long name " + std::wstring(90, L'x'));
    ASSERT_TRUE(MakeDirectories(dir));
    std::vector<std::wstring> files;
    std::wstring args;
    for (int i = 0; i < 14; ++i) {
        files.push_back(JoinPath(dir, L"track " + std::to_wstring(i + 1) + L".wav"));
        ASSERT_TRUE(WriteFileBytes(files.back(), MakeTone(50, 440).file));
        args += L"\"" + files.back() + L"\" ";
    }
    ASSERT_GT(args.size(), 2000u);
    Process player;
    HWND w = StartPlayer(player, L"/ADD " + args);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(EntryFiles(w), files) << "on the player's own command line";

    // The same selection handed over by a later start: all fourteen are appended.
    ASSERT_EQ(RunToExit(ClassArg() + L"/ADD " + args), 1u);
    std::vector<std::wstring> twice = files;
    twice.insert(twice.end(), files.begin(), files.end());
    EXPECT_EQ(EntryFiles(w), twice) << "through the hand-over";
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
    ASSERT_TRUE(WaitForCount(w, 3));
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
    ASSERT_TRUE(WaitForCount(w, 1));
    EXPECT_EQ(EntryFiles(w), std::vector<std::wstring>{a});
    EXPECT_TRUE(WaitUntil([&] { return FileExists(Folder().Path(L"Velmor.m3u8")); }, 10000));
    CloseAndWait(player, w);

    // Files named on the command line (no /ADD): the default list is not loaded.
    w = StartPlayer(player, L"\"" + b + L"\"");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(EntryFiles(w), std::vector<std::wstring>{b});
    CloseAndWait(player, w);
}

// ---- (3) the transport --------------------------------------------------------------------------

// A player whose test input plays an endless file and logs the calls it gets, with the test
// output logging its flush: one log, in the order the player made the calls.
class Transport : public PlayingTest {
protected:
    HWND StartEndless(Process &player) {
        for (const wchar_t *name : {L"in_test.dll", L"out_test.dll"}) {
            const std::wstring from = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), name);
            EXPECT_TRUE(CopyFileW(from.c_str(),
                                  Folder().Path(L"Plugins\\" + std::wstring(name)).c_str(), FALSE))
                << "cannot copy " << ToUtf8(from);
        }
        EXPECT_TRUE(Folder().WriteIni(std::string(kPlainIni) + "outname=out_test.dll\r\n"));
        EXPECT_TRUE(WriteFileBytes(Folder().Path(L"plugins.ctl"), "in_test.dll:length=30000\n"));
        const std::wstring song = Folder().Path(L"endless.tst");
        EXPECT_TRUE(WriteFileBytes(song, "not decoded"));
        StartOptions options;
        options.env = {{L"VELMOR_TEST_PLUGIN_LOG", Log()},
                       {L"VELMOR_TEST_PLUGIN_CTL", Folder().Path(L"plugins.ctl")}};
        HWND w = StartPlayer(player, L"\"" + song + L"\"", options);
        if (w) {
            EXPECT_TRUE(WaitStatus(w, kPlaying));
        }
        return w;
    }
    std::wstring Log() const { return Folder().Path(L"plugins.log"); }
};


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

    // Shuffle on (the first order keeps the current entry first), repeat off: two nexts play
    // the two other entries, and the end of the order stays (the order itself:
    // ShuffleVisitsEveryEntryOnceARound).
    EXPECT_EQ(Code(w, kSetShuffleCode, 1), 1);
    EXPECT_EQ(Code(w, kShuffleCode), 1);
    std::vector<LRESULT> visited{Code(w, kPositionCode)};
    for (int i = 0; i < 2; ++i) {
        Command(w, kNext);
        visited.push_back(Code(w, kPositionCode));
    }
    std::vector<LRESULT> sorted = visited;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<LRESULT>{0, 1, 2}))
        << visited[0] << "," << visited[1] << "," << visited[2];
    Command(w, kNext);
    EXPECT_EQ(Code(w, kPositionCode), visited.back());
    EXPECT_EQ(Status(w), kPlaying);
    CloseAndWait(player, w);
}

TEST_F(Transport, ShuffleVisitsEveryEntryOnceARound) {
    constexpr LRESULT kEntries = 10;
    std::wstring args = L"/ADD ";
    for (LRESULT i = 0; i < kEntries; ++i)
        args += L"\"" + PutTone(L"r" + std::to_wstring(i) + L".wav", 100) + L"\" ";
    Process player;
    HWND w = StartPlayer(player, args);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Code(w, kCountCode), kEntries);
    ASSERT_EQ(Code(w, kPositionCode), 0);
    EXPECT_EQ(Code(w, kSetRepeatCode, 0), 1);
    EXPECT_EQ(Code(w, kSetShuffleCode, 1), 1);
    // Stopped: next and previous only select, so the files never need to play.
    const auto step = [&](WORD command) {
        Command(w, command);
        return Code(w, kPositionCode);
    };
    const auto text = [](const std::vector<LRESULT> &positions) {
        std::string out;
        for (LRESULT p : positions)
            out += std::to_string(p) + " ";
        return out;
    };

    // The first order after start-up keeps the current entry first: a round of nexts visits
    // every other entry once.
    std::vector<LRESULT> round;
    for (LRESULT i = 1; i < kEntries; ++i)
        round.push_back(step(kNext));
    std::vector<LRESULT> inListOrder(kEntries - 1);
    std::iota(inListOrder.begin(), inListOrder.end(), 1);
    std::vector<LRESULT> sorted = round;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, inListOrder) << text(round);
    // A shuffled round is in list order by a chance of 1 in 9! (362880).
    EXPECT_NE(round, inListOrder) << "shuffle stepped in list order";
    // Repeat off: next at the end of the order stays.
    EXPECT_EQ(step(kNext), round.back());

    // Previous walks the same order back to the first entry, and stays there.
    std::vector<LRESULT> back;
    for (LRESULT i = 1; i < kEntries; ++i)
        back.push_back(step(kPrevious));
    const std::vector<LRESULT> expectedBack = [&] {
        std::vector<LRESULT> b(round.rbegin() + 1, round.rend());
        b.push_back(0);
        return b;
    }();
    EXPECT_EQ(back, expectedBack) << text(back);
    EXPECT_EQ(step(kPrevious), 0);
    // The order is kept: the same round again.
    std::vector<LRESULT> again;
    for (LRESULT i = 1; i < kEntries; ++i)
        again.push_back(step(kNext));
    EXPECT_EQ(again, round) << text(again);

    // Repeat on: the end wraps into a new order and goes on with another entry; from there
    // the new order visits entries once each too.
    EXPECT_EQ(Code(w, kSetRepeatCode, 1), 1);
    std::vector<LRESULT> wrapped{step(kNext)};
    EXPECT_NE(wrapped[0], round.back()) << "the wrap stayed on the last entry";
    for (int i = 0; i < 8; ++i)
        wrapped.push_back(step(kNext));
    sorted = wrapped;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() &&
                sorted.front() >= 0 && sorted.back() < kEntries)
        << text(wrapped);
    EXPECT_EQ(Status(w), kStopped);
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
    // The stream as the input plug-in reported it: 44 kHz is 44100 Hz.
    EXPECT_EQ(Code(w, kStreamCode, 0), 44);
    EXPECT_EQ(Code(w, kStreamCode, 5), 44100);
    EXPECT_EQ(Code(w, kStreamCode, 2), 2);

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

TEST_F(Transport, FadeStopStepsTheVolumeDownThenFlushesTheOutput) {
    Process player;
    HWND w = StartEndless(player);
    ASSERT_NE(w, nullptr);
    const std::size_t before = PlaybackCalls(Log()).size();

    Command(w, kFadeStop);
    EXPECT_TRUE(WaitStatus(w, kStopped, kFadeMs));
    EXPECT_EQ(Code(w, kVolumeCode, kQuery), 255);
    CloseAndWait(player, w);

    // 256 single steps down from the configured volume, pause, flush at the module's time
    // (the test input's is always 0), the volume back, stop.
    std::vector<std::string> expected;
    for (int v = 255; v >= 0; --v)
        expected.push_back("in_test.dll volume " + std::to_string(v));
    for (const char *call : {"in_test.dll pause", "out_test.dll flush 0", "in_test.dll volume 255",
                             "in_test.dll stop"})
        expected.emplace_back(call);
    const std::vector<std::string> calls = PlaybackCalls(Log());
    ASSERT_GE(calls.size(), before);
    const std::vector<std::string> fade(calls.begin() + static_cast<std::ptrdiff_t>(before),
                                        calls.end());
    EXPECT_EQ(fade, expected) << fade.size() << " calls after the fade command";
}

// The fade runs on the main window's timer: meanwhile the window answers at once. Each probe
// is code 0 while the status still says playing (the endless input stops only by the fade).
TEST_F(Transport, MainWindowAnswersWhileTheVolumeFades) {
    Process player;
    HWND w = StartEndless(player);
    ASSERT_NE(w, nullptr);
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    const auto elapsedMs = [&](const LARGE_INTEGER &from) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - from.QuadPart) * 1000.0 / frequency.QuadPart;
    };

    Command(w, kFadeStop);
    std::vector<double> answers;
    while (Code(w, kStatusCode) == kPlaying) {
        LARGE_INTEGER sent{};
        QueryPerformanceCounter(&sent);
        const Answer version = SendCode(w, 0, 0, kFadeMs);
        ASSERT_TRUE(version.answered) << "no answer during the fade";
        EXPECT_EQ(version.value, kVersionWord);
        answers.push_back(elapsedMs(sent));
        ASSERT_LT(answers.size(), 100000u) << "the fade does not end";
    }
    EXPECT_TRUE(WaitStatus(w, kStopped));
    // A fade takes over two seconds; a window blocked by it would not have answered at all.
    ASSERT_GE(answers.size(), 10u);
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto late = std::count_if(sorted.begin(), sorted.end(),
                                    [](double ms) { return ms > kAnswerWithinMs; });
    EXPECT_LE(median, kAnswerWithinMs);
    // A loaded machine may hold a few answers back; a fade that blocked would hold all.
    EXPECT_LE(late * 10, static_cast<long>(sorted.size())) << late << " of " << sorted.size()
                                                            << " answers took over 50 ms, the slowest "
                                                            << sorted.back() << " ms";
    CloseAndWait(player, w);
}

TEST_F(Transport, EndOfTrackAdvancesAndStopsAtTheEnd) {
    std::wstring args;
    for (const wchar_t *name : {L"s1.wav", L"s2.wav", L"s3.wav"})
        args += L"\"" + PutTone(name, 400) + L"\" ";
    Process player;
    HWND w = StartPlayer(player, args);
    ASSERT_NE(w, nullptr);
    // Short entries go by faster than the looks, and between two entries another process may
    // see "stopped" on the next one already: the end of the list is a stop on the last entry
    // that lasts.
    const auto stoppedOnTheLast = [&] {
        return SendCode(w, kStatusCode).value == kStopped && SendCode(w, kPositionCode).value == 2;
    };
    ASSERT_TRUE(WaitHolds(stoppedOnTheLast, 1000, 20000))
        << "the list did not end stopped on its last entry: status " << Status(w) << ", entry "
        << Code(w, kPositionCode);

    // With repeat on the list goes round: the first entry plays again, and again.
    EXPECT_EQ(Code(w, kSetRepeatCode, 1), 1);
    Command(w, kPlay);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return SendCode(w, kPositionCode).value == 0 &&
                   SendCode(w, kStatusCode).value == kPlaying;
        },
        20000))
        << "repeat did not wrap";
    CloseAndWait(player, w);
}

// How the end of an entry leaves the player.
enum class After {
    Stops,          // stopped, on the entry that ended
    Replays,        // the same entry plays again from its start
    Plays,          // End::entry plays
    PlaysUnvisited, // an entry that has not played in this case plays
    PlaysOther,     // an entry other than the one that ended plays
};
struct End {
    After after;
    LRESULT entry = -1;     // After::Plays
    bool playFirst = false; // press play before this end (the player stopped at the last one)
};
struct EndCase {
    const char *what;
    int pladv, shuffle, repeat;
    LRESULT from;         // the entry played first (code 121, then play)
    int stopAfterCurrent; // times 40157 is pressed while it plays
    std::vector<End> ends;
};

TEST_F(Transport, EndOfTrackFollowsAdvanceShuffleRepeatAndStopAfterCurrent) {
    // Long files, so that "playing" holds while the test looks; a seek close to the end
    // brings each entry to its end, and the decoder's end-of-track message does the rest.
    constexpr LRESULT kNearTheEndMs = 29700;
    constexpr LRESULT kFreshMs = 20000; // an entry that just started is before this
    std::wstring args;
    for (const wchar_t *name : {L"e1.wav", L"e2.wav", L"e3.wav"})
        args += L"\"" + PutTone(name, 30000) + L"\" ";
    const EndCase kCases[] = {
        {"advance: the next entry", 1, 0, 0, 0, 0, {{After::Plays, 1}}},
        {"advance at the last entry: stops there", 1, 0, 0, 2, 0, {{After::Stops}}},
        {"advance at the last entry with repeat: the first", 1, 0, 1, 2, 0, {{After::Plays, 0}}},
        {"stop after current, even with repeat; once only",
         1,
         0,
         1,
         0,
         1,
         {{After::Stops}, {After::Plays, 1, true}}},
        {"stop after current pressed twice is off", 1, 0, 0, 0, 2, {{After::Plays, 1}}},
        {"no advance: stops and stays", 0, 0, 0, 1, 0, {{After::Stops}}},
        {"no advance, repeat: the same entry again",
         0,
         0,
         1,
         1,
         0,
         {{After::Replays}, {After::Replays}}},
        {"no advance beats shuffle", 0, 1, 0, 0, 0, {{After::Stops}}},
        // The first order keeps the entry playing first, so from the last entry the shuffle
        // plays on where the list order would stop.
        {"shuffle from the last entry: the others once, then stops",
         1,
         1,
         0,
         2,
         0,
         {{After::PlaysUnvisited}, {After::PlaysUnvisited}, {After::Stops}}},
        {"shuffle with repeat: the others once, then plays on",
         1,
         1,
         1,
         1,
         0,
         {{After::PlaysUnvisited}, {After::PlaysUnvisited}, {After::PlaysOther}}},
    };
    // One case; a failed one leaves its player to be ended below, and the next case runs.
    const auto run = [&](const EndCase &c) {
        ASSERT_TRUE(Folder().WriteIni(std::string(kPlainIni) + "pladv=" + std::to_string(c.pladv) +
                                      "\r\nshuffle=" + std::to_string(c.shuffle) +
                                      "\r\nrepeat=" + std::to_string(c.repeat) + "\r\n"));
        Process player;
        HWND w = StartPlayer(player, args);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(WaitStatus(w, kPlaying));
        if (c.from != 0) {
            EXPECT_EQ(Code(w, kSetPositionCode, static_cast<WPARAM>(c.from)), 0);
            Command(w, kPlay);
            ASSERT_EQ(Code(w, kPositionCode), c.from);
            ASSERT_EQ(Status(w), kPlaying);
        }
        for (int i = 0; i < c.stopAfterCurrent; ++i)
            Command(w, kStopAfterCurrent);
        std::vector<LRESULT> visited{Code(w, kPositionCode)};
        for (const End &e : c.ends) {
            if (e.playFirst) {
                Command(w, kPlay);
                ASSERT_EQ(Status(w), kPlaying);
            }
            const LRESULT ended = Code(w, kPositionCode);
            ASSERT_EQ(Code(w, kSeekCode, kNearTheEndMs), 0);
            // Between two entries another process may see "stopped" on the next entry (the
            // module's play lets sent messages in), so only the state asked for ends the wait.
            const auto settled = [&] {
                const LRESULT status = SendCode(w, kStatusCode).value;
                if (e.after == After::Stops)
                    return status == kStopped;
                return status == kPlaying && SendCode(w, kTimeCode, 0).value < kFreshMs &&
                       (e.after == After::Replays || SendCode(w, kPositionCode).value != ended);
            };
            ASSERT_TRUE(WaitUntil(settled, 15000))
                << "after the end of entry " << ended << ": status " << Status(w) << ", entry "
                << Code(w, kPositionCode) << ", time " << Code(w, kTimeCode, 0);
            const LRESULT now = Code(w, kPositionCode);
            if (e.after == After::Stops) {
                // Not that moment between two entries: it stays stopped.
                EXPECT_TRUE(WaitHolds([&] { return SendCode(w, kStatusCode).value == kStopped; },
                                      500, 5000))
                    << "after the end of entry " << ended;
            }
            switch (e.after) {
            case After::Stops:
            case After::Replays:
                EXPECT_EQ(now, ended);
                break;
            case After::Plays:
                EXPECT_EQ(now, e.entry);
                break;
            case After::PlaysUnvisited:
                EXPECT_EQ(std::count(visited.begin(), visited.end(), now), 0) << now;
                break;
            case After::PlaysOther:
                EXPECT_NE(now, ended);
                break;
            }
            EXPECT_TRUE(now >= 0 && now < 3) << now;
            visited.push_back(now);
        }
        CloseAndWait(player, w);
    };
    for (const EndCase &c : kCases) {
        SCOPED_TRACE(c.what);
        run(c);
        EndPlayersOfClass(ClassName());
    }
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
        if (state != "stopped") {
            EXPECT_EQ(length, 30);
        }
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
