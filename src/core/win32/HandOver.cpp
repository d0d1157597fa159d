// Hand-over of a start's command text to the running player, and its local counterpart.
#include "core/win32/HandOver.h"

#include "base/win32/Handles.h"
#include "base/win32/ShellLibrary.h"
#include "core/AppPaths.h"
#include "core/CommandLine.h"
#include "core/PackageInstall.h"
#include "core/win32/App.h"
#include "platform/win32/WideText.h"
#include "ipc/MessageCodes.h"
#include "ipc/win32/UserMessages.h"

#include <algorithm>

namespace velmor {
namespace {

constexpr LONG kBurstMaxCount = 65535;
// The most the burst semaphore may keep a start waiting after its delivery, whoever holds its
// count up: the instance probe's own answer time-out. A burst delivers well within it.
constexpr DWORD kBurstBudgetMs = 5000;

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
    explicit Semaphore(const std::wstring &name) {
        handle_.Reset(CreateSemaphoreW(nullptr, 0, kBurstMaxCount, name.c_str()));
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
    for (const std::u16string &token : SplitEntries(text)) {
        if (const std::optional<std::u16string> path = FullEntryPath(token))
            SendWideCopyData(player, nullptr, copydata::kAddFileWide, *path);
    }
}

// Milliseconds left until deadline (0 when it has passed).
DWORD Left(ULONGLONG deadline) {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

// The first start of a burst stays while others still announce deliveries, so that its
// "play the first entry" is not followed by entries it never waited for. Never past deadline:
// a count that someone else holds up must not keep the start forever.
void Linger(Semaphore &semaphore, ULONGLONG deadline) {
    Sleep(std::min<DWORD>(200, Left(deadline)));
    while (Left(deadline) > 0) {
        if (semaphore.Wait(std::min<DWORD>(100, Left(deadline)))) {
            semaphore.Release();
            Sleep(std::min<DWORD>(100, Left(deadline)));
            continue;
        }
        if (!semaphore.Wait(std::min<DWORD>(900, Left(deadline))))
            return;
        semaphore.Release();
    }
}

} // namespace

std::optional<std::u16string> FullEntryPath(std::u16string_view token) {
    const std::wstring text = W(token);
    if (text.empty() || ShellPathIsUrl(text.c_str()))
        return std::u16string(token);
    // Room for one character beyond the entry limit, so that a longer full path shows.
    std::wstring full(kMaxEntryChars + 2, L'\0');
    const DWORD length = GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()),
                                          full.data(), nullptr);
    if (length == 0)
        return std::u16string(token);
    if (length > kMaxEntryChars)
        return std::nullopt;
    return U(std::wstring_view(full.data(), length));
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

    Semaphore semaphore(W(HandOverSemaphoreName(app.className)));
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
    const ULONGLONG deadline = GetTickCount64() + kBurstBudgetMs;
    semaphore.Wait(Left(deadline));
    if (first) {
        if (plainOpen)
            SendUserCode(player, code::kPlayFirst);
        Linger(semaphore, deadline);
    }
    return kExitCode;
}

void OpenLocally(std::u16string_view remaining, MessageHost &host) {
    if (const std::optional<std::u16string> bookmark = ParseBookmarkForm(remaining)) {
        host.AddBookmark(*bookmark);
        return;
    }
    for (const std::u16string &token : SplitEntries(remaining)) {
        if (const std::optional<std::u16string> path = FullEntryPath(token))
            host.AddFiles(*path);
    }
}

} // namespace velmor
