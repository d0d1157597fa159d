// The state machine of the one current playback: turns commands, message codes and the
// end-of-track message into calls on the chosen input module, keeps the playing, paused and busy
// flags, volume and pan, the stream information, and tells its observer what changed.
#pragma once

#include "playback/StreamInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Kinds of the "something changed" notice (WM_USER code 603).
enum class ChangeKind : int {
    Title = 0,
    VolumeOrPan = 1,
    PlayState = 2,
    Equalizer = 3,
    StreamInfo = 4,
    TitleStopped = 6,
};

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

// What the controller asks of the program around it. UI thread, except PostEndOfTrack, which
// the decoding threads may call too (it only queues).
class PlaybackHost {
public:
    virtual ~PlaybackHost() = default;
    // Queues OnEndOfTrack on the UI thread (WM_USER+2, 1026, posted to the main window).
    virtual void PostEndOfTrack() = 0;
    // Asks 636 / 637; -1 when nobody answered with an index.
    [[nodiscard]] virtual int AskNextIndex() = 0;
    [[nodiscard]] virtual int AskPreviousIndex() = 0;
    // The string table entry id (366 and 367 are used); empty when missing.
    [[nodiscard]] virtual std::u16string String(int id) = 0;
    // Command 40029: the open-files dialog.
    virtual void OpenFiles() = 0;
};

// What the controller tells: the message interface turns it into its notices, the windows into
// what they show. Every method does nothing by default. UI thread, except OnPlaybackChanged with
// ChangeKind::StreamInfo, which comes from the decoding threads.
class PlaybackObserver {
public:
    // Something changed (WM_USER code 603 with kind).
    virtual void OnPlaybackChanged(ChangeKind kind) { (void)kind; }
    // A file started playing that is owed the 3003 (ANSI path) and 13003 notices: not an item
    // with more alternatives to come, nor one with extra information.
    virtual void OnEntryStarted(std::string_view ansiPath, std::u16string_view path) {
        (void)ansiPath;
        (void)path;
    }
    // The main window caption (at most kCaptionBuffer - 1 units), its scrolling restarted, the
    // tray tip and the scripting callbacks; OnPlaybackChanged follows with the kind.
    virtual void OnCaptionChanged(std::u16string_view caption) { (void)caption; }
    // The play-state indicator and the display of the stopped state.
    virtual void OnPlayStateShown(PlayStatus status) { (void)status; }
    // Playback started: refresh the main window, start its 100 ms position timer, and put the
    // position bar at 0 when resetPosition.
    virtual void OnPlaybackStarted(bool resetPosition) { (void)resetPosition; }
    // The time display after a step seek, in whole seconds.
    virtual void OnTimeShown(int seconds) { (void)seconds; }
    // The stop-after-current check marks (main menu and play-control menu).
    virtual void OnStopAfterCurrentChanged(bool checked) { (void)checked; }

protected:
    ~PlaybackObserver() = default;
};

// The settings the controller reads at the moment of each call, and the two it stores.
enum class PlaybackSetting {
    Volume,            // `volume`, 0..255
    Pan,               // `pan`, -127..127
    AnalyzerMode,      // `sa`
    AutoloadEqualizer, // `autoload_eq`
    AutoexecVis,       // `visplugin_autoexec`
    Advance,           // `pladv`: play on at the end of a track
    Shuffle,           // `shuffle`
    Repeat,            // `repeat`
    NumberInCaption,   // `dotasknum`
};

class PlaybackSettings {
public:
    [[nodiscard]] virtual int Get(PlaybackSetting setting) = 0;
    // Only Volume and Pan are stored.
    virtual void Set(PlaybackSetting setting, int value) = 0;

protected:
    ~PlaybackSettings() = default;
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

// The time source and the controller's one timer (the fade-out), in ms. UI thread. While the
// timer runs the owner calls PlaybackController::OnTimer about every intervalMs, on the UI
// thread; ticks may come late or be merged, the controller goes by NowMs.
class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    [[nodiscard]] virtual std::uint32_t NowMs() = 0; // since system start
    // False when no timer could be started (the controller then does at once what it would
    // have done on the ticks).
    [[nodiscard]] virtual bool StartTimer(int intervalMs) = 0;
    virtual void StopTimer() = 0;
};

// Everything the controller works with; all must outlive it.
struct PlaybackLinks {
    PlaybackBackend &backend;
    PlaybackPlaylist &playlist;
    PlaybackHost &host;
    PlaybackObserver &observer;
    PlaybackClock &clock;
    PlaybackSettings &settings;
    PlaybackSeams &seams;
};

// Thread: every method on the UI thread, except SetInfo and the stream-information getters
// (any thread). Re-entrant calls (a plug-in answering a notice by sending another command) are
// safe: starts and stops bracket themselves with `busy`. Nothing blocks: the fade-out runs on
// the clock's timer while the UI thread goes on.
class PlaybackController final : public StreamInfoSink {
public:
    explicit PlaybackController(const PlaybackLinks &links);
    ~PlaybackController();
    PlaybackController(const PlaybackController &) = delete;
    PlaybackController &operator=(const PlaybackController &) = delete;

    // ---- operations ----
    void StartPlayback(std::u16string_view path);
    // Stop if playing, then start the current playlist entry (nothing when there is none).
    void PlayCurrent();
    // The play command: stopped, the current entry starts (with an empty list the open-files
    // dialog opens); paused, playback goes on; playing, the entry starts again.
    void Play();
    // quiet: leave the main window's display alone.
    void StopPlayback(bool quiet);
    void Pause();
    void Unpause();
    void TogglePause();
    // Seeks to ms as given (IPC 106, position bar, jump dialog).
    void SeekTo(int ms);
    // +/- kSeekStepMs from the position, not below 0; a step past the known end ends the track.
    void SeekBy(int deltaMs);
    // The fade-out stop: the module's volume steps down by 1 every 8 ms from the configured
    // volume, 256 steps, then after 100 ms playback pauses, the output is flushed, the volume
    // restored and playback stops. Runs on the timer; any other start, stop, pause, unpause or
    // volume change ends it first. Does nothing while paused, stopped or fading.
    void FadeStop();
    // The clock's timer fired.
    void OnTimer();
    void Next();
    // Code 637 is asked first.
    void Previous();
    // The same step back without asking code 637.
    void PreviousUnasked();
    void First();
    void Last();
    void ToggleStopAfterCurrent();
    // WM_USER+2 (1026).
    void OnEndOfTrack();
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
    [[nodiscard]] bool Fading() const { return fade_.active; }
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
    void SetCaption(std::u16string_view caption, ChangeKind kind);
    void SetCaptionText(std::u16string_view format, std::u16string_view title);
    [[nodiscard]] std::u16string CaptionTitle();
    void SetModuleVolume(int volume);
    void ShowOrPlay(bool wasPlaying);
    [[nodiscard]] bool ValidAnswer(int index);
    [[nodiscard]] bool Flag(PlaybackSetting setting) const;
    void StopAtEnd();
    // Ends a running fade-out; restore: the module gets the configured volume back.
    void EndFade(bool restore);
    void FinishFade();

    PlaybackBackend &backend_;
    PlaybackPlaylist &playlist_;
    PlaybackHost &host_;
    PlaybackObserver &observer_;
    PlaybackClock &clock_;
    PlaybackSettings &settings_;
    PlaybackSeams &seams_;

    struct Fade {
        bool active = false;
        int volume = 0;          // the configured volume it started from
        std::uint32_t startMs = 0;
        int steps = 0;           // volume steps taken
    };
    Fade fade_;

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
