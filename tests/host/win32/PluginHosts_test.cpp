// The general and input hosts on real test plug-in libraries: a faulting configure is survived
// and reported with the player's own fault box, a library whose code is still the main
// window's procedure or the module now playing is never freed, and a freed library's cached
// exports are forgotten with it.
#include "core/win32/App.h"
#include "core/win32/AppParts.h"
#include "host/win32/GeneralPlugins.h"
#include "host/win32/InputPlugins.h"

#include "../../plugins/common/PluginLog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace velmor {
namespace {

constexpr LPARAM kProbeCode = 0x7E57; // gen_test.dll runs its probe on this code

std::wstring Backslashed(std::wstring path) {
    for (wchar_t &c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

std::wstring TestPluginDir() {
    return Backslashed(L"Z:" VELMOR_TEST_PLUGIN_DIR_W);
}

std::wstring TempPath(const std::wstring &name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name + L"_" + std::to_wstring(GetCurrentProcessId());
}

struct RecordingDialogs final : Dialogs {
    BoxAnswer Show(std::uintptr_t, const std::u16string &text, const std::u16string &caption,
                   BoxKind kind) override {
        boxes.push_back({caption, text, kind});
        return BoxAnswer::Ok;
    }
    struct Box {
        std::u16string caption, text;
        BoxKind kind;
    };
    std::vector<Box> boxes;
};

// A fresh directory of test plug-in copies under the names a case needs.
class PluginDir {
public:
    explicit PluginDir(const wchar_t *tag) : dir_(TempPath(std::wstring(L"velmor_hosts_") + tag)) {
        CreateDirectoryW(dir_.c_str(), nullptr);
    }
    void Add(const wchar_t *source, const std::wstring &name) const {
        ASSERT_TRUE(
            CopyFileW((TestPluginDir() + L"\\" + source).c_str(), File(name).c_str(), FALSE))
            << "cannot copy test plug-in to " << std::string(name.begin(), name.end());
    }
    const std::wstring &Path() const { return dir_; }
    std::wstring File(const std::wstring &name) const { return dir_ + L"\\" + name; }
    bool Loaded(const std::wstring &name) const {
        return GetModuleHandleW(File(name).c_str()) != nullptr;
    }

private:
    std::wstring dir_;
};

// The test plug-ins read their control file and write their call log through two environment
// variables of this process.
class HostPluginsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableW(L"VELMOR_TEST_PLUGIN_CTL", control_.c_str());
        SetEnvironmentVariableW(L"VELMOR_TEST_PLUGIN_LOG", log_.c_str());
        DeleteFileW(log_.c_str());
        Control("");
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"VELMOR_TEST_PLUGIN_CTL", nullptr);
        SetEnvironmentVariableW(L"VELMOR_TEST_PLUGIN_LOG", nullptr);
    }

    void Control(const std::string &lines) const {
        std::ofstream(control_.c_str(), std::ios::binary | std::ios::trunc) << lines;
    }
    // Whether the call log holds a call of module that starts with call.
    bool Logged(const std::string &module, const std::string &call) const {
        std::ifstream in(log_.c_str(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        for (const testing::PluginLogLine &line : testing::ParsePluginLog(text))
            if (line.module == module && line.call.starts_with(call))
                return true;
        return false;
    }

private:
    std::wstring control_ = TempPath(L"velmor_hosts") + L".ctl";
    std::wstring log_ = TempPath(L"velmor_hosts") + L".log";
};

// A top-level window of its own for each case, as the player's main window.
class TestWindow {
public:
    TestWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelmorHostPluginsTest";
        RegisterClassW(&wc);
        window_ = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, wc.hInstance, nullptr);
    }
    ~TestWindow() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

std::size_t IndexOfFile(const GeneralPluginHost &host, const std::wstring &name) {
    for (std::size_t i = 0; i < host.Entries().size(); ++i)
        if (host.Entries()[i].fileName == name)
            return i;
    return host.Entries().size();
}

using GeneralHost = HostPluginsTest;
using InputHost = HostPluginsTest;

// The host's own fault policy (string 10 under caption 4 of the program's string table,
// through the dialog seam), with the texts read from the built program file.
TEST_F(GeneralHost, FaultingConfigureIsReportedWithStringTenAndTheHostGoesOn) {
    const std::wstring program = Backslashed(L"Z:" VELMOR_PROGRAM_FILE_W);
    HMODULE programData = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(programData, nullptr);
    App app;
    app.resources = std::make_unique<ResourceModule>(programData);
    auto dialogs = std::make_unique<RecordingDialogs>();
    RecordingDialogs &seen = *dialogs;
    app.dialogs = std::move(dialogs);
    {
        AppServices services(app);
        AppPlugins host(app, services.Services());
        PluginDir dir(L"configure");
        dir.Add(L"gen_test.dll", L"gen_calm.dll");
        dir.Add(L"gen_test.dll", L"gen_faulty.dll");
        Control("gen_faulty.dll:configure=fault\n");
        GeneralPluginHost &generals = host.Host().Generals();
        generals.Load(dir.Path(), nullptr);
        ASSERT_EQ(generals.Entries().size(), 2u);
        const std::size_t calm = IndexOfFile(generals, L"gen_calm.dll");
        const std::size_t faulty = IndexOfFile(generals, L"gen_faulty.dll");
        ASSERT_LT(calm, 2u);
        ASSERT_LT(faulty, 2u);

        EXPECT_TRUE(generals.Configure(calm));
        EXPECT_TRUE(seen.boxes.empty());
        EXPECT_FALSE(generals.Configure(faulty));
        ASSERT_EQ(seen.boxes.size(), 1u);
        EXPECT_EQ(seen.boxes[0].caption, u"Ошибка");
        EXPECT_EQ(seen.boxes[0].text.rfind(u"Модуль (Plug-In) совершил недопустимую операцию.", 0),
                  0u);
        EXPECT_EQ(seen.boxes[0].kind, BoxKind::Warning); // the preferences page's warning
        EXPECT_TRUE(Logged("gen_faulty.dll", "configure faulting"));

        // The host goes on: the other plug-in still configures, a missing index is refused,
        // and both quit at unload.
        EXPECT_TRUE(generals.Configure(calm));
        EXPECT_FALSE(generals.Configure(2));
        EXPECT_EQ(seen.boxes.size(), 1u);
        generals.Unload(true);
        EXPECT_TRUE(Logged("gen_calm.dll", "quit"));
        EXPECT_TRUE(Logged("gen_faulty.dll", "quit"));
        EXPECT_FALSE(dir.Loaded(L"gen_calm.dll"));
    }
    app.resources.reset();
    FreeLibrary(programData);
}

// Whatever way a plug-in leaves (refused or faulting init, quit), its library stays mapped
// while the window's procedure is its code, and goes otherwise.
TEST_F(GeneralHost, LibraryStillSubclassingTheMainWindowIsNeverFreed) {
    struct Case {
        const wchar_t *name;
        const char *control; // this copy's lines, without the module prefix
        bool loads;          // kept as an entry after init
        bool faults;         // init faults (one fault box)
        bool kept;           // library still mapped after the host unloaded everything
    };
    const Case kCases[] = {
        {L"gen_refuse_sub.dll", "init_result=1|subclass_first=1", false, false, true},
        {L"gen_refuse.dll", "init_result=1", false, false, false},
        {L"gen_fault_sub.dll", "init=fault|subclass_first=1", false, true, true},
        {L"gen_fault.dll", "init=fault", false, true, false},
        {L"gen_quit_sub.dll", "keep_subclass=1", true, false, true},
        {L"gen_quit.dll", "", true, false, false},
    };
    std::string control;
    for (const Case &c : kCases) {
        const std::string module(c.name, c.name + wcslen(c.name));
        std::string lines = c.control;
        for (std::size_t at = 0; !lines.empty() && at != std::string::npos;) {
            const std::size_t bar = lines.find('|', at);
            control += module + ":" + lines.substr(at, bar - at) + "\n";
            at = bar == std::string::npos ? bar : bar + 1;
        }
        control += module + ":probe=ping\n";
    }
    Control(control);

    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        RecordingDialogs dialogs;
        GeneralPluginHost host([&dialogs] {
            FaultPolicy policy;
            policy.dialogs = &dialogs;
            policy.text = u"fault";
            policy.caption = u"error";
            return policy;
        });
        PluginDir dir(c.name);
        dir.Add(L"gen_test.dll", c.name);
        TestWindow window;
        ASSERT_NE(window.Handle(), nullptr);
        host.Load(dir.Path(), window.Handle());
        EXPECT_EQ(host.Entries().size(), c.loads ? 1u : 0u);
        EXPECT_EQ(dialogs.boxes.size(), c.faults ? 1u : 0u);
        host.Unload(true);
        const bool mapped = dir.Loaded(c.name);
        if (!mapped) // a freed library's procedure must not run when the window goes
            SetWindowLongPtrW(window.Handle(), GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(&DefWindowProcW));
        ASSERT_EQ(mapped, c.kept);
        // The window still runs the plug-in's procedure, which must still be there to answer.
        if (c.kept) {
            EXPECT_EQ(SendMessageW(window.Handle(), WM_USER, 0, kProbeCode), 1);
        }
    }
}

// Unload frees every quit module except the one playing; the export cache of a freed library
// is dropped, so a later lookup answers null instead of an address in unmapped memory.
TEST_F(InputHost, ModuleNowPlayingStaysLoadedAndFreedExportsAreForgotten) {
    PluginDir dir(L"input");
    dir.Add(L"in_test.dll", L"in_idle.dll");
    dir.Add(L"in_test.dll", L"in_playing.dll");
    InputPluginHost host(nullptr);
    const std::wstring path = dir.Path();
    host.LoadFrom(std::u16string(path.begin(), path.end()), nullptr);
    ASSERT_EQ(host.SlotCount(), 2u);
    const InputModule *idle = nullptr;
    InputModule *playing = nullptr;
    for (std::size_t i = 0; i < host.SlotCount(); ++i) {
        const InputSlot *slot = host.Slot(i);
        if (slot->fileName == u"in_idle.dll")
            idle = slot->loaded;
        else if (slot->fileName == u"in_playing.dll")
            playing = slot->record;
    }
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(playing, nullptr);
    constexpr char kInfo[] = "velmorGetExtendedFileInfoW";
    ASSERT_NE(host.Export(*idle, kInfo), nullptr); // now cached
    const FARPROC playingInfo = host.Export(*playing, kInfo);
    ASSERT_NE(playingInfo, nullptr);

    host.SetPlayingModule(playing);
    host.Unload();
    EXPECT_FALSE(dir.Loaded(L"in_idle.dll"));
    ASSERT_TRUE(dir.Loaded(L"in_playing.dll"));
    EXPECT_TRUE(Logged("in_idle.dll", "quit"));
    EXPECT_EQ(host.Export(*idle, kInfo), nullptr);
    EXPECT_EQ(host.Export(*playing, kInfo), playingInfo);
    // The playing module's code is still there to call.
    using InfoW = int(VELMOR_CDECL *)(const wchar_t *, const char *, wchar_t *, int);
    wchar_t value[16] = {};
    (void)reinterpret_cast<InfoW>(reinterpret_cast<void *>(playingInfo))(L"x.tst", "type", value,
                                                                         16);
    EXPECT_TRUE(Logged("in_playing.dll", "extinfoW x.tst type"));
    host.SetPlayingModule(nullptr);
}

} // namespace
} // namespace velmor
