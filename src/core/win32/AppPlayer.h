// The player as the App builds it: its host (the main window, the resources and the plug-in
// host's title lookups), the playback clock on the main window's timer, and playback control
// over the plug-in hosts from the moment they are loaded.
#pragma once

#include "host/win32/ExtendedInfoHost.h"
#include "host/win32/InputCallbacks.h"
#include "host/win32/PlaybackBackendWin32.h"
#include "player/Player.h"
#include "playlist/win32/ShortcutResolverWin32.h"

#include <windows.h>

#include <memory>
#include <optional>

namespace velmor {

struct App;

// The main window's private message that tells the UI thread a background load has news
// (posted by the load's worker; the window calls Player::CollectLoads).
inline constexpr UINT kLoadsReadyMessage = WM_APP + 0x2C1;

// Playlist addresses are fetched into a file. The downloader itself comes with the network
// part; until then only the test seam answers: VELMOR_TEST_DOWNLOADS names a file of
// "address<TAB>local file" lines (UTF-8), and an address found there is "downloaded" by
// copying that file. Any thread.
class SeamDownloader final : public PlaylistDownloader {
public:
    bool Download(std::u16string_view url, std::u16string_view file) override;
};

// UI thread, except PostEndOfTrack. app must outlive it; made once the configuration and the
// paths exist, before the main window.
class AppPlayer final : public PlayerHost, public PlaybackClock {
public:
    explicit AppPlayer(App &app);
    ~AppPlayer();
    AppPlayer(const AppPlayer &) = delete;
    AppPlayer &operator=(const AppPlayer &) = delete;

    [[nodiscard]] Player &Get() { return *player_; }

    // Playback control over the plug-in hosts (they are loaded, the main window exists); the
    // modules' setInfo reaches the controller from here on.
    void StartPlaybackControl();
    // Stops playback and the setInfo feed; the controller is gone afterwards.
    void StopPlaybackControl();

    // WM_TIMER of the main window: true when it was the playback clock's.
    bool OnTimer(UINT_PTR id);

    // ---- PlayerHost ----
    void PostEndOfTrack() override;
    void SendEndOfTrack() override;
    std::u16string String(int id) override;
    bool InputFileInfo(std::u16string_view path, bool current, std::u16string &title,
                       int32_t &lengthMs) override;
    std::optional<std::u16string> ExtendedInfo(std::u16string_view path,
                                               std::u16string_view field) override;
    Dispatchable *TitleFormatter() override;
    Dispatchable *PlaylistManager() override;
    ShortcutResolver *Shortcuts() override;
    PlaylistDownloader *Downloader() override { return &downloader_; }
    std::vector<std::string> InputExtensions() override;
    std::u16string OpenFilesFilter() override;
    void WakeForLoads() override;
    std::uintptr_t DialogOwner() override;
    bool OpenDocument(std::u16string_view path) override;
    std::u16string TemporaryFileName(std::u16string_view prefix) override;

    // ---- PlaybackClock ----
    std::uint32_t NowMs() override { return GetTickCount(); }
    bool StartTimer(int intervalMs) override;
    void StopTimer() override;

private:
    [[nodiscard]] HWND MainWindow() const;
    // The input plug-ins, loaded now when asked on the UI thread before the start has (it
    // leaves them until after the first paint); null without a plug-in host.
    [[nodiscard]] InputPluginHost *Inputs();
    [[nodiscard]] ExtendedInfoHost *Info();

    App &app_;
    std::unique_ptr<PlaylistFileAccess> listFiles_;
    SeamDownloader downloader_;
    std::unique_ptr<ShortcutResolverWin32> shortcuts_;
    std::unique_ptr<Player> player_;
    std::unique_ptr<Win32PlaybackBackend> backend_;
    PlaybackSeams seams_;
    std::optional<StreamInfoInstallation> streamInfo_;
    bool timerRunning_ = false;
};

} // namespace velmor
