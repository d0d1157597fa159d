// The player: the one playlist, playback control over the backend the plug-in host supplies,
// the command table and the observer list. Every front end (the message interface, the windows,
// the tray, velmorctl through the message interface) drives it through its operations and
// commands and watches it through PlayerObserver; none of them owns any of it.
#pragma once

#include "base/ObserverList.h"
#include "base/Random.h"
#include "config/ConfigKeys.h"
#include "playback/PlaybackController.h"
#include "player/ModelPlaybackPlaylist.h"
#include "player/PlayerAudio.h"
#include "player/PlayerObserver.h"
#include "playlist/M3u8Minimal.h"
#include "playlist/Playlist.h"
#include "playlist/Titles.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

class ConfigPlaybackSettings;
class ConfigStore;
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
    // Command 40029: the open-files dialog.
    virtual void OpenFiles() = 0;

    // ---- title lookups through the plug-in host (false / nullopt / null before it loads) ----
    // The input plug-in's title and length (ms, -1 unknown) for path; see TitleHost.
    virtual bool InputFileInfo(std::u16string_view path, bool current, std::u16string &title,
                               int32_t &lengthMs) = 0;
    [[nodiscard]] virtual std::optional<std::u16string> ExtendedInfo(std::u16string_view path,
                                                                     std::u16string_view field) = 0;
    [[nodiscard]] virtual Dispatchable *TitleFormatter() = 0;

protected:
    ~PlayerHost() = default;
};

// Everything the player is built over; all must outlive it.
struct PlayerContext {
    ConfigStore &config;
    ProfileFile &ini; // read at the moment a rule needs it (`rmudhack`)
    FileSystem &fs;   // full paths, wildcard listings, short forms, the default list files
    PlayerHost &host;
    DefaultListFiles lists;
    std::array<std::uint32_t, 2> shuffleSeed{};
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
    void PlayFirst();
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
    // name, expanded when it has wildcards (the matching files of its folder, sorted), added.
    void AddFiles(std::u16string_view name);
    // One entry, with its title (cut to the title limit) and length in seconds when given.
    void AddEntry(std::u16string_view path, std::optional<std::u16string_view> title,
                  std::int32_t lengthSeconds);
    // True when there were entries.
    bool ClearPlaylist();
    // The entry's file for ANSI callers: its short form when the code page cannot hold the name.
    [[nodiscard]] std::optional<std::string> EntryFileAnsi(std::int32_t position) const;
    // Codes 245/1245: the current entry plays path from now on (its title stays).
    void SetCurrentFile(std::u16string_view path);
    // Code 247: entries whose file begins with prefix (no case) are read again; null: all.
    void MarkUnread(const std::u16string *prefix);
    // The default list files (Velmor.m3u8 and Velmor.m3u); a failed write leaves them as they
    // were. Loading replaces the list.
    bool SaveDefaultList();
    void LoadDefaultList();

private:
    class AudioSeams;
    class PlaybackLink;
    class PlaylistLink;
    class TitleLink;

    [[nodiscard]] bool Flag(Key key) const;
    void ToggleFlag(Key key);

    ConfigStore &config_;
    ProfileFile &ini_;
    FileSystem &fs_;
    PlayerHost &host_;
    DefaultListFiles lists_;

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
};

} // namespace velmor
