// One-shot switches run from the first thread.
#include "core/win32/Maintenance.h"

#include "core/win32/App.h"
#include "core/win32/InstanceProbe.h"
#include "platform/win32/WideText.h"
#include "base/win32/Handles.h"
#include "platform/CodePage.h"

namespace velmor {
namespace {

// How long a kill request lets the player shut down by itself after WM_CLOSE before its process is
// ended by force.
constexpr DWORD kKillGraceMs = 3000;
// TerminateProcess returns before the process is gone, so a second, bounded wait follows it.
constexpr DWORD kKillAfterTerminateMs = 1000;

// Burner message strings: caption, "...reason: %s", the fixed fallback, and one reason per
// result code.
constexpr int kBurnCaptionString = 336;
constexpr int kBurnFormatString = 346;
constexpr int kBurnFallbackString = 347;
constexpr int kBurnUnknownReasonString = 345;
struct BurnReasonRow {
    int result;
    int string;
};
constexpr BurnReasonRow kBurnReasons[] = {
    {kBurnLibraryFailed, 337}, {kBurnBadPlaylistPath, 338}, {kBurnNoTempDir, 339},
    {kBurnNoSettingsDir, 340}, {kBurnBadCommandLine, 341},  {kBurnBadDrive, 342},
    {kBurnEmptyPlaylist, 343}, {kBurnNoDialog, 344},
};

// Looks the result up in kBurnReasons; a code without a row gets the unknown-reason string. For
// example, kBurnNoTempDir gives 339, and a code missing from the table gives 345.
int ReasonString(int result) {
    for (const BurnReasonRow &row : kBurnReasons) {
        if (row.result == result)
            return row.string;
    }
    return kBurnUnknownReasonString;
}

int ShowHelp(App &app) {
    app.dialogs->Show(0, std::u16string(kCommandLineHelpText),
                      std::u16string(kCommandLineHelpCaption), BoxKind::Info);
    return 0;
}

// Returns 0 on every path, so the exit code does not tell whether a player was running or had to
// be ended by force.
int ClosePlayer(App &app, bool kill) {
    const HWND player = FindRunningPlayer(W(app.className), nullptr);
    if (!player)
        return 0;
    // Posted, so this process does not hang on the player's close procedure, which may ignore the
    // request or be vetoed.
    PostMessageW(player, WM_CLOSE, 0, 0);
    if (!kill)
        return 0;
    // Stays 0 when the window has gone in the meantime; OpenProcess is then skipped and there is
    // nothing left to end.
    DWORD processId = 0;
    GetWindowThreadProcessId(player, &processId);
    const KernelHandle process(
        processId ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE,
                                processId)
                  : nullptr);
    if (!process)
        return 0;
    // Any result but WAIT_OBJECT_0, a failed wait as well as a timeout, leads to the forced end.
    if (WaitForSingleObject(process.Get(), kKillGraceMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.Get(), 0);
        WaitForSingleObject(process.Get(), kKillAfterTerminateMs);
    }
    return 0;
}

// Reads app.paths, so derivePaths must have run. The results of the deletions are not looked at: a
// list that does not exist still gives exit code 0.
int DeleteDefaultPlaylists(App &app) {
    app.fs->DeleteFile(app.paths.defaultPlaylistM3u8);
    app.fs->DeleteFile(app.paths.defaultPlaylistM3u);
    return 0;
}

void ShowBurnFailure(App &app, int result, std::uintptr_t owner) {
    const std::u16string caption = app.String(kBurnCaptionString);
    const std::u16string format = app.String(kBurnFormatString);
    const std::u16string reason = app.String(ReasonString(result));
    std::u16string text;
    // The reason is spliced in by position instead of through a printf call, so other percent
    // signs in the format stay as they are. With "Reason: %s." the slot is 8, and the text is
    // characters 0 to 7, the reason, then everything from 10 on.
    const std::size_t slot = format.find(u"%s");
    if (slot != std::u16string::npos && !reason.empty())
        text = format.substr(0, slot) + reason + format.substr(slot + 2);
    else
        text = app.String(kBurnFallbackString);
    app.dialogs->Show(owner, text, caption, BoxKind::Error);
}

// The burner needs the disc-mastering library, which this build does not ship: every
// well-formed request ends with "cannot start the library". The playlist file is left alone.
int Burn(App &app, const std::u16string &argument) {
    int result = kBurnOk;
    std::uintptr_t owner = 0;
    wchar_t temp[MAX_PATH];
    // GetTempPathW returns 0 on failure and the needed size when the buffer is too small, so a
    // length of MAX_PATH or more also means that temp was not filled.
    const DWORD tempLength = GetTempPathW(MAX_PATH, temp);
    // The directories are checked before the argument is parsed, so these two failures leave owner
    // at 0 and their message box has no owner window.
    if (app.paths.iniDir.empty()) {
        result = kBurnNoSettingsDir;
    } else if (tempLength == 0 || tempLength >= MAX_PATH) {
        result = kBurnNoTempDir;
    } else {
        const BurnRequest request = ParseBurnArgument(WideToAnsi(argument));
        owner = request.window;
        result = request.result != kBurnOk ? request.result : kBurnLibraryFailed;
    }
    // The handle comes from the command line and its window may be gone by now; the box is then
    // shown without an owner.
    if (owner && !IsWindow(reinterpret_cast<HWND>(owner)))
        owner = 0;
    if (result != kBurnOk)
        ShowBurnFailure(app, result, owner);
    return result;
}

} // namespace

int RunMaintenance(App &app, const CommandLineResult &parsed,
                   const std::function<void()> &derivePaths) {
    switch (parsed.action) {
    case CommandAction::None:
        return 0;
    case CommandAction::Help:
        return ShowHelp(app);
    case CommandAction::Return:
        return parsed.returnCode;
    case CommandAction::Close:
        return ClosePlayer(app, false);
    case CommandAction::Kill:
        return ClosePlayer(app, true);
    case CommandAction::DelM3u:
        derivePaths();
        return DeleteDefaultPlaylists(app);
    case CommandAction::Burn:
        // Burn tests app.paths.iniDir first and reports kBurnNoSettingsDir while it is empty, so
        // the paths have to be filled before the call.
        derivePaths();
        return Burn(app, parsed.argument);
    case CommandAction::Unreg:
        // Removing the file associations comes with the shell integration; until the program
        // registers any, there is nothing to remove.
        return 0;
    case CommandAction::DoReg:
        // The registration upload comes with the update check; nothing is pending before it.
        return 0;
    case CommandAction::Watcher:
        return 0;
    }
    return 0;
}

} // namespace velmor
