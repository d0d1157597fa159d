// Bring-up, message loop and tail of the UI thread. The subsystems' steps go through their
// parts (StartupParts), each in its place in the order.
#include "core/win32/UiThread.h"

#include "base/win32/StartupTrace.h"
#include "commands/CommandTable.h"
#include "core/Cleanup.h"
#include "core/PackageInstall.h"
#include "core/win32/App.h"
#include "core/win32/HandOver.h"
#include "core/win32/MainLoop.h"
#include "core/win32/MainWindow.h"
#include "platform/CodePage.h"
#include "platform/win32/WideText.h"
#include "resource.h"

#include <objbase.h>
#include <ole2.h>

#include <vector>

namespace velmor {
namespace {

constexpr int kInitErrorString = 5;
constexpr int kErrorCaptionString = 4;
constexpr DWORD kSplashMs = 2000;
constexpr WPARAM kPlayCommand = cmd::kPlay;

// `priority` 0-3; anything above is taken as normal and stored so.
constexpr DWORD kPriorityClasses[] = {IDLE_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                                      HIGH_PRIORITY_CLASS, REALTIME_PRIORITY_CLASS};
constexpr int kNormalPriority = 1;

struct AcceleratorRow {
    AcceleratorSlot slot;
    UINT id;
};
constexpr AcceleratorRow kAcceleratorTables[] = {
    {kAccelMain, IDA_MAIN}, {kAccelEqualizer, IDA_EQUALIZER}, {kAccelPlaylist, IDA_PLAYLIST}};

PackageInstallContext InstallContext(App &app) {
    return PackageInstallContext{*app.dialogs,      *app.fs,           *app.ini, *app.resources,
                                 app.paths.skinDir, app.paths.langDir, nullptr};
}

void FailInitialisation(App &app) {
    app.dialogs->Show(0, app.String(kInitErrorString), app.String(kErrorCaptionString),
                      BoxKind::Error);
}

bool StartProcess(const std::wstring &commandLine, WORD showCommand) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (showCommand != SW_SHOWDEFAULT) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = showCommand;
    }
    PROCESS_INFORMATION process{};
    std::wstring mutableLine = commandLine;
    if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // The new process runs on by itself; its handles are not needed.
    const KernelHandle thread(process.hThread);
    const KernelHandle started(process.hProcess);
    return true;
}

std::wstring QuotedProgram(const App &app) {
    return L"\"" + W(app.programFile) + L"\"";
}

// The first-run setup: the wizard runs, then this process ends and starts the real player with
// this start's switches and the wizard's parameter text, or, when the wizard leaves none, this
// start's own entries (a song double-clicked right after unpacking must still play).
int RunFirstRunSetup(App &app) {
    if (!app.parts.setup->RunWizard())
        return 0;
    app.ini->Write("VelmorReg", "NeedReg", "0");
    const std::string param = app.ini->Read("SETUP", "VLParam", 4096).value_or("");
    // The profile interface removes keys, not sections; the section goes with the ANSI call.
    WritePrivateProfileStringA("SETUP", nullptr, nullptr, app.paths.iniFile.c_str());
    std::wstring line = QuotedProgram(app) + L" /NEW " + W(app.restartSwitches);
    if (!param.empty()) {
        // The parameter is one entry: a path with blanks must reach the new player whole.
        std::wstring text = W(AnsiToWide(param));
        if (text.find(L' ') != std::wstring::npos && text.front() != L'"')
            text = L"\"" + text + L"\"";
        line += text;
    } else {
        line += W(app.remaining);
    }
    StartProcess(line, SW_SHOWNOACTIVATE);
    app.parts.services->Destroy();
    return 0;
}

void ShowSplash(App &app) {
    HWND splash = CreateDialogParamW(app.resources->Module(), MAKEINTRESOURCEW(IDD_SPLASH), nullptr,
                                     nullptr, 0);
    if (!splash && app.resources->FromLanguagePack())
        splash =
            CreateDialogParamW(app.instance, MAKEINTRESOURCEW(IDD_SPLASH), nullptr, nullptr, 0);
    if (!splash)
        return;
    ShowWindow(splash, SW_SHOWNORMAL);
    UpdateWindow(splash);
    const ULONGLONG end = GetTickCount64() + kSplashMs;
    bool done = false;
    while (!done) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                done = true;
                break;
            }
            if (msg.message == WM_KEYDOWN || msg.message == WM_LBUTTONDOWN ||
                msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN)
                done = true;
            DispatchMessageW(&msg);
        }
    }
    DestroyWindow(splash);
}

void ApplyPriority(App &app) {
    int priority = app.config->Int(Key::priority);
    if (priority < 0 || priority >= static_cast<int>(std::size(kPriorityClasses))) {
        priority = kNormalPriority;
        app.config->SetInt(Key::priority, priority);
        // Stored at once: the save at exit writes preference keys only with the dialog open.
        (void)app.config->PutInt(Row(Key::priority).name, priority);
    }
    SetPriorityClass(GetCurrentProcess(), kPriorityClasses[priority]);
}

std::vector<std::u16string> PluginDirectories(const App &app) {
    return {AnsiToWide(app.paths.pluginDir), AnsiToWide(app.paths.dspDir),
            AnsiToWide(app.paths.visDir)};
}

// The input plug-ins bring the system components (the playlist manager, the title formatter)
// with them.
void LoadPlaybackPlugins(App &app) {
    app.parts.plugins->LoadInputPlugins();
    app.parts.plugins->LoadOutputPlugins();
}

// The start after the main window's first paint, in its fixed order: what the window does not
// need to show itself. `loadPlaylist`: the default playlist comes in first (its background load
// asks for the input plug-ins' file types, so it waits for them), before the start's own
// entries.
void FinishStart(App &app, bool loadPlaylist) {
    StartupParts &parts = app.parts;
    StartupMark("late start");
    LoadPlaybackPlugins(app);
    StartupMark("late plug-ins");
    if (loadPlaylist)
        app.config->LoadDefaultPlaylist();
    // The other classes and windows; playback control starts over the loaded plug-ins.
    if (!app.mainWindow->CreateOtherWindows()) {
        FailInitialisation(app);
        DestroyWindow(app.mainWindow->Handle());
        return;
    }
    parts.windows->CreateVideoWindow();
    // The start's own entries.
    bool startPlaying = false;
    if (!app.remaining.empty()) {
        OpenLocally(app.remaining, app.mainWindow->Codes());
        parts.playlist->ReseedShuffle();
        startPlaying = !app.options.addMode;
    } else {
        parts.playlist->ReseedShuffle();
        parts.windows->RefreshTitle();
    }
    parts.windows->ShowPlaylistPosition();
    app.ole = SUCCEEDED(OleInitialize(nullptr));
    parts.shell->RegisterDropTargetsAndClassObjects();
    // Holding both Ctrl keys starts without general-purpose plug-ins (the host checks).
    parts.plugins->LoadGeneralPlugins();
    parts.windows->AdjustVideoMenu();
    parts.windows->SetUpMainWindowShape();
    ApplyPriority(app);
    // A preferences page an uninstall asked to show again.
    if (const int page = app.config->GetInt("show_prefs", 0); page > 0) {
        parts.preferences->Open(page);
        (void)app.config->PutInt("show_prefs", 0);
    }
    parts.audio->BuildAnalyzerTables();
    if (startPlaying) {
        parts.windows->RefreshTitle();
        SendMessageW(app.mainWindow->Handle(), WM_COMMAND, kPlayCommand, 0);
        InvalidateRect(app.mainWindow->Handle(), nullptr, FALSE);
    }
    parts.skin->ReadPluginColours();
    // The cursors the window did not ask for before the paint.
    if (SkinRuntime *skin = app.skin ? app.skin->Runtime() : nullptr)
        skin->Gdi().LoadAllCursors();
    app.mainWindow->CollectWaitingLoads();
    StartupMark("late done");
    WriteStartupTrace();
}

// The bring-up in its fixed order, up to the main window ready to show. Returns an exit code
// when the start ends before the message loop.
std::optional<int> BringUp(App &app) {
    StartupParts &parts = app.parts;
    // The resource module, the thread's identity and its apartment.
    if (!app.resources)
        app.resources = std::make_unique<ResourceModule>(app.instance);
    app.uiThreadId = GetCurrentThreadId();
    HANDLE self = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0,
                        FALSE, DUPLICATE_SAME_ACCESS))
        app.uiThread.Reset(self);
    StartupMark("ui thread");
    parts.windows->InitFrames();
    CoInitialize(nullptr);
    StartupMark("gui");
    parts.services->Create();
    // A pending first-run setup replaces every other registration request.
    const bool setupPending =
        !app.options.skipSetup && app.ini->ReadInt("VelmorReg", "NeedReg", 1) != 0;
    if ((app.options.registerFlags & kRegSetupNow) || setupPending) {
        app.options.registerFlags = kRegSetupNow;
        parts.setup->RegisterPages();
    }
    parts.windows->InitDrawingLocks();
    // The registered messages. The common controls wait until the main window shows
    // (FrontEnd); what needs them earlier loads them itself (base/win32/CommonControls.h).
    app.taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    app.wheelMessage = RegisterWindowMessageW(L"MSWHEEL_ROLLMSG");
    // Scratch directories an earlier run left behind.
    CleanUpScratchKey(*app.ini, SkinCleanupKey(app.className), app.tempDir, *app.fs);
    CleanUpScratchKey(*app.ini, LangCleanupKey(app.className), app.tempDir, *app.fs);
    // A language pack named on the command line.
    {
        PackageInstallContext install = InstallContext(app);
        const PackageInstallResult lang =
            InstallPackageFromCommandLine(app.remaining, PackageKind::LanguagePack, install);
        // No language module is loaded yet, so there is nothing to unload or clean.
        if (lang.declined)
            return 1;
        app.remaining = lang.text;
    }
    // The language pack the settings name.
    app.resources->LoadLanguagePack(*app.ini, *app.fs, app.paths.langDir, app.paths.langScratch,
                                    LangCleanupKey(app.className),
                                    std::u16string(FilePart(app.programFile)));
    // Bookmark mode without a running player: no window at all.
    if (app.options.bookmarkMode) {
        parts.plugins->LoadSystemComponents();
        parts.plugins->LoadInputPlugins();
        std::u16string path = app.remaining;
        if (path.size() >= 2 && path.front() == u'"') {
            path.erase(0, 1);
            path.pop_back();
        }
        parts.playlist->AddBookmark(path);
        parts.plugins->UnloadInputPlugins();
        parts.plugins->UnloadSystemComponents();
        parts.services->Destroy();
        app.resources->Unload();
        return 0;
    }
    // A skin package named on the command line.
    {
        PackageInstallContext install = InstallContext(app);
        const PackageInstallResult skin =
            InstallPackageFromCommandLine(app.remaining, PackageKind::Skin, install);
        if (skin.declined)
            return 1;
        app.remaining = skin.text;
    }
    // A plug-in the user uninstalled.
    RemovePendingPlugin(*app.ini, PluginDirectories(app), *app.fs);
    // The player, then the main window: input plug-ins are given the main window, so it exists
    // before they load.
    parts.audio->StartAnalyzer();
    StartupMark("analyzer");
    app.player = std::make_unique<AppPlayer>(app);
    app.mainWindow = std::make_unique<MainWindow>(app);
    if (!app.mainWindow->Create()) {
        FailInitialisation(app);
        return 0;
    }
    StartupMark("window");
    app.frontEnd = std::make_unique<FrontEnd>(app);
    app.mainWindow->SetWindowCodes(app.frontEnd.get());
    // The settings; the default playlist, unless the start brings entries to play, waits for
    // the late start.
    const bool loadPlaylist = app.remaining.empty() || app.options.addMode;
    app.config->ReadAll(false);
    StartupMark("settings");
    if (!app.fs->FileExists(AnsiToWide(app.paths.eqPresetFile1)))
        parts.windows->WriteDefaultEqPresets();
    // Registration and the first-run setup end the process; both deal with the input plug-ins'
    // file types.
    if (app.options.registerFlags != 0) {
        LoadPlaybackPlugins(app);
        if (loadPlaylist)
            app.config->LoadDefaultPlaylist();
        if (app.options.registerFlags & kRegSetupNow)
            return RunFirstRunSetup(app);
        parts.shell->RunRegistration(app.options.registerFlags);
        return 0;
    }
    parts.shell->StartFileTypeWatch();
    if (app.config->Int(Key::splash) != 0)
        ShowSplash(app);
    parts.windows->RefreshTitle();
    // The skin, before the face that draws with it.
    parts.skin->Load();
    StartupMark("skin");
    app.mainWindow->CreateView();
    StartupMark("face");
    // The menus (from the resource module) and the tray icon (after the settings).
    app.frontEnd->Attach(app.mainWindow->Handle());
    StartupMark("menus");
    parts.windows->ScheduleMainWindowShow(app.showCommand);
    for (const AcceleratorRow &row : kAcceleratorTables)
        app.accelerators[row.slot] = app.resources->Accelerators(row.id);
    // The rest waits until the main window has painted, unless something needs it sooner; a
    // window that stays hidden has no paint to wait for.
    app.lateStart.Arm([&app, loadPlaylist] { FinishStart(app, loadPlaylist); });
    if (app.config->Int(Key::mw_open) == 0)
        app.lateStart.Run();
    return std::nullopt;
}

[[noreturn]] void Finish(App &app, int exitCode) {
    StartupParts &parts = app.parts;
    parts.plugins->QuitGeneralPlugins(true);
    parts.plugins->UnloadSystemComponents();
    parts.services->Destroy();
    parts.audio->StopAnalyzer();
    parts.shell->RevokeDropTargetsAndClassObjects();
    if (app.ole)
        OleUninitialize();
    if (app.mainWindow && app.mainWindow->RestartRequested())
        StartProcess(QuotedProgram(app), SW_SHOWDEFAULT);
    CoUninitialize();
    ExitProcess(static_cast<UINT>(exitCode));
}

} // namespace

DWORD WINAPI UiThreadEntry(void *param) noexcept {
    App &app = *static_cast<App *>(param);
    int exitCode = 0;
    try {
        if (const std::optional<int> early = BringUp(app)) {
            CoUninitialize();
            return static_cast<DWORD>(*early);
        }
        exitCode = RunMainLoop(app.routing);
    } catch (...) {
        // Nothing may leave a thread entry; an unexpected failure ends the start like a failed
        // initialisation.
        FailInitialisation(app);
        return 0;
    }
    Finish(app, exitCode);
}

} // namespace velmor
