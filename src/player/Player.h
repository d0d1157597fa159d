// The player: the one playlist, playback control over the backend the plug-in host supplies,
// the command table and the observer list. Every front end (the message interface, the windows,
// the tray, velmorctl through the message interface) drives it through its operations and
// commands and watches it through PlayerObserver; none of them owns any of it.
#pragma once

#include "base/ObserverList.h"
#include "base/Random.h"
#include "config/ConfigKeys.h"
#include "playback/PlaybackController.h"
#include "player/MediaLibrary.h"
#include "player/ModelPlaybackPlaylist.h"
#include "player/PlayerAudio.h"
#include "player/PlayerObserver.h"
#include "player/PlaylistLoads.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistLoader.h"
#include "playlist/PlaylistWriters.h"
#include "playlist/Titles.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class ConfigPlaybackSettings;
class ConfigStore;
class Dialogs;
class FileSystem;
class ProfileFile;

// What the player asks of the program around it (App implements it over the main window and
// the plug-in hosts). UI thread, except PostEndOfTrack.
class PlayerHost {
public:
    // Queues the end-of-track handling on the UI thread (WM_USER+2 posted to the main window).
    // Any thread.
    virtual void PostEndOfTrack() = 0;
    // The end-of-track message through the main window now (sent, so subclassing plug-ins see
    // it before the player handles it).
    virtual void SendEndOfTrack() = 0;
    // String id of the resource module; empty when missing.
    [[nodiscard]] virtual std::u16string String(int id) = 0;

    // ---- title lookups through the plug-in host (false / nullopt / null before it loads) ----
    // The input plug-in's title and length (ms, -1 unknown) for path; see TitleHost.
    virtual bool InputFileInfo(std::u16string_view path, bool current, std::u16string &title,
                               int32_t &lengthMs) = 0;
    [[nodiscard]] virtual std::optional<std::u16string> ExtendedInfo(std::u16string_view path,
                                                                     std::u16string_view field) = 0;
    [[nodiscard]] virtual Dispatchable *TitleFormatter() = 0;

    // ---- playlist files (each has none by default) ----
    // The playlist-manager service's interface; null when no component provides it. It is
    // called from the UI thread and from the background loads' worker.
    [[nodiscard]] virtual Dispatchable *PlaylistManager() { return nullptr; }
    // Shell shortcuts, resolved on the UI thread.
    [[nodiscard]] virtual ShortcutResolver *Shortcuts() { return nullptr; }
    // Fetches playlist addresses into a file; called on the UI thread or the worker.
    [[nodiscard]] virtual PlaylistDownloader *Downloader() { return nullptr; }
    // The file extensions of the loaded input plug-ins, without dots: what folder scans take.
    [[nodiscard]] virtual std::vector<std::string> InputExtensions() { return {}; }
    // The open-files dialog's filter (pairs of text and patterns, each zero-terminated, ended
    // by an empty text), built from the input plug-ins.
    [[nodiscard]] virtual std::u16string OpenFilesFilter() { return {}; }
    // Any thread: a background load has something to show or append; the UI thread is to call
    // Player::CollectLoads soon.
    virtual void WakeForLoads() {}
    // The window the player's dialogs and boxes belong to (0: none).
    [[nodiscard]] virtual std::uintptr_t DialogOwner() { return 0; }
    // Opens a file the player wrote (the HTML view) for the user: false when nothing took it.
    virtual bool OpenDocument(std::u16string_view path) {
        (void)path;
        return false;
    }
    // A new unique file in the temporary folder whose name begins with prefix; empty when none
    // can be made.
    [[nodiscard]] virtual std::u16string TemporaryFileName(std::u16string_view prefix) {
        (void)prefix;
        return {};
    }

protected:
    ~PlayerHost() = default;
};

// The player's own files.
struct PlayerFiles {
    std::u16string m3u8;         // "Velmor.m3u8": the default list, read at start
    std::u16string m3u;          // "Velmor.m3u": its ANSI copy, read when there is no m3u8
    std::u16string baseDir;      // `m3ubase`: relative entries of the default list
    std::u16string bookmarks;    // "Velmor.bm"
    std::u16string downloadFile; // "Velmor.tmp": playlist addresses are fetched into it
};

// Everything the player is built over; all must outlive it.
struct PlayerContext {
    ConfigStore &config;
    ProfileFile &ini; // read at the moment a rule needs it (`rmudhack`)
    FileSystem &fs;   // full paths, wildcard listings, short forms, the list files
    PlayerHost &host;
    PlayerFiles files;
    std::array<std::uint32_t, 2> shuffleSeed{};
    // Playlist files and folders are read through it (any thread); null: every path is one
    // entry as it is.
    PlaylistFileAccess *listFiles = nullptr;
    // Message boxes and file dialogs; null: none is shown (a dialog counts as cancelled).
    Dialogs *dialogs = nullptr;
};

// Code 126's figures: the stream as the input plug-in last reported it.
struct StreamFigures {
    std::int32_t sampleRateKhz = 0;
    std::int32_t bitrateKbps = 0;
    std::int32_t channels = 0;
};

// Equalizer value indices of the message interface (codes 127/128): the ten bands, then the
// preamplifier, the on switch and the autoload switch.
inline constexpr int kEqBands = 10;
inline constexpr int kEqPreamp = 10;
inline constexpr int kEqEnabled = 11;
inline constexpr int kEqAutoload = 12;

// Thread: the UI thread, except what the playlist and the observer list allow other threads.
// The playlist exists from construction; playback control from StartPlaybackControl (the hosts
// are loaded) until StopPlaybackControl: meanwhile the playback operations answer as a stopped
// player and the playback commands are unhandled.
class Player final {
public:
    explicit Player(const PlayerContext &context);
    ~Player();
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    // ---- parts ----
    [[nodiscard]] Playlist &ThePlaylist() { return playlist_; }
    [[nodiscard]] ConfigStore &Config() { return config_; }
    // The title rules over the running player (codes 297, 298, 851 and the playlist's lookups).
    [[nodiscard]] TitleHost &Titles();
    // Null outside StartPlaybackControl .. StopPlaybackControl.
    [[nodiscard]] PlaybackController *Controller() { return controller_.get(); }
    // The sound path: audio chain, vis data, analyser (exists from construction).
    [[nodiscard]] PlayerAudio &Audio() { return audio_; }
    // The media-library plug-in's window and requests (the message interface gives it its
    // port).
    [[nodiscard]] MediaLibrary &Library() { return library_; }

    // backend, clock and seams must outlive StopPlaybackControl. The player answers the audio
    // seams itself (through Audio()) and passes each on to seams as well.
    void StartPlaybackControl(PlaybackBackend &backend, PlaybackClock &clock, PlaybackSeams &seams);
    // Stops playback; the controller is gone afterwards (decoding has stopped).
    void StopPlaybackControl();

    // ---- observers ----
    // See ObserverList for when Remove may be called.
    void AddObserver(PlayerObserver &observer) { observers_.Add(observer); }
    void RemoveObserver(PlayerObserver &observer) { observers_.Remove(observer); }

    // ---- commands and events ----
    // A WM_COMMAND number through the command table; false when no row takes it now.
    bool Command(int id);
    // WM_USER+2 (1026).
    void OnEndOfTrack();
    // The playback clock's timer fired.
    void OnPlaybackTimer();

    // ---- settings as the front ends toggle and read them ----
    [[nodiscard]] bool Shuffle() const;
    [[nodiscard]] bool Repeat() const;
    // `pladv` is 0: the player stops after each entry.
    [[nodiscard]] bool ManualAdvance() const;
    void ToggleShuffle();
    void ToggleRepeat();
    void ToggleAdvance();

    // ---- playback ----
    // Goes to the first entry and plays it (stopping first when playing); nothing when empty.
    // With the list empty while entries are loading, both wait for them.
    void PlayFirst();
    // The play command: see PlaybackController::Play.
    void Play();
    [[nodiscard]] PlayStatus Status() const;
    // -1 when not playing.
    [[nodiscard]] std::int32_t PositionMs() const;
    // Playing: the module's length in seconds; else the current entry's (-1 unknown).
    [[nodiscard]] std::int32_t LengthSeconds() const;
    // 0 done, 1 past the end (the end-of-track message goes through the main window), -1 not
    // possible (not playing, not seekable, or a section of a larger file). targetMs >= 0.
    int Seek(std::int32_t targetMs);
    // Volume 0-255, balance -127..127 (stored even while playback control is absent).
    [[nodiscard]] int Volume() const;
    void SetVolume(int volume);
    [[nodiscard]] int Balance() const;
    void SetBalance(int balance);
    // Index 0-12 (kEqBands...kEqAutoload); other indices read 0 and set nothing. Setting tells
    // the observers (ChangeKind::Equalizer); a band, the preamp or the switch reaches the
    // audio chain at once.
    [[nodiscard]] int EqValue(int index) const;
    void SetEqValue(int index, std::uint8_t value);
    [[nodiscard]] StreamFigures Stream() const;
    // Code 243: the current title is to be redrawn.
    void InvalidateTitle();

    // ---- playlist ----
    // Every path a user hands the player goes through here: name, expanded when it has
    // wildcards (the matching files of its folder, sorted), then each path recognised and added
    // (shortcuts followed, CD drives as their tracks, folders scanned, playlists read, anything
    // else one entry). Quick paths are in the list when this returns; folders and playlist files
    // load in the background and go in whole when ready, and what is added meanwhile follows
    // them, so the order is always the order of the requests.
    void AddFiles(std::u16string_view name);
    void AddPath(std::u16string_view path);
    // An open-file dialog's selection: one full path, or a folder and then the names, each
    // zero-terminated, ended by an empty text (playlists among them read in place).
    void AddSelection(std::u16string_view selection);
    // A playlist file by its extension: mode >= 1 appends, 0 replaces and plays, < 0 replaces
    // without playing. -1 when no service reads its type (nothing happens then), else 0.
    std::int32_t OpenPlaylist(std::u16string_view path, std::int32_t mode);
    // Background loads: their news is collected on the UI thread when the host is woken.
    void CollectLoads();
    // True while a load asked for is not yet in the list.
    [[nodiscard]] bool Loading() const;
    // Waits for the pending loads and appends them; the actions queued behind them (a play,
    // a position) run only with runActions.
    void SettleLoads(bool runActions);
    // SettleLoads(false), then the worker ends (shutdown: before the components unload).
    void StopLoads();
    // The current position as `pilp` is to store it (pending loads settle first), and the one
    // read at start, applied once the default list is in.
    [[nodiscard]] std::int32_t SettledPosition();
    void RestorePosition(std::int32_t position);
    // One entry, with its title (cut to the title limit) and length in seconds when given; after
    // what is still loading.
    void AddEntry(std::u16string_view path, std::optional<std::u16string_view> title,
                  std::int32_t lengthSeconds);
    // True when there were entries. Loads still pending are dropped (unless `rmudhack` keeps
    // the list).
    bool ClearPlaylist();
    // The entry's file for ANSI callers: its short form when the code page cannot hold the name.
    [[nodiscard]] std::optional<std::string> EntryFileAnsi(std::int32_t position) const;
    // Codes 245/1245: the current entry plays path from now on (its title stays).
    void SetCurrentFile(std::u16string_view path);
    // Code 247: entries whose file begins with prefix (no case) are read again; null: all.
    void MarkUnread(const std::u16string *prefix);
    // The default list files: Velmor.m3u8, then Velmor.m3u, both relative to `m3ubase`, each
    // replaced whole (a failed write leaves the old file). Pending loads settle first. A list
    // file that existed but could not be read at start is never overwritten (false). Unless
    // evenUnchanged, files that already hold the list (nothing changed since they were read or
    // written, both there) are not written again.
    bool SaveDefaultList(bool evenUnchanged = false);
    // At start: Velmor.m3u8 when it exists, else Velmor.m3u (then written out as Velmor.m3u8 at
    // once), read in the background and appended whole.
    void LoadDefaultList();

    // ---- playlist files, bookmarks and the HTML view (the commands' work) ----
    // The open-playlist dialog (mode as OpenPlaylist); 1 when a file was chosen.
    int OpenPlaylistDialog(std::int32_t mode);
    // Command 40202: that dialog replacing the list without playing; afterwards the first
    // entry (of a new shuffle order when shuffle is on) is current.
    void OpenListCommand();
    // The save-playlist dialog: M3U, M3U8 or PLS by the chosen extension; 1 when saved.
    int SavePlaylistDialog();
    // The open-files dialog: the chosen files replace the list and the first one plays.
    void OpenFilesDialog();
    // Writes the list as an M3U (ANSI, or UTF-8 for ".m3u8"; relative paths against the file's
    // folder when relative) or, for ".pls", as PLS. False when the file could not be written.
    bool SavePlaylist(std::u16string_view path, bool relative);
    // Appends one bookmark (ANSI texts) to the bookmark file and tells the observers.
    void AddBookmark(std::string_view ansiPath, std::string_view ansiTitle);
    // A path (double quotes around it dropped) with its title looked up now.
    void AddBookmarkForPath(std::u16string_view path);
    // The current entry (no alternatives, no extra text) as a bookmark.
    void AddCurrentBookmark();
    // The bookmarks as XML into file (at most maxCount of them when it is above 0); false, and
    // nothing written, when the bookmark file cannot be read or file written.
    bool ExportBookmarksXml(std::u16string_view file, int maxCount);
    // Writes the HTML view of the list into a new temporary file and opens it; a failed write
    // is reported in a box (strings 231 and 4).
    void ShowHtmlView();
    // Command 40320: the bookmarks are edited in the media library (string 302).
    void ExplainBookmarkEditing();

private:
    class AudioSeams;
    class PlaybackLink;
    class PlaylistLink;
    class TitleLink;
    class LoaderLink;

    [[nodiscard]] bool Flag(Key key) const;
    void ToggleFlag(Key key);
    void ApplyRestoredPosition();
    [[nodiscard]] LoaderServices UiLoaderServices();
    [[nodiscard]] LoaderSettings CurrentLoaderSettings();
    [[nodiscard]] LoadSetting BackgroundSetting();
    void AddQuickPath(const std::u16string &path);
    void LoadInBackground(PlaylistLoads::Work work, std::function<void(std::int32_t)> done = {});
    void QueueTitleReads(std::int32_t added);
    void ReadTitlesSlice();
    // After a load replaced the list: stop, a fresh shuffle order, the caption, maybe play.
    void ListReplaced(bool startPlaying);
    [[nodiscard]] bool SaveListFile(std::u16string_view path, bool relative,
                                    std::u16string_view baseDir);
    [[nodiscard]] bool SaveListFile(std::u16string_view path, bool relative,
                                    std::u16string_view baseDir, const WritableWalk &walk);
    void TellLoadProgress(const LoadProgress &progress);
    [[nodiscard]] std::u16string DialogFolder();
    void RememberDialogFolder(std::u16string_view chosen);

    ConfigStore &config_;
    ProfileFile &ini_;
    FileSystem &fs_;
    PlayerHost &host_;
    PlayerFiles files_;
    PlaylistFileAccess *listFiles_;
    Dialogs *dialogs_;

    ObserverList<PlayerObserver> observers_;
    PlayerAudio audio_;
    SharedRandom random_;
    Playlist playlist_;
    ModelPlaybackPlaylist playbackPlaylist_{playlist_};
    std::unique_ptr<PlaylistLink> playlistLink_;
    std::unique_ptr<TitleLink> titleLink_;
    std::unique_ptr<PlayerTitleSource> titleSource_;
    std::unique_ptr<PlaybackLink> playbackLink_;
    std::unique_ptr<ConfigPlaybackSettings> playbackSettings_;
    std::unique_ptr<AudioSeams> audioSeams_;
    std::unique_ptr<PlaybackController> controller_;
    MediaLibrary library_;
    std::unique_ptr<LoaderLink> loaderLink_;
    std::unique_ptr<PlaylistLoads> loads_;
    // The default list file existed but could not be read: it is kept as it is on disk.
    bool keepDefaultList_ = false;
    // The list's revision when the default list files last held it; none yet.
    std::optional<std::uint64_t> savedRevision_;
    // One open-playlist, save-playlist and open-files dialog at a time.
    bool dialogOpen_ = false;
    std::u16string lastSaveName_;
    // Index ranges whose titles are still to be read (`riol`), oldest first.
    std::deque<std::pair<std::int32_t, std::int32_t>> titleReads_;
    // RestorePosition's position until it is applied: a close before the list is in drops the
    // queued actions, and the position stored must still be this one.
    std::optional<std::int32_t> restoredPosition_;
};

} // namespace velmor
