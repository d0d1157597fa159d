// The player's host over the App, its clock, and playback control over the plug-in hosts.
#include "core/win32/AppPlayer.h"

#include "core/win32/App.h"
#include "ipc/MessageCodes.h"

#include <vector>

namespace velmor {
namespace {

// The main window's timer id of the playback clock.
constexpr UINT_PTR kPlaybackTimerId = 0x7650;

} // namespace

AppPlayer::AppPlayer(App &app) : app_(app) {
    PlayerContext context{
        *app.config,
        *app.ini,
        *app.fs,
        *this,
        {app.paths.defaultPlaylistM3u8, app.paths.defaultPlaylistM3u, app.paths.playlistBaseDir},
        {GetTickCount(), GetCurrentProcessId()}};
    player_ = std::make_unique<Player>(context);
}

AppPlayer::~AppPlayer() {
    StopPlaybackControl();
}

HWND AppPlayer::MainWindow() const {
    return app_.mainWindow ? app_.mainWindow->Handle() : nullptr;
}

void AppPlayer::StartPlaybackControl() {
    if (backend_ || !app_.plugins)
        return;
    PluginHost &host = app_.plugins->Host();
    InputPluginHost *inputs = host.Inputs();
    if (!inputs)
        return;
    backend_ = std::make_unique<Win32PlaybackBackend>(*inputs, host.Outputs(), *app_.config,
                                                      [this] { return MainWindow(); });
    player_->StartPlaybackControl(*backend_, *this, seams_);
    if (app_.audio)
        app_.audio->Attach(*player_, *backend_);
    streamInfo_ = InstallStreamInfoSink(*player_->Controller());
    // File information about the file now playing falls back on its module, and decoding by
    // playing is refused for that module: playing it for someone else would end the user's.
    if (ExtendedInfoHost *info = host.ExtendedInfo())
        info->SetNowPlayingQuery([backend = backend_.get()] {
            Win32PlaybackBackend::Playing now = backend->NowPlaying();
            return NowPlaying{now.module, std::move(now.path)};
        });
}

void AppPlayer::StopPlaybackControl() {
    if (!backend_)
        return;
    // Waits out a setInfo still inside the controller; later ones are dropped.
    streamInfo_.reset();
    player_->StopPlaybackControl();
    // Decoding has stopped: the callbacks, the plug-in hosts and the analyser let go of the
    // player's sound path and of the backend.
    if (app_.audio)
        app_.audio->Detach();
    // Before the backend the query reads goes; the query lock waits out a query running now.
    if (app_.plugins)
        if (ExtendedInfoHost *info = app_.plugins->Host().ExtendedInfo())
            info->SetNowPlayingQuery(nullptr);
    backend_.reset();
}

bool AppPlayer::OnTimer(UINT_PTR id) {
    if (id != kPlaybackTimerId)
        return false;
    player_->OnPlaybackTimer();
    return true;
}

void AppPlayer::PostEndOfTrack() {
    if (HWND window = MainWindow())
        PostMessageW(window, kEndOfTrackMessage, 0, 0);
}

void AppPlayer::SendEndOfTrack() {
    if (HWND window = MainWindow())
        SendMessageW(window, kEndOfTrackMessage, 0, 0);
}

std::u16string AppPlayer::String(int id) {
    return app_.String(id);
}

// The open-files dialog comes with the classic windows.
void AppPlayer::OpenFiles() {}

bool AppPlayer::InputFileInfo(std::u16string_view path, bool current, std::u16string &title,
                              int32_t &lengthMs) {
    InputPluginHost *inputs = app_.plugins ? app_.plugins->Host().Inputs() : nullptr;
    InputModule *module = inputs ? inputs->FindInputModule(path) : nullptr;
    if (!module)
        return false;
    int length = -1;
    inputs->GetFileInfo(*module, current ? std::nullopt : std::optional<std::u16string_view>(path),
                        &title, &length);
    lengthMs = length;
    return true;
}

std::optional<std::u16string> AppPlayer::ExtendedInfo(std::u16string_view path,
                                                      std::u16string_view field) {
    ExtendedInfoHost *info = app_.plugins ? app_.plugins->Host().ExtendedInfo() : nullptr;
    if (!info)
        return std::nullopt;
    std::vector<char16_t> value(kTagValueChars + 1, u'\0');
    if (info->GetExtendedFileInfo(path, field, value.data(), static_cast<int32_t>(value.size())) ==
        0)
        return std::nullopt;
    value.back() = u'\0';
    return std::u16string(value.data());
}

Dispatchable *AppPlayer::TitleFormatter() {
    return app_.plugins ? app_.plugins->Host().Components().TitleFormatter() : nullptr;
}

bool AppPlayer::StartTimer(int intervalMs) {
    HWND window = MainWindow();
    timerRunning_ =
        window && SetTimer(window, kPlaybackTimerId, static_cast<UINT>(intervalMs), nullptr) != 0;
    return timerRunning_;
}

void AppPlayer::StopTimer() {
    if (!timerRunning_)
        return;
    timerRunning_ = false;
    if (HWND window = MainWindow())
        KillTimer(window, kPlaybackTimerId);
}

} // namespace velmor
