// Program entry (the first thread): identity, paths, command line, the single-instance rule and
// hand-over; a running player's UI thread is started here and waited for.
#include "base/win32/StartupTrace.h"
#include "core/AppPaths.h"
#include "core/CommandLine.h"
#include "core/PathsIni.h"
#include "core/win32/App.h"
#include "core/win32/AppParts.h"
#include "core/win32/HandOver.h"
#include "core/win32/InstanceProbe.h"
#include "core/win32/Maintenance.h"
#include "core/win32/UiThread.h"
#include "core/win32/WindowsStartup.h"
#include "platform/win32/WideText.h"
#include "platform/CodePage.h"
#include "platform/win32/DialogsWin32.h"
#include "platform/win32/EnvironmentWin32.h"
#include "platform/win32/FileSystemWin32.h"
#include "platform/win32/ProfileFileWin32.h"

#include <windows.h>

#include <objbase.h>

#include <string>

namespace velmor {
namespace {

std::u16string ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return U(path);
        }
        path.resize(path.size() * 2);
    }
}

std::u16string TempDirectory() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        return {};
    return U(std::wstring_view(temp, length));
}

// GetTempFileName's name for prefix and the tick count, without creating anything; a zero
// unique number would make the function create a file, so it is avoided.
std::u16string ScratchName(const std::u16string &tempDir, const wchar_t *prefix) {
    if (tempDir.empty())
        return {};
    UINT unique = GetTickCount() & 0xFFFF;
    if (unique == 0)
        unique = 1;
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(WPtr(tempDir), prefix, unique, name))
        return {};
    return U(name);
}

// For a running player and for the switches that need paths: AppPaths, the ini file and its
// early keys.
void DerivePaths(App &app, const PathsIniValues &pathsIni, const PathOverrides &overrides) {
    AppPathsInputs inputs;
    inputs.programFile = app.programFile;
    inputs.tempDir = app.tempDir;
    inputs.pathsIni = pathsIni;
    inputs.overrides = overrides;
    app.paths = DeriveAppPaths(inputs, *app.fs);
    app.ini = MakeProfileFileWin32(app.paths.iniFile);
    // The overrides and the early keys from one reading of the file.
    const ReadPass pass(*app.ini);
    ApplyIniOverrides(app.paths, *app.ini);
    app.paths.skinScratch = ScratchName(app.tempDir, L"VLS");
    app.paths.langScratch = ScratchName(app.tempDir, L"VLZ");
    app.config = std::make_unique<ConfigStore>(*app.ini, app.configHooks);
    if (pathsIni.cwd)
        app.config->PresetCwd(*pathsIni.cwd);
    app.config->ReadEarly();
}

// The first thread owns no window; it only passes on messages that arrive for it and lets
// queued procedure calls run.
int WaitForUiThread(const KernelHandle &thread) {
    const HANDLE waited = thread.Get();
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &waited, INFINITE, QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE | MWMO_ALERTABLE);
        if (woke == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeThread(waited, &code);
            return static_cast<int>(code);
        }
        if (woke == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT)
                    return static_cast<int>(msg.wParam);
                DispatchMessageW(&msg);
            }
        }
    }
}

int Run(HINSTANCE instance, int showCommand) {
    // The App lives for the process: the UI thread ends the process with it still in use.
    static App app;
    // The process's identity and the platform services.
    app.instance = instance;
    app.showCommand = showCommand;
    const std::wstring_view commandLine = GetCommandLineW();
    const std::u16string_view text = SkipProgramName(std::u16string_view(
        reinterpret_cast<const char16_t *>(commandLine.data()), commandLine.size()));
    app.className = std::u16string(kDefaultClassName);
    app.title = std::u16string(kAppTitle);
    app.dialogs = MakeDialogsWin32();
    app.fs = MakeFileSystemWin32();
    app.env = MakeEnvironmentWin32();
    app.resources = std::make_unique<ResourceModule>(instance);
    // Where the program is; plug-ins and child processes learn it from the environment.
    app.programFile = ModuleFileName();
    app.tempDir = TempDirectory();
    const std::u16string programDir(DirectoryPart(app.programFile));
    SetEnvironmentVariableW(WPtr(std::u16string(kProgramDirVariable)), WPtr(programDir));
    // paths.ini beside the program.
    std::unique_ptr<ProfileFile> pathsIniFile =
        MakeProfileFileWin32(JoinPath(WideToAnsi(programDir), kPathsIniFileName));
    const PathsIniValues pathsIni = ReadPathsIni(*pathsIniFile, *app.env);
    // The command line; the switches that end a start run here.
    const CommandLineResult parsed = ParseCommandLine(text);
    app.className = ResolveClassName(pathsIni, parsed.overrides);
    if (parsed.action != CommandAction::None) {
        return RunMaintenance(app, parsed, [&] { DerivePaths(app, pathsIni, parsed.overrides); });
    }
    app.options = parsed.options;
    app.remaining = parsed.remaining;
    app.restartSwitches = parsed.restartSwitches;
    DerivePaths(app, pathsIni, parsed.overrides);
    StartupMark("paths");
    InstallHostParts(app);
    InstallSkinPart(app);
    InstallWindowsPart(app);
    InstallAudioPart(app);
    // A running player of this class takes the entries over.
    if (!(app.options.registerFlags & kRegSetupNow)) {
        ProbeRequest probe;
        probe.className = W(app.className);
        probe.newInstance = app.options.newInstance;
        probe.multipleInstances = app.config->Int(Key::minst) != 0;
        probe.noEntries = app.remaining.empty();
        ProbeResult found = InstanceProbe(probe);
        app.instanceEvent = std::move(found.instanceEvent);
        if (found.player)
            return HandOver(app, found.player);
    }
    // This player: the UI thread does the rest, the first thread waits for it.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const KernelHandle thread(CreateThread(nullptr, 0, UiThreadEntry, &app, 0, nullptr));
    if (!thread)
        return 0;
    return WaitForUiThread(thread);
}

} // namespace
} // namespace velmor

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    velmor::StartupMark("entry");
    return velmor::Run(instance, showCommand);
}
