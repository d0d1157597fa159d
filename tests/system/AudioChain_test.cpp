// The sound path of the real player, heard at the rig's sound device: the equalizer (set in the
// ini or by the message codes) against the plain reference of its formulas, the flat equalizer
// and the playback gain, the DSP test plug-in's blocks and sample counts, vis frames that follow
// the audio heard, and the vis exports of codes 800/801 called inside the player.
#include "SystemTest.h"

#include "../playback/EqReference.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

namespace velmor::systest {
namespace {

constexpr LPARAM kStatusCode = 104;
constexpr LPARAM kPlayFirstCode = 102;
constexpr LPARAM kEqSetCode = 128;
constexpr ULONG_PTR kAddFileWide = 1100;
constexpr LPARAM kProbeCode = 0x7E57; // gen_test.dll runs its probe on this code
constexpr WORD kStop = 40047;
constexpr LRESULT kStopped = 0;
constexpr LRESULT kPlaying = 1;

constexpr std::string_view kIniHead = "[VelmorReg]\r\nNeedReg=0\r\n"
                                      "[Velmor]\r\nvolume=255\r\npan=0\r\n";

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

std::size_t FileSize(const std::wstring &path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<std::size_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

// 16-bit PCM and its WAVE file.
struct Pcm {
    int rate = 44100;
    int channels = 2;
    std::vector<std::int16_t> samples; // interleaved

    [[nodiscard]] std::string Bytes() const {
        return std::string(reinterpret_cast<const char *>(samples.data()), samples.size() * 2);
    }
    [[nodiscard]] std::string Wave() const {
        const auto u32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                               static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
        };
        const auto u16 = [](int v) {
            return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
        };
        const std::string data = Bytes();
        const auto block = static_cast<std::uint32_t>(channels * 2);
        return "RIFF" + u32(36 + static_cast<std::uint32_t>(data.size())) + "WAVEfmt " + u32(16) +
               u16(1) + u16(channels) + u32(static_cast<std::uint32_t>(rate)) +
               u32(static_cast<std::uint32_t>(rate) * block) + u16(static_cast<int>(block)) +
               u16(16) + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
    }
    [[nodiscard]] std::size_t Frames() const { return samples.size() / channels; }
};

// Sines under noise on every channel (each channel its own), loud enough for the limiter to
// work when boosted.
Pcm MakeMusic(int rate, int channels, int milliseconds, unsigned seed) {
    Pcm pcm{rate, channels, {}};
    const int frames = rate * milliseconds / 1000;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-3000, 3000);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = double(i) / rate;
            const double v = 9000 * std::sin(2 * std::numbers::pi * (90.0 + 400 * c) * t) +
                             6000 * std::sin(2 * std::numbers::pi * (2500.0 + 700 * c) * t) +
                             noise(random);
            pcm.samples.push_back(static_cast<std::int16_t>(std::lround(v)));
        }
    return pcm;
}

// A stereo tone that changes frequency once, at changeMs.
Pcm MakeTwoTones(double firstHz, double secondHz, int changeMs, int milliseconds) {
    Pcm pcm;
    const int frames = pcm.rate * milliseconds / 1000;
    const int change = pcm.rate * changeMs / 1000;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        phase += 2 * std::numbers::pi * (i < change ? firstHz : secondHz) / pcm.rate;
        const auto s = static_cast<std::int16_t>(std::lround(12000 * std::sin(phase)));
        pcm.samples.push_back(s);
        pcm.samples.push_back(s);
    }
    return pcm;
}

// The samples without the all-zero frames at the start and the end (the device's own silence).
std::vector<std::int16_t> TrimSilence(std::vector<std::int16_t> s, int channels) {
    const auto silent = [&](std::size_t frame) {
        return std::all_of(s.begin() + frame * channels, s.begin() + (frame + 1) * channels,
                           [](std::int16_t v) { return v == 0; });
    };
    std::size_t frames = s.size() / channels, begin = 0;
    while (begin < frames && silent(begin))
        ++begin;
    while (frames > begin && silent(frames - 1))
        --frames;
    return {s.begin() + begin * channels, s.begin() + frames * channels};
}

// The data chunk of a RIFF WAVE file (empty when there is none).
std::string DataChunk(const std::string &wav) {
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0)
        return {};
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0)
            return wav.substr(at + 8, std::min<std::size_t>(size, wav.size() - at - 8));
        at += 8 + size + (size & 1);
    }
    return {};
}

std::vector<std::int16_t> AsSamples(const std::string &bytes) {
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// The largest difference, or -1 when the lengths differ.
int WorstDifference(const std::vector<std::int16_t> &a, const std::vector<std::int16_t> &b) {
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

std::string EqIni(const std::array<std::uint8_t, 10> &bands, int preamp, bool on) {
    std::string text = "use_eq=" + std::to_string(on ? 1 : 0) + "\r\npreamp=" +
                       std::to_string(preamp) + "\r\neq_data=";
    for (std::size_t i = 0; i < bands.size(); ++i)
        text += (i ? "," : "") + std::to_string(bands[i]);
    return text + "\r\n";
}

// Lines of a test plug-in's log, without the module and thread columns, of one module.
std::vector<std::string> Calls(const std::wstring &log, std::string_view module) {
    std::vector<std::string> calls;
    std::istringstream in(ReadFileBytes(log).value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        const std::size_t tab2 = tab == std::string::npos ? tab : line.find('\t', tab + 1);
        if (tab2 != std::string::npos && line.compare(0, tab, module) == 0)
            calls.push_back(line.substr(tab2 + 1));
    }
    return calls;
}

// "key=value" of a logged call (0 when absent).
long Field(const std::string &call, const std::string &key) {
    const std::size_t at = call.find(" " + key + "=");
    return at == std::string::npos ? 0 : std::stol(call.substr(at + key.size() + 2));
}

class AudioChain : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        if (HasFatalFailure())
            return;
        wchar_t unix[MAX_PATH] = {};
        ASSERT_GT(GetEnvironmentVariableW(L"VELMOR_PCM_CAPTURE", unix, MAX_PATH), 0u)
            << "run this suite through ctest, which names the capture file";
        capture_ = L"Z:" + std::wstring(unix);
        DeleteFileW(capture_.c_str());
        ASSERT_TRUE(Control(""));
    }

    void CopyTestPlugin(const wchar_t *name) const {
        const std::wstring from = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), name);
        ASSERT_TRUE(CopyFileW(from.c_str(), Folder().Path(std::wstring(L"Plugins\\") + name).c_str(),
                              FALSE))
            << "cannot copy " << ToUtf8(from);
    }

    // The test plug-ins read the control file on every call; a write may meet an open handle.
    [[nodiscard]] bool Control(std::string_view lines) const {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (WriteFileBytes(Folder().Path(L"plugins.ctl"), lines))
                return true;
            Sleep(20);
        }
        return false;
    }
    std::wstring Log() const { return Folder().Path(L"plugins.log"); }

    StartOptions Options() const {
        StartOptions options;
        options.env = {{L"VELMOR_TEST_PLUGIN_LOG", Log()},
                       {L"VELMOR_TEST_PLUGIN_CTL", Folder().Path(L"plugins.ctl")}};
        return options;
    }

    // Plays file from the start to the stop at the end of the list and closes the player; what
    // the device received, or nullopt (with a failure) when it did not get that far. bytes: at
    // least this much must reach the device.
    std::optional<std::vector<std::int16_t>> PlayToDevice(const std::wstring &file,
                                                          std::size_t bytes) {
        Process player;
        HWND w = StartPlayer(player, L"\"" + file + L"\"", Options());
        if (!w)
            return std::nullopt;
        return Finish(player, w, bytes);
    }

    std::optional<std::vector<std::int16_t>> Finish(Process &player, HWND w, std::size_t bytes) {
        EXPECT_TRUE(WaitUntil([&] { return FileSize(capture_) >= bytes; }, 30000))
            << "the device received " << FileSize(capture_) << " of " << bytes << " bytes";
        EXPECT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == kStopped; }, 20000))
            << "the entry did not end";
        EXPECT_TRUE(PostClose(w));
        EXPECT_TRUE(player.WaitExit(kExitTimeoutMs).has_value()) << "the player did not end";
        if (::testing::Test::HasFailure())
            return std::nullopt;
        const std::optional<std::string> got = ReadFileBytes(capture_);
        if (!got) {
            ADD_FAILURE() << "nothing captured";
            return std::nullopt;
        }
        return AsSamples(*got);
    }

    // The ini with these keys of the main section, sending the sound to the device or to
    // out_wavfile (into the folder "rec").
    // The default list of the run before goes too, so each start plays only its own entries.
    [[nodiscard]] bool WriteIni(const std::string &keys, bool wavFile = false) const {
        DeleteFileW(Folder().Path(L"Velmor.m3u8").c_str());
        DeleteFileW(Folder().Path(L"Velmor.m3u").c_str());
        if (!wavFile)
            return Folder().WriteIni(std::string(kIniHead) + keys);
        const std::wstring rec = Folder().Path(L"rec");
        RemoveTree(rec);
        return MakeDirectories(rec) &&
               Folder().WriteIni(std::string(kIniHead) + keys +
                                 "outname=out_wavfile.dll\r\n[out_wavfile]\r\nfolder=" +
                                 ToUtf8(rec) + "\r\n");
    }
    // What out_wavfile wrote for "music.wav", once playback of file ended.
    std::optional<std::vector<std::int16_t>> PlayToFile(const std::wstring &file,
                                                        std::size_t bytes) {
        Process player;
        HWND w = StartPlayer(player, L"\"" + file + L"\"", Options());
        if (!w)
            return std::nullopt;
        return FinishToFile(player, w, bytes);
    }
    std::optional<std::vector<std::int16_t>> FinishToFile(Process &player, HWND w,
                                                          std::size_t bytes) {
        const std::wstring written = Folder().Path(L"rec\\music.wav");
        EXPECT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == kStopped; }, 30000))
            << "the entry did not end";
        EXPECT_TRUE(PostClose(w));
        EXPECT_TRUE(player.WaitExit(kExitTimeoutMs).has_value()) << "the player did not end";
        const std::string data = DataChunk(ReadFileBytes(written).value_or(""));
        if (data.size() < bytes) {
            ADD_FAILURE() << "out_wavfile wrote " << data.size() << " bytes of samples";
            return std::nullopt;
        }
        return AsSamples(data);
    }

    std::wstring capture_;
};

// ---- the equalizer -----------------------------------------------------------------------------

struct EqCase {
    const char *name;
    std::array<std::uint8_t, 10> bands;
    int preamp;
    int rate, channels;
    bool byCodes; // set through code 128 on a running player, else in the ini
    bool device;  // heard at the sound device, else written by out_wavfile (the rig's device
                  // takes 44.1 kHz stereo as it comes; other formats it converts)
};
constexpr EqCase kEqCases[] = {
    {"every band its own value, stereo 44.1 kHz, ini, device", {0, 10, 20, 31, 40, 50, 63, 31, 5, 60},
     20, 44100, 2, false, true},
    {"all +12 dB, preamp x4 into the limiter, codes, device", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0,
     44100, 2, true, true},
    {"zigzag at 8000 Hz, the top bands idle, mono, codes", {0, 63, 0, 63, 0, 63, 0, 63, 0, 63}, 40,
     8000, 1, true, false},
    {"one band cut, 48 kHz, ini", {31, 31, 31, 31, 31, 63, 31, 31, 31, 31}, 31, 48000, 2, false,
     false},
};

TEST_F(AudioChain, EqualizerAtTheDeviceEqualsTheReferenceFilter) {
    unsigned seed = 1;
    for (const EqCase &c : kEqCases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(capture_.c_str());
        const Pcm music = MakeMusic(c.rate, c.channels, 1500, seed++);
        const std::wstring file = Folder().Path(L"music.wav");
        ASSERT_TRUE(WriteFileBytes(file, music.Wave()));
        std::optional<std::vector<std::int16_t>> heard;
        if (!c.byCodes) {
            ASSERT_TRUE(WriteIni(EqIni(c.bands, c.preamp, true), !c.device));
            heard = c.device ? PlayToDevice(file, music.samples.size() * 2)
                             : PlayToFile(file, music.samples.size() * 2);
        } else {
            // Off and flat in the ini; the codes turn it on before the entry is added.
            ASSERT_TRUE(
                WriteIni(EqIni({31, 31, 31, 31, 31, 31, 31, 31, 31, 31}, 31, false), !c.device));
            Process player;
            HWND w = StartPlayer(player, {}, Options());
            ASSERT_NE(w, nullptr);
            const auto set = [&](int index, int value) {
                const WPARAM arg = 0xDB000000u | (static_cast<WPARAM>(index) << 16) |
                                   static_cast<WPARAM>(value);
                ASSERT_TRUE(SendCode(w, kEqSetCode, arg).answered);
            };
            for (int b = 0; b < 10; ++b)
                set(b, c.bands[b]);
            set(10, c.preamp);
            set(11, 1);
            ASSERT_TRUE(SendCopyData(w, kAddFileWide, file).answered);
            ASSERT_TRUE(SendCode(w, kPlayFirstCode).answered);
            heard = c.device ? Finish(player, w, music.samples.size() * 2)
                             : FinishToFile(player, w, music.samples.size() * 2);
        }
        ASSERT_TRUE(heard.has_value());
        RefEq reference;
        EqSettings settings;
        settings.enabled = true;
        settings.bands = c.bands;
        settings.preamp = static_cast<std::uint8_t>(c.preamp);
        reference.Apply(settings);
        std::vector<std::int16_t> want = music.samples;
        reference.Process(reinterpret_cast<std::uint8_t *>(want.data()),
                          static_cast<int>(music.Frames()), 16, c.channels, c.rate);
        EXPECT_NE(want, music.samples) << "the setting changes nothing: a useless case";
        const std::vector<std::int16_t> got = TrimSilence(*heard, c.channels);
        const std::vector<std::int16_t> expected = TrimSilence(want, c.channels);
        ASSERT_EQ(got.size(), expected.size()) << "captured " << heard->size() << " samples";
        EXPECT_LE(WorstDifference(got, expected), 1);
    }
}

TEST_F(AudioChain, FlatEqualizerOnIsBitExactAndThePlaybackGainHalves) {
    const Pcm music = MakeMusic(44100, 2, 1000, 7);
    const std::wstring file = Folder().Path(L"music.wav");
    ASSERT_TRUE(WriteFileBytes(file, music.Wave()));
    // Every band and the preamp in the middle: the equalizer is on, yet nothing is touched.
    ASSERT_TRUE(WriteIni(
                                  EqIni({31, 31, 31, 31, 31, 31, 31, 31, 31, 31}, 31, true)));
    const auto flat = PlayToDevice(file, music.samples.size() * 2);
    ASSERT_TRUE(flat.has_value());
    EXPECT_TRUE(TrimSilence(*flat, 2) == TrimSilence(music.samples, 2))
        << "the flat equalizer changed the samples";

    // ReplayGain on: a file whose module applies no gain of its own gets the non-tagged gain
    // from the host, through the float conversions: -6.02 dB is half the amplitude.
    DeleteFileW(capture_.c_str());
    ASSERT_TRUE(WriteIni(
                                  "use_eq=0\r\nreplaygain=1\r\nreplaygain_non_rg_gain=-6020\r\n"));
    const auto gained = PlayToDevice(file, music.samples.size());
    ASSERT_TRUE(gained.has_value());
    const auto factor = static_cast<float>(std::pow(10.0, double(-6.02f) * 0.05));
    std::vector<std::int16_t> want;
    for (std::int16_t s : music.samples) {
        const float x = float(s) / 32768.0f * factor;
        want.push_back(static_cast<std::int16_t>(
            std::clamp(std::nearbyint(x * 32767.0f - 0.5f), -32768.0f, 32767.0f)));
    }
    const std::vector<std::int16_t> got = TrimSilence(*gained, 2);
    const std::vector<std::int16_t> expected = TrimSilence(want, 2);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_LE(WorstDifference(got, expected), 1);
    // And the same within 1 LSB of the plain halves.
    std::vector<std::int16_t> halves;
    for (std::int16_t s : TrimSilence(music.samples, 2))
        halves.push_back(static_cast<std::int16_t>(std::lround(s * 0.5)));
    EXPECT_LE(WorstDifference(got, halves), 1);
}

// ---- the DSP plug-in ---------------------------------------------------------------------------

TEST_F(AudioChain, DspTestPluginSeesEveryBlockAndItsCountReachesTheDevice) {
    CopyTestPlugin(L"dsp_test.dll");
    const Pcm music = MakeMusic(44100, 2, 800, 3);
    const std::wstring file = Folder().Path(L"music.wav");
    ASSERT_TRUE(WriteFileBytes(file, music.Wave()));
    const std::size_t blocks = (music.Frames() + 575) / 576;

    // Module 1 inverts: every block went through it, and what it made is what was heard.
    ASSERT_TRUE(WriteIni(
                                  "use_eq=0\r\ndspplugin_name=dsp_test.dll\r\ndspplugin_num=1\r\n"));
    const auto inverted = PlayToDevice(file, music.samples.size() * 2);
    ASSERT_TRUE(inverted.has_value());
    std::vector<std::int16_t> want;
    for (std::int16_t s : music.samples)
        want.push_back(static_cast<std::int16_t>(s == -32768 ? 32767 : -s));
    EXPECT_TRUE(TrimSilence(*inverted, 2) == TrimSilence(want, 2));
    std::vector<std::string> calls = Calls(Log(), "dsp_test.dll");
    std::size_t processed = 0, frames = 0;
    for (const std::string &call : calls)
        if (call.starts_with("modifySamples 1 ")) {
            ++processed;
            frames += static_cast<std::size_t>(Field(call, "count"));
            EXPECT_EQ(Field(call, "bits"), 16);
            EXPECT_EQ(Field(call, "channels"), 2);
            EXPECT_EQ(Field(call, "rate"), 44100);
        }
    EXPECT_EQ(processed, blocks);
    EXPECT_EQ(frames, music.Frames());
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.front().starts_with("velmorDSPGetHeader2"));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "quit 1"), calls.end()) << "no quit at close";

    // Module 0 with 100 frames fewer per block: the device hears each block cut short.
    DeleteFileW(capture_.c_str());
    DeleteFileW(Log().c_str());
    ASSERT_TRUE(Control("dsp_test.dll:count_delta=-100\n"));
    ASSERT_TRUE(WriteIni(
                                  "use_eq=0\r\ndspplugin_name=dsp_test.dll\r\ndspplugin_num=0\r\n"));
    std::vector<std::int16_t> shortened;
    std::size_t at = 0;
    while (at < music.Frames()) {
        const std::size_t count = std::min<std::size_t>(576, music.Frames() - at);
        const std::size_t kept = count > 100 ? count - 100 : 0;
        shortened.insert(shortened.end(), music.samples.begin() + at * 2,
                         music.samples.begin() + (at + kept) * 2);
        at += count;
    }
    const auto cut = PlayToDevice(file, shortened.size() * 2);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(TrimSilence(*cut, 2) == TrimSilence(shortened, 2))
        << "heard " << TrimSilence(*cut, 2).size() << " samples, want " << shortened.size();

    // A module that faults in modifySamples is dropped: the box, the block and all after it
    // pass untouched, and the player plays on.
    DeleteFileW(capture_.c_str());
    DeleteFileW(Log().c_str());
    ASSERT_TRUE(Control("dsp_test.dll:modifySamples=fault\n"));
    const auto faulted = PlayToDevice(file, music.samples.size() * 2);
    ASSERT_TRUE(faulted.has_value());
    EXPECT_TRUE(TrimSilence(*faulted, 2) == TrimSilence(music.samples, 2));
    calls = Calls(Log(), "dsp_test.dll");
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string &c) { return c.starts_with("modifySamples 0 "); }),
              1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "quit 0"), 0) << "a faulted module was quit";
    const std::vector<std::string> boxes = Folder().DialogLines();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("error\t")) << boxes[0];
    EXPECT_NE(boxes[0].find("Plug-In"), std::string::npos) << boxes[0];
}

// ---- vis data ----------------------------------------------------------------------------------

TEST_F(AudioChain, VisFramesFollowTheAudioHeard) {
    CopyTestPlugin(L"vis_test.dll");
    constexpr int kChangeMs = 3000;
    const Pcm tones = MakeTwoTones(440, 3000, kChangeMs, 6000);
    const std::wstring file = Folder().Path(L"tones.wav");
    ASSERT_TRUE(WriteFileBytes(file, tones.Wave()));
    ASSERT_TRUE(Control("vis_test.dll:log_time=1\nvis_test.dll:delay=5\n"));
    ASSERT_TRUE(WriteIni(
                                  "use_eq=0\r\nvisplugin_name=vis_test.dll\r\nvisplugin_autoexec=1\r\n"));
    ASSERT_TRUE(PlayToDevice(file, tones.samples.size() * 2).has_value());

    // Each render's loudest spectrum bin (of 256 over 0..22050 Hz) and the playing position
    // just after it was drawn.
    std::map<long, long> peak, time;
    for (const std::string &call : Calls(Log(), "vis_test.dll")) {
        std::istringstream in(call);
        std::string word;
        long n = 0;
        in >> word >> n;
        if (word == "render")
            peak[n] = Field(call, "peak0");
        else if (word == "time")
            in >> time[n];
    }
    const long lowBin = std::lround(440.0 * 512 / 44100), highBin = std::lround(3000.0 * 512 / 44100);
    int before = 0, after = 0;
    // A frame is 13 ms of sound, looked up after the previous render returned and before this
    // render's position was asked: only the span between those two positions says what it holds.
    // On a loaded machine that span can be long, so only frames whose whole span lies on one side
    // of the change are judged.
    std::optional<long> previous;
    for (const auto &[n, t] : time) {
        const std::optional<long> since = std::exchange(previous, t);
        // A position below the previous one is the end of playback (-1), not a span.
        if (!since || !peak.count(n) || t < *since)
            continue;
        if (*since > 200 && t < kChangeMs - 100) {
            ++before;
            EXPECT_NEAR(peak[n], lowBin, 1) << "render " << n << " at " << *since << "-" << t << " ms";
        } else if (*since > kChangeMs + 100 && t < 5800) {
            ++after;
            EXPECT_NEAR(peak[n], highBin, 1) << "render " << n << " at " << *since << "-" << t << " ms";
        }
    }
    EXPECT_GE(before, 5) << "too few frames before the change";
    EXPECT_GE(after, 5) << "too few frames after the change";
}

TEST_F(AudioChain, VisPluginRunsAtItsPriorityWithTheStreamsFormatAndAFaultEndsIt) {
    CopyTestPlugin(L"vis_test.dll");
    // Long enough that the module renders while it plays, however busy the machine: the run
    // ends as soon as the fault has been reported.
    Pcm mono = MakeMusic(22050, 1, 60000, 9);
    const std::wstring file = Folder().Path(L"music.wav");
    ASSERT_TRUE(WriteFileBytes(file, mono.Wave()));
    ASSERT_TRUE(Control("vis_test.dll:render=fault\n"));
    // Priority 4 is the highest; the mono 22.05 kHz stream's format reaches the module.
    ASSERT_TRUE(WriteIni("use_eq=0\r\nvisplugin_name=vis_test.dll\r\nvisplugin_autoexec=1\r\n"
                         "visplugin_priority=4\r\n"));
    Process player;
    HWND w = StartPlayer(player, L"\"" + file + L"\"", Options());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !Folder().DialogLines().empty(); }, 30000))
        << "no fault was reported";
    EXPECT_EQ(SendCode(w, kStatusCode).value, kPlaying) << "the fault stopped the playback";
    ASSERT_TRUE(SendCommand(w, kStop).answered);
    EXPECT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == kStopped; }, 10000));
    EXPECT_TRUE(PostClose(w));
    EXPECT_TRUE(player.WaitExit(kExitTimeoutMs).has_value());
    const std::vector<std::string> calls = Calls(Log(), "vis_test.dll");
    const auto init = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string &c) { return c.starts_with("init "); });
    ASSERT_NE(init, calls.end());
    EXPECT_EQ(Field(*init, "rate"), 22050) << *init;
    EXPECT_EQ(Field(*init, "channels"), 1) << *init;
    EXPECT_EQ(Field(*init, "priority"), THREAD_PRIORITY_HIGHEST) << *init;
    // The fault in the first render is caught and reported; the module is quit and never
    // rendered again, while the file plays on.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string &c) {
                                return c.starts_with("render ") && std::isdigit(
                                    static_cast<unsigned char>(c[7]));
                            }),
              1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "quit renders=1"), calls.end());
    const std::vector<std::string> boxes = Folder().DialogLines();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("warning\t")) << boxes[0];
    EXPECT_TRUE(boxes[0].ends_with(" (2)")) << boxes[0];
}

TEST_F(AudioChain, VisExportsGiveTheSpectrumAndLevelsOfThePlayingAudio) {
    CopyTestPlugin(L"gen_test.dll");
    const Pcm tone = MakeTwoTones(1000, 1000, 0, 30000);
    const std::wstring file = Folder().Path(L"tone.wav");
    ASSERT_TRUE(WriteFileBytes(file, tone.Wave()));
    ASSERT_TRUE(WriteIni("use_eq=0\r\nsa=1\r\n"));
    Process player;
    HWND w = StartPlayer(player, L"\"" + file + L"\"", Options());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == kPlaying; }, 10000));
    const auto probe = [&](const char *argument) {
        EXPECT_TRUE(Control(std::string("gen_test.dll:probe=visexport:") + argument + "\n"));
        const Answer a = SendCode(w, kProbeCode);
        EXPECT_TRUE(a.answered);
        const std::vector<std::string> calls = Calls(Log(), "gen_test.dll");
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->starts_with("visexport "))
                return *it;
        return std::string();
    };
    // 1000 Hz is bin 11.6 of 256; the band whose edges hold it (2^x exactly, as the analyser's
    // approximation puts no band edge this close to the bin).
    int band = 0;
    while (1 + 255 / std::exp2(6.25) * (std::exp2((band + 1) / 12.0) - 1) <= 1000.0 * 512 / 44100)
        ++band;
    // The first blocks reach the vis data a moment after the start.
    std::string playing;
    EXPECT_TRUE(WaitUntil(
        [&] {
            playing = probe("0");
            return Field(playing, "max") > 0;
        },
        10000))
        << playing;
    EXPECT_NEAR(Field(playing, "peak"), band, 1) << playing;
    EXPECT_GT(Field(playing, "max"), 0) << playing;
    EXPECT_EQ(Field(playing, "scope"), 0) << "the oscilloscope half without the export mode";
    EXPECT_GT(Field(playing, "level"), 0) << playing;
    EXPECT_EQ(Field(playing, "others"), 0) << playing;
    // The export mode: the frames stored from now on carry the oscilloscope too.
    EXPECT_TRUE(WaitUntil([&] { return Field(probe("1"), "scope") > 0; }, 10000));
    ASSERT_TRUE(SendCommand(w, kStop).answered);
    ASSERT_TRUE(WaitUntil([&] { return SendCode(w, kStatusCode).value == kStopped; }, 10000));
    const std::string stopped = probe("0");
    EXPECT_NE(stopped.find("peak=0 max=0 scope=0 level=-1,-1"), std::string::npos) << stopped;
    EXPECT_TRUE(PostClose(w));
    EXPECT_TRUE(player.WaitExit(kExitTimeoutMs).has_value());
}

} // namespace
} // namespace velmor::systest
