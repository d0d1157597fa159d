// What the main window's message codes and notices reach: the one playlist, the playback
// controller over the plug-in hosts, the configuration, and the observer messages the player
// sends or posts to its own main window (603, 3002, 3003/13003, 636/637).
#pragma once

#include "ipc/MessageCodes.h"
#include "playback/PlaybackController.h"
#include "host/win32/PlaybackBackendWin32.h"
#include "playlist/Playlist.h"
#include "playlist/Titles.h"
#include "services/RandomNumberApi.h"

#include <windows.h>

#include <memory>

namespace velmor {

struct App;
class HostSubsystems;

// UI thread, except what the interfaces allow other threads (PostNotice, PostEndOfTrack, the
// playlist settings and OnPlaylistChanged). app must outlive it. The playlist exists from
// construction; the controller from StartPlaybackControl (after the plug-in hosts are loaded)
// until StopPlaybackControl: until then the playback codes answer as a stopped player.
class PlayerMessageHost final : public MessageHost,
                                public PlaybackNotifier,
                                public PlaylistObserver,
                                public PlaylistSettings {
public:
    PlayerMessageHost(App &app, MessageState &state);
    ~PlayerMessageHost() override;
    PlayerMessageHost(const PlayerMessageHost &) = delete;
    PlayerMessageHost &operator=(const PlayerMessageHost &) = delete;

    // The main window the notices go to (null: none are sent).
    void SetWindow(HWND window) { window_ = window; }
    void StartPlaybackControl();
    // Stops playback and the setInfo feed; the controller is gone afterwards.
    void StopPlaybackControl();

    [[nodiscard]] Playlist &ThePlaylist() { return playlist_; }
    // Null before StartPlaybackControl and after StopPlaybackControl.
    [[nodiscard]] PlaybackController *Controller() { return controller_.get(); }

    // WM_USER+2 from an input plug-in.
    void OnEndOfTrack();
    // A WM_COMMAND number; false when no one here handles it.
    bool OnCommand(int id);

    // ---- MessageHost ----
    void RequestClose() override;
    void WriteConfig(int mode) override;
    bool NoRegistry() override;
    void Notify(NotifyKind kind) override;
    void Command(int id) override;
    void PlayFirst() override;
    int PlaybackStatus() override;
    std::int32_t PositionMs() override;
    std::int32_t LengthSeconds() override;
    int Seek(std::int32_t targetMs) override;
    bool Shuffle() override;
    bool Repeat() override;
    bool ManualAdvance() override;
    void MarkTitleChanged() override;
    int Volume() override;
    void SetVolume(int volume) override;
    int Balance() override;
    void SetBalance(int balance) override;
    int EqValue(int index) override;
    void SetEqValue(int index, std::uint8_t value) override;
    StreamFigures Stream() override;
    void AddFiles(std::u16string_view name) override;
    void AddEntry(std::u16string_view path, const std::u16string *title,
                  std::int32_t length) override;
    bool ClearPlaylist() override;
    void ChangeDirectory(std::u16string_view dir) override;
    std::int32_t SavePlaylists() override;
    void SetPosition(std::int32_t position) override;
    std::int32_t Count() override;
    std::int32_t Position() override;
    std::optional<std::u16string> EntryFile(std::int32_t position) override;
    std::optional<std::u16string> EntryTitle(std::int32_t position) override;
    std::optional<std::string> EntryFileAnsi(std::int32_t position) override;
    void SetCurrentFile(std::u16string_view path) override;
    void MarkUnread(const std::u16string *prefix) override;
    std::int32_t NextSelected(std::int32_t position) override;
    std::int32_t SelectedCount() override;
    void AddBookmark(std::u16string_view path) override;
    std::u16string CurrentSkin() override;
    void ChangeSkin(std::u16string_view name) override;
    bool IsOtherProgram(std::u16string_view path) override;
    TitleHost &Titles() override;

    // ---- PlaybackNotifier ----
    void PostNotice(ChangeKind kind) override;
    void PostEndOfTrack() override;
    void SendStarted(std::string_view ansiPath, std::u16string_view path) override;
    bool StartNoticesSuppressed() override;
    int AskNextIndex() override;
    int AskPreviousIndex() override;
    std::u16string String(int id) override;
    void SetCaption(std::u16string_view caption, ChangeKind kind) override;
    void ShowPlayState(PlayStatus status) override;
    void ShowStarted(bool resetPosition) override;
    void ShowTime(int seconds) override;
    void SetStopAfterCurrentMarks(bool checked) override;
    void OpenFiles() override;

    // ---- PlaylistObserver ----
    void OnPlaylistChanged() override;

    // ---- PlaylistSettings ----
    bool ReadInfoOnAdd() override;
    int32_t ShuffleMorphRate() override;
    bool KeepOnClear() override;
    std::optional<std::u16string> FullPath(std::u16string_view path) override;

private:
    class PlaylistLink;
    class TitleLink;

    [[nodiscard]] bool Flag(Key key) const;
    void ToggleFlag(Key key);
    [[nodiscard]] int Ask(std::uint32_t code);
    // The plug-in host's subsystems; null when start-up did not install them.
    [[nodiscard]] HostSubsystems *Hosts() const;

    App &app_;
    MessageState &state_;
    HWND window_ = nullptr;
    SharedRandom random_;
    Playlist playlist_;
    std::unique_ptr<PlaylistLink> link_;
    std::unique_ptr<TitleLink> titleLink_;
    std::unique_ptr<PlayerTitleSource> titles_;
    std::unique_ptr<Win32PlaybackBackend> backend_;
    Win32PlaybackClock clock_;
    PlaybackSeams seams_;
    std::unique_ptr<PlaybackController> controller_;
};

} // namespace velmor
