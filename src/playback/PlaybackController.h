// The state machine of the one current playback: turns commands, message codes and the
// end-of-track message into calls on the chosen input module, keeps the playing, paused and busy
// flags, volume and pan, the stream information, and tells the main window what changed.
#pragma once

#include "config/ConfigKeys.h"
#include "playback/StreamInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class ConfigStore;

// Kinds of the "something changed" notice (WM_USER code 603).
enum class ChangeKind : int {
    Title = 0,
    VolumeOrPan = 1,
    PlayState = 2,
    Equalizer = 3,
    StreamInfo = 4,
    TitleStopped = 6,
};

// The WM_COMMAND numbers the controller handles.
namespace playcmd {
inline constexpr int kPrevious = 40044;
inline constexpr int kPlay = 40045;
inline constexpr int kPause = 40046;
inline constexpr int kStop = 40047;
inline constexpr int kNext = 40048;
inline constexpr int kForward5s = 40060;
inline constexpr int kBack5s = 40061;
inline constexpr int kBack5sAlias = 40144;
inline constexpr int kFadeStop = 40147;
inline constexpr int kForward5sAlias = 40148;
inline constexpr int kFirst = 40154;
inline constexpr int kStopAfterCurrent = 40157;
inline constexpr int kLast = 40158;
} // namespace playcmd

// Answer of IPC status code 104.
enum class PlayStatus : int { Stopped = 0, Playing = 1, Paused = 3 };

// Result of a module's play that stops at once, without trying further entries.
inline constexpr int kPlayAbort = -31337;
// failureBudget value meaning "not armed".
inline constexpr int kBudgetUnset = -2;
// Captions are formatted into this many UTF-16 units, terminator included.
inline constexpr std::size_t kCaptionBuffer = 388;
// Audit texts kept ("audit://" entries), oldest overwritten first.
inline constexpr std::size_t kAuditSlots = 10;
// Step of the 5-second seek commands, in ms.
inline constexpr int kSeekStepMs = 5000;

// One input module chosen for a path, with its output already bound. Owned by the backend and
// valid while the backend lives. UI thread, except OutputTimeMs and LengthMs (any thread).
class PlaybackModule {
public:
    virtual ~PlaybackModule() = default;
    // 0 on success; kPlayAbort stops without trying further entries; other values fail.
    [[nodiscard]] virtual int Play(std::u16string_view path) = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Unpause() = 0;
    [[nodiscard]] virtual int OutputTimeMs() = 0;
    [[nodiscard]] virtual int LengthMs() = 0; // -1 when unknown
    virtual void SetOutputTimeMs(int ms) = 0;
    virtual void SetVolume(int volume) = 0; // 0..255
    virtual void SetPan(int pan) = 0;       // -127..127
    [[nodiscard]] virtual bool Seekable() = 0;
    // The bound output module drops buffered audio and counts on from timeMs.
    virtual void FlushOutput(int timeMs) = 0;
};

// The input and output plug-in hosts as the controller sees them. UI thread.
class PlaybackBackend {
public:
    virtual ~PlaybackBackend() = default;
    // The module for path with the configured output module bound into it, or null when no
    // module takes the path or the output cannot be bound.
    [[nodiscard]] virtual PlaybackModule *Open(std::u16string_view path) = 0;
    // The path in the system code page (the short form when the code page cannot hold it).
    [[nodiscard]] virtual std::string AnsiPath(std::u16string_view path) = 0;
};

// The playlist operations playback uses, by 0-based index. UI thread. Out-of-range indices give
// neutral values and change nothing.
class PlaybackPlaylist {
public:
    virtual ~PlaybackPlaylist() = default;
    [[nodiscard]] virtual int Count() = 0;
    [[nodiscard]] virtual int Current() = 0;
    // Makes index current; returns it, or -1 when it was out of range (clamped).
    virtual int SetCurrent(int index) = 0;
    // Moves current by delta (kStepEndOfTrack: the end-of-track advance with alternatives and
    // repeat counts); the new current, or -1 when it hit either end (clamped).
    virtual int Step(int delta) = 0;
    // Moves through the shuffle order (kShuffleReset forgets the order; it is rebuilt at the
    // next step); 1 when the order wrapped or was clamped, else 0.
    virtual int ShuffleStep(int delta) = 0;
    // Path (the playing alternative's while one plays) and title of the current entry; false
    // when there is none.
    [[nodiscard]] virtual bool CurrentPathAndTitle(std::u16string *path, std::u16string *title) = 0;
    // Looks the entry's title and length up again now.
    virtual void RefreshInfo(int index) = 0;
    [[nodiscard]] virtual bool HasMoreAlternatives(int index) = 0;
    // Moves the current entry on to its next alternative item; false when there is none.
    virtual bool NextAlternative() = 0;
    [[nodiscard]] virtual bool HasExtraInfo(int index) = 0;
    // Playback started another entry: the "current entry was deleted" state ends.
    virtual void ClearCurrentDeleted() = 0;

    static constexpr int kStepEndOfTrack = -33;
    static constexpr int kShuffleReset = -666;
};

// The main window as the controller sees it. UI thread, except PostNotice and PostEndOfTrack,
// which the decoding threads may call too (they only post).
class PlaybackNotifier {
public:
    virtual ~PlaybackNotifier() = default;
    // Posts WM_USER code 603 with kind.
    virtual void PostNotice(ChangeKind kind) = 0;
    // Posts WM_USER+2 (1026) to the main window.
    virtual void PostEndOfTrack() = 0;
    // Sends 3003 (ANSI path) and 13003 (UTF-16 path): a file started playing.
    virtual void SendStarted(std::string_view ansiPath, std::u16string_view path) = 0;
    // True while IPC 3007 suppresses the started notices.
    [[nodiscard]] virtual bool StartNoticesSuppressed() = 0;
    // Asks 636 / 637; -1 when nobody answered with an index.
    [[nodiscard]] virtual int AskNextIndex() = 0;
    [[nodiscard]] virtual int AskPreviousIndex() = 0;
    // The string table entry id (366 and 367 are used); empty when missing.
    [[nodiscard]] virtual std::u16string String(int id) = 0;
    // Sets the main window caption (at most kCaptionBuffer - 1 units), restarts its scrolling,
    // updates the tray tip and the scripting callbacks, then posts 603 with kind.
    virtual void SetCaption(std::u16string_view caption, ChangeKind kind) = 0;
    // The play-state indicator and the display of the stopped state.
    virtual void ShowPlayState(PlayStatus status) = 0;
    // Playback started: refresh the main window, start its 100 ms position timer, and put the
    // position bar at 0 when resetPosition.
    virtual void ShowStarted(bool resetPosition) = 0;
    // The time display after a step seek, in whole seconds.
    virtual void ShowTime(int seconds) = 0;
    // The stop-after-current check marks (main menu and play-control menu).
    virtual void SetStopAfterCurrentMarks(bool checked) = 0;
    // Command 40029: the open-files dialog.
    virtual void OpenFiles() = 0;
};

// The audio chain, analyser, equalizer and plug-in seams that later subsystems fill. UI thread,
// except ChannelsChanged (decoding threads). The defaults do nothing.
class PlaybackSeams {
public:
    virtual ~PlaybackSeams() = default;
    // "autoload_eq": loads the preset stored for path, else "Default"; true when one was loaded.
    virtual bool AutoloadEqualizer(std::u16string_view path) {
        (void)path;
        return false;
    }
    virtual void SetAnalyzerMode(int mode) { (void)mode; }
    virtual void ReinitEqualizer() {}
    virtual void FreeEqualizer() {}
    // After a successful start: the configured vis plug-in ("visplugin_autoexec") and DSP module.
    virtual void StartConfiguredVis() {}
    virtual void LoadConfiguredDsp() {}
    // The shaded equalizer window's volume and balance sliders.
    virtual void VolumeShown() {}
    virtual void PanShown() {}
    virtual void ChannelsChanged(int channels) { (void)channels; }
    // True when the decoding service drives a module and took the end-of-track signal itself.
    virtual bool ClaimEndOfTrack() { return false; }
};

// Time source and sleeping, in ms.
class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    [[nodiscard]] virtual std::uint32_t NowMs() = 0; // since system start
    virtual void SleepMs(int ms) = 0;
};

// Thread: every method on the UI thread, except SetInfo and the stream-information getters
// (any thread). Re-entrant calls (a plug-in answering a notice by sending another command) are
// safe: starts and stops bracket themselves with `busy`. All collaborators must outlive the
// controller. The configuration supplies volume, pan, sa, autoload_eq, pladv, shuffle, repeat
// and dotasknum, read at the time of each call.
class PlaybackController final : public StreamInfoSink {
public:
    PlaybackController(PlaybackBackend &backend, PlaybackPlaylist &playlist,
                       PlaybackNotifier &notifier, PlaybackClock &clock, ConfigStore &config,
                       PlaybackSeams &seams);
    PlaybackController(const PlaybackController &) = delete;
    PlaybackController &operator=(const PlaybackController &) = delete;

    // ---- operations ----
    void StartPlayback(std::u16string_view path);
    // Stop if playing, then start the current playlist entry (nothing when there is none).
    void PlayCurrent();
    // quiet: leave the main window's display alone.
    void StopPlayback(bool quiet);
    void Pause();
    void Unpause();
    void TogglePause();
    // Seeks to ms as given (IPC 106, position bar, jump dialog).
    void SeekTo(int ms);
    // +/- kSeekStepMs from the position, not below 0; a step past the known end ends the track.
    void SeekBy(int deltaMs);
    void FadeStop();
    void Next();
    void Previous();
    void First();
    void Last();
    void ToggleStopAfterCurrent();
    // WM_USER+2 (1026).
    void OnEndOfTrack();
    // A WM_COMMAND number; false when it is not a playback command.
    bool Command(int id);
    // Clamped to 0..255 / -127..127, stored in the configuration, passed to the module.
    void SetVolume(int volume);
    void SetPan(int pan);

    // StreamInfoSink: the modules' setInfo (decoding threads).
    void SetInfo(std::int32_t bitrateKbps, std::int32_t sampleRateKhz, std::int32_t channels,
                 std::int32_t synch) noexcept override;

    // ---- state ----
    [[nodiscard]] bool Playing() const { return playing_; }
    [[nodiscard]] bool Paused() const { return paused_; }
    [[nodiscard]] bool Busy() const { return busy_; }
    [[nodiscard]] PlayStatus Status() const;
    [[nodiscard]] PlaybackModule *CurrentModule() const { return currentModule_; }
    [[nodiscard]] int FailureBudget() const { return failureBudget_; }
    [[nodiscard]] bool StopAfterCurrent() const { return stopAfterCurrent_; }
    // 1 while the end-of-track handler advances, 2 when that advance ends in a stop, else 0.
    [[nodiscard]] int AdvanceState() const { return advanceState_; }
    [[nodiscard]] int Volume() const;
    [[nodiscard]] int Pan() const;
    // Length of the current stream in whole seconds (-1 unknown or no module; 1 for short
    // streams); position in ms (0 without a module).
    [[nodiscard]] int LengthSeconds() const;
    [[nodiscard]] int PositionMs() const;
    // The audit texts, oldest first (system code page).
    [[nodiscard]] std::vector<std::string> AuditTexts() const;
    [[nodiscard]] StreamInfo &Stream() { return stream_; }
    [[nodiscard]] const StreamInfo &Stream() const { return stream_; }

private:
    void SetCaptionText(std::u16string_view format, std::u16string_view title);
    [[nodiscard]] std::u16string CaptionTitle();
    void SetModuleVolume(int volume);
    void ShowOrPlay(bool wasPlaying);
    [[nodiscard]] bool ValidAnswer(int index);
    [[nodiscard]] bool Flag(Key key) const;
    void StopAtEnd();

    PlaybackBackend &backend_;
    PlaybackPlaylist &playlist_;
    PlaybackNotifier &notifier_;
    PlaybackClock &clock_;
    ConfigStore &config_;
    PlaybackSeams &seams_;

    bool playing_ = false;
    bool paused_ = false;
    bool busy_ = false;
    bool stopAfterCurrent_ = false;
    PlaybackModule *currentModule_ = nullptr;
    int failureBudget_ = kBudgetUnset;
    int advanceState_ = 0;
    std::array<std::string, kAuditSlots> audit_{};
    std::size_t auditNext_ = 0;
    std::size_t auditCount_ = 0;
    StreamInfo stream_;
};

// Builds a caption from a string-table format: the first "%s" takes title, the first "%S" the
// product name, "%%" is a percent sign; the result is cut to kCaptionBuffer - 1 units (never
// inside a surrogate pair). Other conversions are copied as they stand.
[[nodiscard]] std::u16string FormatCaption(std::u16string_view format, std::u16string_view title,
                                           std::u16string_view product);

} // namespace velmor
