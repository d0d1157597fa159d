// Extended information and decoding over a real input module: in_wave.dll loaded by the input
// host, a WAVE file written here, its samples read back through the "File Decode API". Then the
// player's own wiring (plug-in host, services, playback control) over in_wave and the scriptable
// in_test.dll, which has no extended-read exports and so is decoded by playing it.
#include "core/win32/App.h"
#include "core/win32/AppParts.h"
#include "host/win32/InputPlugins.h"
#include "platform/win32/FileSystemWin32.h"
#include "platform/win32/ProfileFileWin32.h"
#include "services/FileDecodeApi.h"
#include "host/win32/ExtendedInfoHost.h"
#include "host/win32/ExtendedInfoPlayback.h"
#include "velmor/ServiceCodes.h"
#include "velmor/ServiceGuids.h"

#include "../../plugins/common/PluginLog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace velmor {
namespace {

constexpr int kRate = 8000;
constexpr int kFrames = 12000; // 1.5 s

std::wstring Backslashed(std::wstring path) {
    for (wchar_t &c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

void Put16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t> &out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// 16-bit stereo; both channels hold (frame % 200 - 100) * 256, so 8-bit mono is exact.
std::vector<uint8_t> Samples() {
    std::vector<uint8_t> data;
    for (int i = 0; i < kFrames; ++i) {
        const auto v = static_cast<uint16_t>(static_cast<int16_t>((i % 200 - 100) * 256));
        Put16(data, v);
        Put16(data, v);
    }
    return data;
}

std::vector<uint8_t> WaveFile(const std::vector<uint8_t> &data) {
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    Put32(file, static_cast<uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt "))
        file.push_back(static_cast<uint8_t>(c));
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, 2);
    Put32(file, kRate);
    Put32(file, kRate * 4);
    Put16(file, 4);
    Put16(file, 16);
    for (char c : std::string("data"))
        file.push_back(static_cast<uint8_t>(c));
    Put32(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

void WriteFileBytes(const std::wstring &path, const void *bytes, std::size_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
}

std::vector<uint8_t> ReadAll(Dispatchable *decoder, int32_t chunk) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(static_cast<std::size_t>(chunk));
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t error = 0;
        const int32_t got =
            DispatchValue<int32_t>(decoder, VELMOR_DECODER_READ_CHECKED, -1,
                                   static_cast<void *>(buffer.data()), chunk, &error);
        EXPECT_EQ(error, 0);
        if (got <= 0)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    }
    return all;
}

// The input host never frees its libraries, so one folder and one host serve the whole suite.
class ExtendedInfoHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // A folder per run of the suite: a repeated run cannot copy over the loaded library.
        static int serial = 0;
        dir_ = std::wstring(temp) + L"velmor_decode_" + std::to_wstring(GetCurrentProcessId()) +
               L"_" + std::to_wstring(++serial);
        CreateDirectoryW(dir_.c_str(), nullptr);
        const std::wstring plugin = Backslashed(L"Z:" VELMOR_DIST_PLUGIN_DIR_W L"/in_wave.dll");
        copied_ = CopyFileW(plugin.c_str(), (dir_ + L"\\in_wave.dll").c_str(), FALSE) != 0;
        data_ = Samples();
        const std::vector<uint8_t> file = WaveFile(data_);
        wave_ = dir_ + L"\\тон.wav";
        WriteFileBytes(wave_, file.data(), file.size());
        WriteFileBytes(dir_ + L"\\broken.wav", "RIFF....WAVEjunk", 16);
        inputs_ = new InputPluginHost(nullptr);
        inputs_->LoadFrom(std::u16string(dir_.begin(), dir_.end()), nullptr);
        info_ = new ExtendedInfoHost(*inputs_);
    }
    static void TearDownTestSuite() {
        delete info_;
        // The host's records stay with their library, which stays loaded: the host is left too.
        for (const wchar_t *name : {L"\\тон.wav", L"\\broken.wav"})
            DeleteFileW((dir_ + name).c_str());
    }
    void SetUp() override {
        ASSERT_TRUE(copied_) << "in_wave.dll was not built";
        ASSERT_EQ(inputs_->Modules().size(), 1u);
        api_.SetSource(&info_->Decoders());
    }

    Dispatchable *Open(int32_t code, const std::wstring &path, VelmorDecodeRequest &request) {
        Dispatchable *decoder = nullptr;
        const char16_t *p = reinterpret_cast<const char16_t *>(path.c_str());
        EXPECT_TRUE(DispatchInto(&api_, code, &decoder, p, &request));
        return decoder;
    }
    void Close(Dispatchable *decoder) {
        EXPECT_EQ(DispatchValue<int32_t>(&api_, VELMOR_DECODE_CLOSE, 0, decoder), 1);
    }

    static inline std::wstring dir_;
    static inline std::wstring wave_;
    static inline std::vector<uint8_t> data_;
    static inline bool copied_ = false;
    static inline InputPluginHost *inputs_ = nullptr;
    static inline ExtendedInfoHost *info_ = nullptr;
    FileDecodeApi api_;
};

TEST_F(ExtendedInfoHostTest, DecodedSamplesEqualTheFileAndSeekingMoves) {
    VelmorDecodeRequest request{};
    Dispatchable *decoder = Open(VELMOR_DECODE_OPEN_NO_PLAYBACK, wave_, request);
    ASSERT_NE(decoder, nullptr) << "result " << request.result;
    EXPECT_EQ(request.length, static_cast<int32_t>(data_.size()));
    EXPECT_EQ(ReadAll(decoder, 1000), data_); // 1000 is no multiple of the frame: whole frames

    EXPECT_EQ(DispatchValue<int32_t>(decoder, VELMOR_DECODER_CAN_SEEK, 0), 1);
    EXPECT_NE(DispatchValue<int32_t>(decoder, VELMOR_DECODER_SEEK, 0, int32_t{1000}), 0);
    const std::vector<uint8_t> rest = ReadAll(decoder, 4096);
    EXPECT_EQ(rest, std::vector<uint8_t>(data_.begin() + kRate * 4, data_.end()));
    Close(decoder);
}

TEST_F(ExtendedInfoHostTest, ConvertsToTheRequestedFormat) {
    // 8 bits from 16: each byte is the high byte + 128, exactly.
    VelmorDecodeRequest eight{8, 0, 0, 0, 0, 0, 0};
    Dispatchable *decoder = Open(VELMOR_DECODE_OPEN, wave_, eight);
    ASSERT_NE(decoder, nullptr) << "result " << eight.result;
    EXPECT_EQ(eight.length, kFrames * 2);
    std::vector<uint8_t> got = ReadAll(decoder, 777);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kFrames * 2));
    for (int i = 0; i < kFrames * 2; ++i)
        ASSERT_EQ(got[i], static_cast<uint8_t>(i / 2 % 200 - 100 + 128)) << "sample " << i;
    Close(decoder);

    // Fewer channels and a lower rate: the reported length is the delivered one, and the
    // samples keep the ramp's order (the converter's mixing law is its own).
    struct Case {
        int32_t bits, channels, rate;
        int32_t frameBytes;
    };
    constexpr Case kCases[] = {{16, 1, 0, 2}, {8, 1, 0, 1}, {16, 2, kRate / 2, 4}};
    for (const Case &c : kCases) {
        VelmorDecodeRequest request{c.bits, c.channels, c.rate, 0, 0, 0, 0};
        decoder = Open(VELMOR_DECODE_OPEN, wave_, request);
        ASSERT_NE(decoder, nullptr) << "result " << request.result;
        const int32_t frames = c.rate ? kFrames / 2 : kFrames;
        EXPECT_EQ(request.length, frames * c.frameBytes);
        got = ReadAll(decoder, 1000);
        EXPECT_NEAR(static_cast<double>(got.size()), frames * c.frameBytes, 64 * c.frameBytes);
        if (c.rate == 0) {
            for (int i = 1; i < frames; ++i) {
                if (i % 200 == 0)
                    continue;
                const int before = c.bits == 8
                                       ? got[i - 1]
                                       : static_cast<int16_t>(got[2 * i - 2] | got[2 * i - 1] << 8);
                const int now =
                    c.bits == 8 ? got[i] : static_cast<int16_t>(got[2 * i] | got[2 * i + 1] << 8);
                ASSERT_LE(before, now) << "frame " << i;
            }
        }
        Close(decoder);
    }

    // Float straight from the module's float reader: no converter, full scale 1.0.
    VelmorDecodeRequest asFloat{0, 0, 0, 0, VELMOR_DECODE_FLOAT, 0, 0};
    decoder = Open(VELMOR_DECODE_OPEN, wave_, asFloat);
    ASSERT_NE(decoder, nullptr) << "result " << asFloat.result;
    EXPECT_EQ(asFloat.length, kFrames * 8);
    got = ReadAll(decoder, 4096);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kFrames * 8));
    for (int i = 0; i < kFrames * 2; i += 333) {
        float v = 0;
        std::memcpy(&v, got.data() + 4 * i, sizeof v);
        ASSERT_FLOAT_EQ(v, (i / 2 % 200 - 100) * 256 / 32768.0f) << "sample " << i;
    }
    Close(decoder);

    // Two channels asked of a stream that has two, with the no-upmix flag: no converter needed,
    // and the samples are the file's.
    VelmorDecodeRequest same{16, 2, kRate, 0, VELMOR_DECODE_NO_UPMIX, 0, 0};
    decoder = Open(VELMOR_DECODE_OPEN, wave_, same);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(ReadAll(decoder, 4096), data_);
    Close(decoder);
}

TEST_F(ExtendedInfoHostTest, DecodingByPlayingDeliversTheFileAndRestoresTheModule) {
    InputModule &module = *inputs_->Modules().front();
    OutputModule *const boundBefore = module.output;
    const VelmorWindow windowBefore = module.mainWindow;
    VelmorDecodeRequest request{};
    PcmFormat delivered;
    int32_t length = 0;
    auto reader =
        OpenByPlaying(*inputs_, nullptr, module, std::u16string(wave_.begin(), wave_.end()),
                      request, &delivered, &length);
    ASSERT_NE(reader, nullptr) << "result " << request.result;
    EXPECT_EQ(delivered, (PcmFormat{16, 2, kRate, false}));
    EXPECT_EQ(length, static_cast<int32_t>(data_.size()));
    EXPECT_EQ(module.output->identity.number, kDecodeSinkIdentity);

    // The sink is one: a second decode by playing waits its turn.
    VelmorDecodeRequest second{};
    EXPECT_EQ(OpenByPlaying(*inputs_, nullptr, module, u"other.wav", second, &delivered, &length),
              nullptr);
    EXPECT_EQ(second.result, VELMOR_DECODE_OPEN_FAILED);

    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(1000); // smaller than the module's blocks: the rest is carried
    for (int guard = 0; guard < 100000; ++guard) {
        bool error = false;
        const int32_t got = reader->Read(buffer.data(), 1000, &error);
        ASSERT_FALSE(error);
        if (got == 0)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    }
    EXPECT_EQ(all, data_);
    reader.reset();
    EXPECT_EQ(module.output, boundBefore);
    EXPECT_EQ(module.mainWindow, windowBefore);

    // A module that writes no output of its own cannot be decoded this way.
    const int32_t flags = module.flags;
    module.flags &= ~VELMOR_INPUT_USES_OUTPUT;
    EXPECT_EQ(OpenByPlaying(*inputs_, nullptr, module, u"x.wav", second, &delivered, &length),
              nullptr);
    EXPECT_EQ(second.result, VELMOR_DECODE_NOT_PLAYABLE);
    module.flags = flags;
}

TEST_F(ExtendedInfoHostTest, FailuresNameTheirCause) {
    struct Case {
        std::wstring path;
        int32_t result;
    };
    const Case kCases[] = {
        {dir_ + L"\\broken.wav", VELMOR_DECODE_OPEN_FAILED},
        {dir_ + L"\\missing.wav", VELMOR_DECODE_OPEN_FAILED},
        {dir_ + L"\\notes.xyz", VELMOR_DECODE_NO_MODULE},
    };
    for (const Case &c : kCases) {
        VelmorDecodeRequest request{};
        EXPECT_EQ(Open(VELMOR_DECODE_OPEN_NO_PLAYBACK, c.path, request), nullptr);
        EXPECT_EQ(request.result, c.result);
    }
}

TEST_F(ExtendedInfoHostTest, InformationInBothForms) {
    const std::u16string path(wave_.begin(), wave_.end());
    char16_t wide[64] = {};
    EXPECT_NE(info_->GetExtendedFileInfo(path, u"length", wide, 64), 0);
    EXPECT_EQ(std::u16string(wide), u"1500");
    // The ANSI form reaches the same module; its path is the code page's (the name is Cyrillic).
    char ansi[64] = {};
    std::string ansiPath(MAX_PATH * 2, '\0');
    ansiPath.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_ACP, 0, wave_.c_str(), -1, ansiPath.data(),
                            static_cast<int>(ansiPath.size()), nullptr, nullptr) -
        1));
    EXPECT_NE(info_->GetExtendedFileInfoAnsi(ansiPath, "length", ansi, 64), 0);
    EXPECT_STREQ(ansi, "1500");
    EXPECT_EQ(info_->GetExtendedFileInfo(path, u"no such field", wide, 64), 0);
    EXPECT_EQ(wide[0], u'\0');
    // in_wave offers no setter: nothing is staged, nothing written.
    EXPECT_EQ(info_->SetExtendedFileInfo(path, u"title", u"x"), 0);
    EXPECT_EQ(info_->WriteExtendedFileInfo(), 0);
}

// ---- the running wiring ----

std::string Ansi(const std::wstring &text) {
    std::string out(text.size() * 2 + 1, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return out;
}

std::string ReadText(const std::wstring &path) {
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        text.append(chunk, got);
    CloseHandle(file);
    return text;
}

class NoDialogs final : public Dialogs {
public:
    BoxAnswer Show(std::uintptr_t, const std::u16string &, const std::u16string &,
                   BoxKind) override {
        return BoxAnswer::Ok;
    }
};

// The player's objects as start-up makes them, over a plug-in folder of in_test.dll,
// out_test.dll and in_wave.dll; the test plug-ins log to and read their controls from files of
// the test's own folder. Each test has a folder and libraries of its own.
class ExtendedInfoWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir_ = std::wstring(temp) + L"velmor_wiring_" + std::to_wstring(GetCurrentProcessId()) +
               L"_" + std::to_wstring(++serial);
        const std::wstring plugins = dir_ + L"\\Plugins";
        CreateDirectoryW(dir_.c_str(), nullptr);
        CreateDirectoryW(plugins.c_str(), nullptr);
        const std::wstring testPlugins = Backslashed(L"Z:" VELMOR_TEST_PLUGIN_DIR_W L"/");
        const std::wstring shipped = Backslashed(L"Z:" VELMOR_DIST_PLUGIN_DIR_W L"/");
        for (const auto &[from, name] :
             {std::pair{testPlugins, L"in_test.dll"}, std::pair{testPlugins, L"out_test.dll"},
              std::pair{shipped, L"in_wave.dll"}})
            ASSERT_TRUE(CopyFileW((from + name).c_str(), (plugins + L"\\" + name).c_str(), FALSE))
                << "missing " << Ansi(name);
        playing_ = dir_ + L"\\playing.tst";
        other_ = dir_ + L"\\other.tst";
        wave_ = dir_ + L"\\tone.wav";
        for (const std::wstring &path : {playing_, other_})
            WriteFileBytes(path, "x", 1);
        const std::vector<uint8_t> file = WaveFile(Samples());
        WriteFileBytes(wave_, file.data(), file.size());
        log_ = dir_ + L"\\plugins.log";
        control_ = dir_ + L"\\plugins.ctl";
        SetControl("");
        SetEnvironmentVariableW(L"VELMOR_TEST_PLUGIN_LOG", log_.c_str());
        SetEnvironmentVariableW(L"VELMOR_TEST_PLUGIN_CTL", control_.c_str());

        app_.dialogs = std::make_unique<NoDialogs>();
        app_.ini = MakeProfileFileWin32(Ansi(dir_ + L"\\velmor.ini"));
        app_.config = std::make_unique<ConfigStore>(*app_.ini, app_.configHooks);
        app_.config->SetStr(Key::outname, "out_test.dll");
        app_.paths.pluginDir = Ansi(plugins);
        app_.fs = MakeFileSystemWin32();
        InstallHostParts(app_);
        app_.parts.services->Create();
        app_.parts.plugins->LoadInputPlugins();
        app_.parts.plugins->LoadOutputPlugins();
        app_.player = std::make_unique<AppPlayer>(app_);
        app_.player->StartPlaybackControl();
        ASSERT_NE(Controller(), nullptr);
        test_ = Hosts().Inputs()->FindInputModule(U16(other_));
        ASSERT_NE(test_, nullptr);
        ASSERT_STREQ(test_->description, "Velmor test input");
    }
    void TearDown() override {
        if (app_.player)
            app_.player->StopPlaybackControl();
        app_.player.reset();
        if (app_.plugins) {
            app_.parts.plugins->UnloadInputPlugins();
            app_.parts.plugins->QuitPlaybackPlugins();
            app_.parts.services->Destroy();
        }
        SetEnvironmentVariableW(L"VELMOR_TEST_PLUGIN_LOG", nullptr);
        SetEnvironmentVariableW(L"VELMOR_TEST_PLUGIN_CTL", nullptr);
        for (const std::wstring &path : {playing_, other_, wave_, log_, control_})
            DeleteFileW(path.c_str());
        // Libraries still loaded (the output plug-ins are never freed) stay with their folder.
        for (const wchar_t *name : {L"in_test.dll", L"out_test.dll", L"in_wave.dll"})
            DeleteFileW((dir_ + L"\\Plugins\\" + name).c_str());
        DeleteFileW((dir_ + L"\\velmor.ini").c_str());
        RemoveDirectoryW((dir_ + L"\\Plugins").c_str());
        RemoveDirectoryW(dir_.c_str());
    }

    PluginHost &Hosts() { return app_.plugins->Host(); }
    PlaybackController *Controller() { return app_.player->Get().Controller(); }
    int PlaybackStatus() { return static_cast<int>(app_.player->Get().Status()); }
    static std::u16string U16(const std::wstring &path) { return {path.begin(), path.end()}; }

    void SetControl(const std::string &lines) {
        WriteFileBytes(control_, lines.data(), lines.size());
    }
    // What in_test.dll was asked, in order.
    std::vector<std::string> TestCalls() {
        std::vector<std::string> calls;
        for (const testing::PluginLogLine &line : testing::ParsePluginLog(ReadText(log_)))
            if (line.module == "in_test.dll")
                calls.push_back(line.call);
        return calls;
    }
    // The calls from index `from` on that begin with prefix.
    std::vector<std::string> CallsSince(std::size_t from, const std::string &prefix) {
        std::vector<std::string> found;
        const std::vector<std::string> calls = TestCalls();
        for (std::size_t i = from; i < calls.size(); ++i)
            if (calls[i].compare(0, prefix.size(), prefix) == 0)
                found.push_back(calls[i]);
        return found;
    }

    // The decode service as a plug-in finds it: by its GUID in the registry.
    Dispatchable *DecodeService() {
        Dispatchable *factory = nullptr;
        EXPECT_TRUE(DispatchInto(&app_.services->Services().Registry(), VELMOR_SM_BY_GUID, &factory,
                                 VELMOR_GUID_FILE_DECODE_API));
        Dispatchable *service = nullptr;
        EXPECT_TRUE(DispatchInto(factory, VELMOR_FACTORY_GET_INTERFACE, &service, int32_t{1}));
        return service;
    }
    Dispatchable *Open(int32_t code, const std::wstring &path, VelmorDecodeRequest &request) {
        Dispatchable *decoder = nullptr;
        const char16_t *p = reinterpret_cast<const char16_t *>(path.c_str());
        EXPECT_TRUE(DispatchInto(DecodeService(), code, &decoder, p, &request));
        return decoder;
    }

    struct Settings {
        int32_t bits, surround, mono, replaygain;
        friend bool operator==(const Settings &, const Settings &) = default;
    };
    Settings Current() const {
        const ConfigStore &c = *app_.config;
        return {c.Int(Key::audio_bits), c.Int(Key::audio_surround), c.Int(Key::audio_mono),
                c.Int(Key::replaygain)};
    }

    std::wstring dir_, playing_, other_, wave_, log_, control_;
    App app_;
    InputModule *test_ = nullptr;
};

// While in_test plays, decoding any file of it by playing would take the module away from the
// user's playback: code 10 refuses at once, code 11 never tries, and the module is not touched.
TEST_F(ExtendedInfoWiringTest, DecodingByPlayingIsRefusedForTheModuleNowPlaying) {
    app_.config->SetInt(Key::replaygain, 1);
    const Settings before = Current();
    Controller()->StartPlayback(U16(playing_));
    ASSERT_EQ(PlaybackStatus(), static_cast<int>(PlayStatus::Playing));
    OutputModule *const bound = test_->output;
    ASSERT_NE(bound, nullptr);
    ASSERT_STREQ(bound->identity.fileName, "out_test.dll");
    const VelmorWindow window = test_->mainWindow;
    const std::size_t mark = TestCalls().size();

    struct Case {
        int32_t code;
        const std::wstring *path;
        int32_t result;
    };
    const Case kCases[] = {
        {VELMOR_DECODE_OPEN, &other_, VELMOR_DECODE_OPEN_FAILED},
        {VELMOR_DECODE_OPEN, &playing_, VELMOR_DECODE_OPEN_FAILED},
        {VELMOR_DECODE_OPEN_NO_PLAYBACK, &other_, VELMOR_DECODE_NO_MODULE},
    };
    for (const Case &c : kCases) {
        VelmorDecodeRequest request{};
        EXPECT_EQ(Open(c.code, *c.path, request), nullptr) << "code " << c.code;
        EXPECT_EQ(request.result, c.result) << "code " << c.code;
    }

    // Playback goes on: nothing was played, stopped or re-bound.
    EXPECT_EQ(CallsSince(mark, "play"), std::vector<std::string>{});
    EXPECT_EQ(CallsSince(mark, "stop"), std::vector<std::string>{});
    EXPECT_EQ(PlaybackStatus(), static_cast<int>(PlayStatus::Playing));
    EXPECT_EQ(test_->output, bound);
    EXPECT_EQ(test_->mainWindow, window);
    EXPECT_EQ(Current(), before);
}

// The decode service reaches the fall-back for in_test once nothing plays, but never while
// another decode by playing holds the one sink.
TEST_F(ExtendedInfoWiringTest, DecodingByPlayingRunsOneAtATime) {
    InputModule *wave = Hosts().Inputs()->FindInputModule(U16(wave_));
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(wave, test_);
    VelmorDecodeRequest holding{};
    PcmFormat delivered;
    int32_t length = 0;
    auto held = OpenByPlaying(*Hosts().Inputs(), app_.config.get(), *wave, U16(wave_), holding,
                              &delivered, &length);
    ASSERT_NE(held, nullptr) << "result " << holding.result;

    OutputModule *const unbound = test_->output;
    std::size_t mark = TestCalls().size();
    VelmorDecodeRequest second{};
    EXPECT_EQ(Open(VELMOR_DECODE_OPEN, other_, second), nullptr);
    EXPECT_EQ(second.result, VELMOR_DECODE_OPEN_FAILED);
    EXPECT_EQ(CallsSince(mark, "play"), std::vector<std::string>{});
    EXPECT_EQ(test_->output, unbound);
    held.reset();

    // The sink is free again: in_test is played into it. It never opens an output, so the wait
    // for the sink runs out; the module is stopped and everything it was given is restored.
    app_.config->SetInt(Key::audio_mono, 1);
    const Settings before = Current();
    mark = TestCalls().size();
    VelmorDecodeRequest third{16, 2, 44100, 0, 0, 0, 0};
    EXPECT_EQ(Open(VELMOR_DECODE_OPEN, other_, third), nullptr);
    EXPECT_EQ(third.result, VELMOR_DECODE_OPEN_FAILED);
    EXPECT_EQ(CallsSince(mark, "play"), std::vector<std::string>{"play " + Ansi(other_)});
    EXPECT_EQ(CallsSince(mark, "stop"), std::vector<std::string>{"stop"});
    EXPECT_EQ(test_->output, unbound);
    EXPECT_EQ(Current(), before);
}

// PluginHost::UnloadInputPlugins makes the information caches forget the modules. in_test
// is playing, so its library stays loaded and its exports stay reachable: a cache still naming
// it would answer for its extension after it was told to quit.
TEST_F(ExtendedInfoWiringTest, UnloadingTheInputPluginsEmptiesTheInformationCaches) {
    SetControl("in_test.dll:typeW=7\n");
    ExtendedInfoHost *info = Hosts().ExtendedInfo();
    ASSERT_NE(info, nullptr);
    char16_t value[16] = {};
    ASSERT_EQ(info->GetExtendedFileInfo(U16(other_), u"type", value, 16), 1);
    EXPECT_EQ(std::u16string(value), u"7");
    Controller()->StartPlayback(U16(playing_));
    ASSERT_EQ(PlaybackStatus(), static_cast<int>(PlayStatus::Playing));

    const std::wstring testLibrary = dir_ + L"\\Plugins\\in_test.dll";
    const std::wstring waveLibrary = dir_ + L"\\Plugins\\in_wave.dll";
    Hosts().UnloadInputPlugins();
    const std::size_t mark = TestCalls().size();
    ASSERT_FALSE(CallsSince(0, "quit").empty());
    EXPECT_NE(GetModuleHandleW(testLibrary.c_str()), nullptr) << "the module now playing stays";
    EXPECT_EQ(GetModuleHandleW(waveLibrary.c_str()), nullptr) << "the others are freed";

    // Same extension as the cached entry, not the file now playing.
    value[0] = u'x';
    EXPECT_EQ(info->GetExtendedFileInfo(U16(other_), u"type", value, 16), 0);
    EXPECT_EQ(value[0], u'\0');
    EXPECT_EQ(CallsSince(mark, "extinfo"), std::vector<std::string>{});
    // The decode service is detached from the modules too.
    VelmorDecodeRequest request{};
    EXPECT_EQ(Open(VELMOR_DECODE_OPEN, other_, request), nullptr);
    EXPECT_EQ(request.result, VELMOR_DECODE_NO_MODULE);
    EXPECT_EQ(TestCalls().size(), mark);
}

} // namespace
} // namespace velmor
