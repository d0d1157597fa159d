// The output, general-purpose and component hosts inside the real player: what loads, in which
// order everything is told to quit and unloaded (read from the test plug-ins' call log), and
// that faulting plug-ins leave a player that still answers.
#include "SystemTest.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>

namespace velmor::systest {
namespace {

constexpr LPARAM kProbeCode = 0x7E57; // gen_test.dll runs its probe on this code
constexpr LPARAM kQuitQueryCode = 3010;
constexpr LPARAM kStatusCode = 104; // 1 playing, 3 paused, 0 stopped
constexpr WORD kPauseCommand = 40046;

bool WaitFor(const std::function<bool()> &done, DWORD timeoutMs = 10000) {
    return WaitUntil(done, timeoutMs);
}

// A WAVE file of 16-bit mono samples at 8000 Hz.
std::string WaveFile(std::size_t frames) {
    const auto put = [](std::string &out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    const std::uint32_t data = static_cast<std::uint32_t>(frames * 2);
    std::string file = "RIFF";
    put(file, 36 + data, 4);
    file += "WAVEfmt ";
    // fmt: size, PCM, mono, rate, bytes per second, block, bits.
    constexpr std::pair<std::uint32_t, int> kFormat[] = {{16, 4},    {1, 2}, {1, 2}, {8000, 4},
                                                         {16000, 4}, {2, 2}, {16, 2}};
    for (const auto &[v, n] : kFormat)
        put(file, v, n);
    file += "data";
    put(file, data, 4);
    for (std::size_t i = 0; i < frames; ++i)
        put(file, static_cast<std::uint32_t>(static_cast<std::int16_t>((i % 80) * 400 - 16000)), 2);
    return file;
}

using LogLine = testing::PluginLogLine;

class PluginHostTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        if (HasFatalFailure())
            return;
        // Only the plug-ins a test copies in take part.
        for (const wchar_t *dir : {L"Plugins", L"System"}) {
            RemoveTree(Folder().Path(dir));
            ASSERT_TRUE(MakeDirectories(Folder().Path(dir)));
        }
        ASSERT_TRUE(WriteControl(""));
    }

    // Copies a built test plug-in into the folder's dir under name.
    void Install(const wchar_t *source, const std::wstring &dir, const std::wstring &name) const {
        const std::wstring from = JoinPath(FromUnixPath(VELMOR_TEST_PLUGIN_DIR), source);
        ASSERT_TRUE(CopyFileW(from.c_str(), Folder().Path(dir + L"\\" + name).c_str(), FALSE))
            << "cannot copy " << ToUtf8(from);
    }
    void InstallPlugin(const wchar_t *source, const std::wstring &name) const {
        Install(source, L"Plugins", name);
    }

    // A running plug-in may hold the file open for a moment to read it: tries again meanwhile.
    [[nodiscard]] bool WriteControl(std::string_view lines) const {
        return WaitFor([&] { return WriteFileBytes(Folder().Path(L"plugins.ctl"), lines); }, 3000);
    }

    StartOptions Options(std::vector<std::pair<std::wstring, std::wstring>> extra = {}) const {
        StartOptions options;
        options.env = {{L"VELMOR_TEST_PLUGIN_LOG", Folder().Path(L"plugins.log")},
                       {L"VELMOR_TEST_PLUGIN_CTL", Folder().Path(L"plugins.ctl")}};
        for (auto &pair : extra)
            options.env.push_back(std::move(pair));
        return options;
    }

    std::vector<LogLine> Log() const { return ReadPluginLog(Folder().Path(L"plugins.log")); }

    // "module call" of every line whose call starts with prefix, in log order.
    std::vector<std::string> Calls(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const LogLine &l : Log())
            if (l.call.rfind(prefix, 0) == 0)
                out.push_back(l.module + " " + l.call);
        return out;
    }

    // Index of the first line of module whose call starts with prefix, or -1.
    int IndexOf(std::string_view module, std::string_view prefix) const {
        const std::vector<LogLine> lines = Log();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].module == module && lines[i].call.rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }

    // Closes the player and expects a clean end.
    void CloseAndWait(HWND w, Process &p) const {
        ASSERT_TRUE(PostClose(w));
        EXPECT_EQ(p.WaitExit(kExitTimeoutMs), std::optional<DWORD>(0));
    }

    std::vector<std::string> FaultBoxes() const {
        std::vector<std::string> boxes;
        for (const std::string &line : Folder().DialogLines())
            if (line.find("\tОшибка\t") != std::string::npos &&
                line.find("совершил недопустимую операцию") != std::string::npos)
                boxes.push_back(line);
        return boxes;
    }
};

// File names of pattern in dir in the order the directory listing gives them (lower case).
std::vector<std::string> Listing(const std::wstring &dir, const wchar_t *pattern) {
    std::vector<std::string> names;
    for (const FoundFile &found : ListFolder(JoinPath(dir, pattern)))
        names.push_back(LowerAscii(ToUtf8(found.name)));
    return names;
}

using OutputLoader = PluginHostTest;
using GeneralPlugins = PluginHostTest;
using Components = PluginHostTest;
using FaultGuard = PluginHostTest;

TEST_F(OutputLoader, LoadsTheFirst31InListingOrderEachNamedByItsFile) {
    for (int i = 0; i < 32; ++i)
        InstallPlugin(L"out_test.dll", L"out_copy" + std::to_wstring(i) + L".dll");
    InstallPlugin(L"out_test_badversion.dll", L"out_badversion.dll");
    InstallPlugin(L"out_test_null.dll", L"out_null.dll");
    InstallPlugin(L"out_test_noexport.dll", L"out_noexport.dll");
    std::vector<std::string> listed = Listing(Folder().Path(L"Plugins"), L"OUT_*.DLL");
    Process p;
    HWND w = StartPlayer(p, {}, Options());
    ASSERT_NE(w, nullptr);
    CloseAndWait(w, p);

    // The rejected variants take no slot; of the 32 good copies the last listed is left out.
    listed.erase(std::remove_if(listed.begin(), listed.end(),
                                [](const std::string &n) { return n.rfind("out_copy", 0) != 0; }),
                 listed.end());
    ASSERT_EQ(listed.size(), 32u);
    std::vector<std::string> expectedInits, expectedQuits;
    for (std::size_t i = 0; i < 31; ++i) {
        expectedInits.push_back(listed[i] + " init identity=" + listed[i] + " main=1 module=1");
        expectedQuits.push_back(listed[i] + " quit identity=" + listed[i]);
    }
    EXPECT_EQ(Calls("init"), expectedInits);
    EXPECT_EQ(Calls("quit"), expectedQuits);
    EXPECT_TRUE(FaultBoxes().empty());
}

// The bound output is the test plug-in: in_wave plays a file through it in the real player.
// Every call reaches it with its arguments: the configured volume and pan, the format, the
// player's pause, and writes adding up to the file's samples before isPlaying and close.
TEST_F(OutputLoader, BoundOutputSeesEveryCallOfThePlayingInput) {
    InstallPlugin(L"out_test.dll", L"out_mixer.dll");
    ASSERT_TRUE(CopyFileW(JoinPath(DistDirectory(), L"Plugins\\in_wave.dll").c_str(),
                          Folder().Path(L"Plugins\\in_wave.dll").c_str(), FALSE));
    constexpr std::size_t kFrames = 4000; // 500 ms
    const std::wstring song = Folder().Path(L"tone.wav");
    ASSERT_TRUE(WriteFileBytes(song, WaveFile(kFrames)));
    ASSERT_TRUE(
        Folder().WriteIni(std::string(kQuietIni) + "[Velmor]\r\nvolume=123\r\npan=-45\r\n"));
    // No room at first: the decoder waits, so the entry is still playing when paused.
    ASSERT_TRUE(WriteControl("out_mixer.dll:canwrite=0\n"));
    Process p;
    HWND w = StartPlayer(p, L"\"" + song + L"\"", Options());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IndexOf("out_mixer.dll", "canwrite -> 0") >= 0; }));
    EXPECT_EQ(SendCode(w, kStatusCode).value, 1);
    EXPECT_TRUE(SendCommand(w, kPauseCommand).answered);
    EXPECT_TRUE(WaitFor([&] { return IndexOf("out_mixer.dll", "pause 1") >= 0; }));
    EXPECT_EQ(SendCode(w, kStatusCode).value, 3);
    EXPECT_TRUE(SendCommand(w, kPauseCommand).answered);
    EXPECT_TRUE(WaitFor([&] { return IndexOf("out_mixer.dll", "pause 0") >= 0; }));
    ASSERT_TRUE(WriteControl(""));
    EXPECT_TRUE(WaitFor([&] { return SendCode(w, kStatusCode).value == 0; }))
        << "the entry did not end";
    CloseAndWait(w, p);

    EXPECT_NE(IndexOf("out_mixer.dll", "volume 123"), -1);
    EXPECT_NE(IndexOf("out_mixer.dll", "pan -45"), -1);
    const int open = IndexOf("out_mixer.dll", "open 8000 1 16");
    const int firstWrite = IndexOf("out_mixer.dll", "write ");
    const int isPlaying = IndexOf("out_mixer.dll", "isplaying -> 0");
    const int close = IndexOf("out_mixer.dll", "close");
    ASSERT_NE(open, -1);
    EXPECT_LT(open, firstWrite);
    EXPECT_LT(firstWrite, isPlaying);
    EXPECT_LT(isPlaying, close);
    std::size_t written = 0;
    for (const std::string &call : Calls("write "))
        written += static_cast<std::size_t>(std::stoul(call.substr(call.rfind(' ') + 1)));
    EXPECT_EQ(written, kFrames * 2);
    EXPECT_TRUE(FaultBoxes().empty());
}

TEST_F(GeneralPlugins, BothCtrlKeysHeldSkipLoadingOneDoesNot) {
    InstallPlugin(L"gen_test.dll", L"gen_test.dll");
    struct Case {
        const wchar_t *keys;
        bool loaded;
    };
    constexpr Case kCases[] = {{L"ctrl", false}, {L"lctrl", true}, {L"rctrl", true}};
    for (const Case &c : kCases) {
        ASSERT_TRUE(WriteFileBytes(Folder().Path(L"plugins.log"), ""));
        Process p;
        HWND w = StartPlayer(p, {}, Options({{L"VELMOR_TEST_KEYS", c.keys}}));
        ASSERT_NE(w, nullptr);
        CloseAndWait(w, p);
        EXPECT_EQ(IndexOf("gen_test.dll", "init") >= 0, c.loaded) << ToUtf8(c.keys);
    }
}

TEST_F(GeneralPlugins, SeesNotificationsRunsProbesAndVetoesClose) {
    InstallPlugin(L"gen_test.dll", L"gen_test.dll");
    ASSERT_TRUE(WriteControl("gen_test.dll:answer.3010=0\ngen_test.dll:probe=ping\n"));
    Process p;
    HWND w = StartPlayer(p, {}, Options());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendCode(w, 0, 17).value, kVersionWord);
    EXPECT_EQ(SendCode(w, kProbeCode).value, 1);
    EXPECT_TRUE(SendCopyData(w, 100, L"x").answered);
    // The plug-in answers the quit query with 0: the close is refused.
    ASSERT_TRUE(PostClose(w));
    EXPECT_EQ(p.WaitExit(1500), std::nullopt);
    EXPECT_EQ(SendCode(w, 0).value, kVersionWord);

    const std::vector<std::string> ipc = Calls("ipc");
    EXPECT_NE(std::find(ipc.begin(), ipc.end(), "gen_test.dll ipc 0 17"), ipc.end());
    EXPECT_NE(std::find(ipc.begin(), ipc.end(), "gen_test.dll ipc 3010 0"), ipc.end());
    EXPECT_NE(IndexOf("gen_test.dll", "copydata 100 4"), -1);
    EXPECT_NE(IndexOf("gen_test.dll", "probe ping -> 1"), -1);
    EXPECT_NE(IndexOf("gen_test.dll", "answered 3010 0"), -1);
    // The host fields were filled before init.
    EXPECT_NE(IndexOf("gen_test.dll", "init main=1 module=1"), -1);

    ASSERT_TRUE(WriteControl(""));
    CloseAndWait(w, p);
}

TEST_F(GeneralPlugins, RefusedOrBrokenLibrariesAreNotLoaded) {
    InstallPlugin(L"gen_test.dll", L"gen_refuses.dll");
    InstallPlugin(L"gen_test_badversion.dll", L"gen_badversion.dll");
    InstallPlugin(L"gen_test_null.dll", L"gen_null.dll");
    InstallPlugin(L"gen_test_noexport.dll", L"gen_noexport.dll");
    InstallPlugin(L"gen_test.dll", L"gen_test.dll");
    ASSERT_TRUE(WriteControl("gen_refuses.dll:init_result=1\n"
                             "gen_test.dll:probe=loaded:gen_refuses.dll\n"));
    Process p;
    HWND w = StartPlayer(p, {}, Options());
    ASSERT_NE(w, nullptr);
    // Each rejected library was freed again.
    for (const char *name : {"gen_refuses.dll", "gen_badversion.dll", "gen_null.dll"}) {
        ASSERT_TRUE(WriteControl(std::string("gen_refuses.dll:init_result=1\n"
                                             "gen_test.dll:probe=loaded:") +
                                 name + "\n"));
        EXPECT_EQ(SendCode(w, kProbeCode).value, 0) << name;
    }
    CloseAndWait(w, p);
    EXPECT_EQ(IndexOf("gen_refuses.dll", "quit"), -1);
    EXPECT_EQ(IndexOf("gen_badversion.dll", "init"), -1);
    EXPECT_NE(IndexOf("gen_test.dll", "quit"), -1);
}

// A plug-in that subclassed the main window and then refused or faulted in init: its library
// must stay (the window's procedure is its code); one that refused without subclassing goes.
// Every copy runs the same probe, as any of them may be the first in the window's chain.
TEST_F(GeneralPlugins, FailedInitThatSubclassedKeepsItsLibraryAndThePlayerAnswers) {
    InstallPlugin(L"gen_test.dll", L"gen_refuses_sub.dll");
    InstallPlugin(L"gen_test.dll", L"gen_faults_sub.dll");
    InstallPlugin(L"gen_test.dll", L"gen_refuses.dll");
    InstallPlugin(L"gen_test.dll", L"gen_test.dll");
    const std::string script = "gen_refuses_sub.dll:init_result=1\n"
                               "gen_refuses_sub.dll:subclass_first=1\n"
                               "gen_faults_sub.dll:init=fault\n"
                               "gen_faults_sub.dll:subclass_first=1\n"
                               "gen_refuses.dll:init_result=1\n";
    ASSERT_TRUE(WriteControl(script));
    Process p;
    HWND w = StartPlayer(p, {}, Options());
    ASSERT_NE(w, nullptr);
    struct Case {
        const char *name;
        LRESULT loaded;
    };
    constexpr Case kCases[] = {
        {"gen_refuses_sub.dll", 1}, {"gen_faults_sub.dll", 1}, {"gen_refuses.dll", 0}};
    for (const Case &c : kCases) {
        ASSERT_TRUE(WriteControl(script + "*:probe=loaded:" + c.name + "\n"));
        EXPECT_EQ(SendCode(w, kProbeCode).value, c.loaded) << c.name;
    }
    EXPECT_NE(IndexOf("gen_refuses_sub.dll", "subclassed"), -1);
    EXPECT_NE(IndexOf("gen_faults_sub.dll", "subclassed"), -1);
    EXPECT_EQ(SendCode(w, 0).value, kVersionWord);
    EXPECT_EQ(FaultBoxes().size(), 1u);
    CloseAndWait(w, p);
    EXPECT_EQ(IndexOf("gen_refuses_sub.dll", "quit"), -1);
    EXPECT_EQ(IndexOf("gen_faults_sub.dll", "quit"), -1);
}

// What a component finds in the registry it is handed: the twelve built-in services, in the
// order they were registered, each found again by its GUID, and nothing past the last.
TEST_F(Components, RegistryHoldsTheTwelveBuiltInServicesInOrder) {
    Install(L"comp_test.v5s", L"System", L"comp_enum.v5s");
    ASSERT_TRUE(WriteControl("comp_enum.v5s:enumerate=1\n"));
    Process p;
    HWND w = StartPlayer(p, {}, Options());
    ASSERT_NE(w, nullptr);
    CloseAndWait(w, p);

    struct Service {
        std::string type, name, guid;
    };
    const Service kBuiltIn[] = {
        {"uniq", "System Callback API", "{57B7A1B6-700E-44FF-9CB0-70B92BAF3959}"},
        {"uniq", "Brume Config API", "{AEFBF8BE-E0AA-4318-8CC1-4353410B64DC}"},
        {"uniq", "Memory Manager", "{000CF46E-4DF6-4A43-BBE7-40E7A3EA02ED}"},
        {"uniq", "Metadata API", "{DFA89F63-995A-407B-8BC8-827900440727}"},
        {"uniq", "Application API", "{23B96771-09D7-46D3-9AE2-20DCEA6C86EA}"},
        {"uniq", "zlib inflate", "{8A4C0BAA-83D0-440E-BB59-A5C70A92EFFF}"},
        {"uniq", "Random Number API", "{CB401CAB-CC10-48F7-ADB7-9D1D24B40E0C}"},
        {"uniq", "File Decode API", "{9B4188F5-4295-48AB-B50C-F2B0BB56D242}"},
        {"uniq", "Language API", "{30AED4E5-EF10-4277-8D49-27AB5570E891}"},
        {"uniq", "Album Art API", "{AC4C4468-F91F-41F3-A5FA-E2B81DC6EB3A}"},
        {"txtf", "Video Text Feed", "{BD838BA9-1CE8-4F73-BBC0-58DA5168517F}"},
        {"txtf", "Playlist Text Feed", "{87291C37-EC56-476B-B813-ED0F6F90C3B7}"},
    };
    const std::string module = "comp_enum.v5s ";
    std::vector<std::string> counts, enumerated, byGuid;
    for (const std::string type : {"uniq", "txtf"}) {
        int n = 0;
        for (const Service &s : kBuiltIn) {
            if (s.type != type)
                continue;
            enumerated.push_back(module + "enumerate " + type + " " + std::to_string(n++) + " " +
                                 s.name + " " + s.guid);
            byGuid.push_back(module + "byguid " + s.guid + " " + s.name);
        }
        counts.push_back(module + "count " + type + " " + std::to_string(n));
        enumerated.push_back(module + "enumerate " + type + " " + std::to_string(n) + " null");
    }
    EXPECT_EQ(Calls("count "), counts);
    EXPECT_EQ(Calls("enumerate "), enumerated);
    EXPECT_EQ(Calls("byguid "), byGuid);
}

TEST_F(Components, QuitOrderGeneralReversedThenComponentsInLoadOrder) {
    InstallPlugin(L"gen_test.dll", L"gen_one.dll");
    InstallPlugin(L"gen_test.dll", L"gen_two.dll");
    InstallPlugin(L"out_test.dll", L"out_mixer.dll");
    Install(L"comp_test.v5s", L"System", L"comp_one.v5s");
    Install(L"comp_test.v5s", L"System", L"comp_two.v5s");
    Install(L"comp_test.v5s", L"System", L"comp_null.v5s");
    Install(L"comp_test_noexport.v5s", L"System", L"comp_noexport.v5s");
    ASSERT_TRUE(WriteControl("comp_one.v5s:services=1\ncomp_null.v5s:null_object=1\n"));
    Process p;
    HWND w = StartPlayer(p, {}, Options());
    ASSERT_NE(w, nullptr);
    CloseAndWait(w, p);

    // Load order as the player saw it, from the log.
    const std::vector<std::string> inits = Calls("init");
    const std::vector<std::string> registers = Calls("register");
    ASSERT_EQ(registers.size(), 2u);
    EXPECT_EQ(registers[0].find(" register module=1"), registers[0].size() - 18);
    std::vector<std::string> generalInits;
    for (const std::string &s : inits)
        if (s.rfind("gen_", 0) == 0)
            generalInits.push_back(s.substr(0, s.find(' ')));
    ASSERT_EQ(generalInits.size(), 2u);

    const int outQuit = IndexOf("out_mixer.dll", "quit");
    const int firstGenQuit = IndexOf(generalInits[1], "quit");
    const int secondGenQuit = IndexOf(generalInits[0], "quit");
    EXPECT_NE(IndexOf("comp_one.v5s", "get_interface title_format lock=1"), -1);
    const int release = IndexOf("comp_one.v5s", "release title_format");
    const std::string firstComp = registers[0].substr(0, registers[0].find(' '));
    const std::string secondComp = registers[1].substr(0, registers[1].find(' '));
    const int firstDereg = IndexOf(firstComp, "deregister");
    const int secondDereg = IndexOf(secondComp, "deregister");
    // Outputs quit with the main window; general plug-ins after the loop, last loaded first;
    // then the title-format interface goes back, then the components in load order.
    EXPECT_LT(outQuit, firstGenQuit);
    EXPECT_LT(firstGenQuit, secondGenQuit);
    EXPECT_LT(secondGenQuit, release);
    EXPECT_LT(release, firstDereg);
    EXPECT_LT(firstDereg, secondDereg);
    EXPECT_LT(firstDereg, IndexOf(firstComp, "detach"));
    EXPECT_LT(IndexOf(firstComp, "detach"), secondDereg);
    EXPECT_EQ(IndexOf("comp_null.v5s", "register"), -1);
    EXPECT_EQ(IndexOf("comp_noexport.v5s", "register"), -1);
}

TEST_F(FaultGuard, FaultsAtLoadAreReportedAndThePlayerRunsOn) {
    InstallPlugin(L"gen_test.dll", L"gen_fault.dll");
    InstallPlugin(L"gen_test.dll", L"gen_test.dll");
    InstallPlugin(L"out_test.dll", L"out_fault.dll");
    Install(L"comp_test.v5s", L"System", L"comp_fault.v5s");
    ASSERT_TRUE(WriteControl("gen_fault.dll:init=fault\nout_fault.dll:init=fault\n"
                             "comp_fault.v5s:register=fault\ngen_test.dll:probe=ping\n"));
    Process p;
    HWND w = StartPlayer(p, {}, Options());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendCode(w, 0).value, kVersionWord);
    EXPECT_EQ(SendCode(w, kProbeCode).value, 1); // the plug-in after the faulting one loaded
    EXPECT_EQ(FaultBoxes().size(), 3u);
    CloseAndWait(w, p);
    EXPECT_EQ(IndexOf("gen_fault.dll", "quit"), -1);
    EXPECT_EQ(IndexOf("out_fault.dll", "quit"), -1);
    EXPECT_NE(IndexOf("comp_fault.v5s", "deregister"), -1);
}

TEST_F(FaultGuard, FaultsInQuitAreSilentAndTheWalkGoesOn) {
    InstallPlugin(L"gen_test.dll", L"gen_one.dll");
    InstallPlugin(L"gen_test.dll", L"gen_two.dll");
    Install(L"comp_test.v5s", L"System", L"comp_fault.v5s");
    ASSERT_TRUE(WriteControl("*:quit=fault\ncomp_fault.v5s:deregister=fault\n"));
    Process p;
    HWND w = StartPlayer(p, {}, Options());
    ASSERT_NE(w, nullptr);
    CloseAndWait(w, p);
    EXPECT_EQ(Calls("quit faulting").size(), 2u);
    EXPECT_EQ(Calls("deregister faulting").size(), 1u);
    EXPECT_TRUE(FaultBoxes().empty());
}

} // namespace
} // namespace velmor::systest
