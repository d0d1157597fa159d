// Hand-over of a start's command text to the running player, and its local counterpart.
#include "core/win32/HandOver.h"

#include "base/win32/Handles.h"
#include "core/CommandLine.h"
#include "core/PackageInstall.h"
#include "core/win32/App.h"
#include "platform/win32/WideText.h"
#include "ipc/MessageCodes.h"
#include "ipc/win32/UserMessages.h"

#include <shlwapi.h>

namespace velmor {
namespace {

constexpr wchar_t kBurstSemaphore[] = L"VelmorExplorerHack1";
constexpr LONG kBurstMaxCount = 65535;

class RunningPlayerWin32 final : public RunningPlayer {
public:
    explicit RunningPlayerWin32(HWND player) : player_(player) {}
    void SendSkinName(const std::u16string &name) override {
        SendWideCopyData(player_, nullptr, copydata::kSkinNameWide, name);
    }
    void PostRestart() override { PostUserCode(player_, code::kRestart); }
    void Restore() override { RestorePlayer(player_); }

    static void RestorePlayer(HWND player) {
        ShowWindow(player, SW_RESTORE);
        SetForegroundWindow(player);
    }

private:
    HWND player_;
};

class Semaphore {
public:
    Semaphore() {
        handle_.Reset(CreateSemaphoreW(nullptr, 0, kBurstMaxCount, kBurstSemaphore));
        existed_ = handle_ && GetLastError() == ERROR_ALREADY_EXISTS;
    }

    bool Valid() const { return handle_.Valid(); }
    bool Existed() const { return existed_; }
    void Release() { ReleaseSemaphore(handle_.Get(), 1, nullptr); }
    bool Wait(DWORD ms) { return WaitForSingleObject(handle_.Get(), ms) == WAIT_OBJECT_0; }

private:
    KernelHandle handle_;
    bool existed_ = false;
};

void DeliverEntries(HWND player, std::u16string_view text) {
    if (const std::optional<std::u16string> bookmark = ParseBookmarkForm(text)) {
        SendWideCopyData(player, nullptr, copydata::kAddBookmarkWide, *bookmark);
        return;
    }
    for (const std::u16string &token : SplitEntries(text))
        SendWideCopyData(player, nullptr, copydata::kAddFileWide, FullEntryPath(token));
}

// The first start of a burst stays while others still announce deliveries, so that its
// "play the first entry" is not followed by entries it never waited for.
void Linger(Semaphore &semaphore) {
    Sleep(200);
    for (;;) {
        if (semaphore.Wait(100)) {
            semaphore.Release();
            Sleep(100);
            continue;
        }
        if (!semaphore.Wait(900))
            return;
        semaphore.Release();
    }
}

} // namespace

std::u16string FullEntryPath(std::u16string_view token) {
    const std::wstring text = W(token);
    if (text.empty() || PathIsURLW(text.c_str()))
        return std::u16string(token);
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(text.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return std::u16string(token);
    return U(std::wstring_view(full, length));
}

int HandOver(App &app, HWND player) {
    constexpr int kExitCode = 1;
    if (app.remaining.empty()) {
        RunningPlayerWin32::RestorePlayer(player);
        return kExitCode;
    }
    RunningPlayerWin32 running(player);
    PackageInstallContext install{*app.dialogs,      *app.fs,           *app.ini, *app.resources,
                                  app.paths.skinDir, app.paths.langDir, &running};
    for (const PackageKind kind : {PackageKind::Skin, PackageKind::LanguagePack}) {
        if (InstallPackageFromCommandLine(app.remaining, kind, install).handled)
            return kExitCode;
    }

    Semaphore semaphore;
    if (!semaphore.Valid())
        return kExitCode;
    const bool first = !semaphore.Existed();
    const bool plainOpen = !app.options.addMode && !app.options.bookmarkMode;
    if (first && plainOpen)
        SendUserCode(player, code::kClearPlaylist);
    semaphore.Release();
    const std::u16string text =
        app.options.bookmarkMode ? FormatBookmarkForm(app.remaining) : app.remaining;
    DeliverEntries(player, text);
    semaphore.Wait(5000);
    if (first) {
        if (plainOpen)
            SendUserCode(player, code::kPlayFirst);
        Linger(semaphore);
    }
    return kExitCode;
}

void OpenLocally(std::u16string_view remaining, MessageHost &host) {
    if (const std::optional<std::u16string> bookmark = ParseBookmarkForm(remaining)) {
        host.AddBookmark(*bookmark);
        return;
    }
    for (const std::u16string &token : SplitEntries(remaining)) {
        const std::u16string path = FullEntryPath(token);
        if (path.size() <= kMaxEntryChars)
            host.AddFiles(path);
    }
}

} // namespace velmor
