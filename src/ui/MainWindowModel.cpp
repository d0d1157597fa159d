// The main window's behaviour: dispatch, sliders, buttons, title, displays.
#include "ui/MainWindowModel.h"

#include <algorithm>
#include <array>
#include <span>

namespace velmor::ui {
namespace {

// Turns mouse, key, timer and player events into the main window's look and into requests to the
// rest of the program. MainMouseEvent offers input to the handlers in a fixed order; a press that
// starts a gesture records its owner in capture_, which then receives the events until release or
// lost capture. Visible state sits in face_: methods change it first, then ask the canvas to draw
// the affected element. settings_ is the model's own copy of the settings. The song title scrolls
// through scroll_ unless a temporary title covers it, and TimeTick refreshes time, stream details
// and position during playback.
constexpr int kVolumeLeft = 107;
constexpr int kVolumeKnobWidth = 15; // x from knob+107 to knob+121 is on the knob
// The knob's left edge at full left. kBalanceKnobLeft is the same edge when centred, 12 pixels
// further on, so the travel is 24 pixels and is counted as -12 to 12 around the centre.
constexpr int kBalanceLeft = 177;
constexpr int kBalanceKnobLeft = 189;
// Half of the 15-pixel knob, rounded down, so a press beside a volume or balance knob brings the
// knob's middle under the mouse.
constexpr int kSliderGrabDefault = 7;
constexpr int kPositionLeft = 17;
// Seek arithmetic divides by this travel: pixel 109 of 218 is half the track, whatever its length.
constexpr int kPositionRange = 218;
constexpr int kPositionGrabDefault = 14;
// The windowshade bar is 13 pixels wide; UpdateSeek stretches it to the 0 to 218 scale, so one
// pixel there is worth nearly 17 on the full bar.
constexpr int kShadePositionLeft = 228;
constexpr int kShadePositionWidth = 13;
constexpr int kBalanceSnap = 26; // a released balance within this of the centre is centred
constexpr int kPauseBlinkTicks = 11;

// The alternative title bar's key sequence, kept scrambled so it does not show in the binary.
constexpr std::uint8_t kSequenceKey = 0x5a;
// KeyTyped undoes the XOR one entry at a time and compares it with an upper-cased key, so letters
// here must be capitals to be matched.
constexpr std::array<std::uint8_t, 8> kScrambledSequence = {
    'N' ^ kSequenceKey, 'O' ^ kSequenceKey, 'S' ^ kSequenceKey, 'T' ^ kSequenceKey,
    'A' ^ kSequenceKey, 'L' ^ kSequenceKey, 'G' ^ kSequenceKey, 'Y' ^ kSequenceKey,
};

// Builds the decimal digits from the last to the first and pads with zeros to minDigits; the minus
// sign is not counted as a digit. Number(5, 2) gives "05" and Number(123, 2) stays "123".
std::u16string Number(long long value, int minDigits = 1) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the lowest long long value correct, where negating the
    // signed value would overflow.
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    std::u16string digits;
    // The loop runs at least once, so zero yields "0" and not an empty string.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
    } while (v != 0);
    while (static_cast<int>(digits.size()) < minDigits)
        digits.insert(digits.begin(), u'0');
    return negative ? u"-" + digits : digits;
}

// Splits a play time into minutes and seconds. With 61500 ms elapsed of 200 s and remaining time
// wanted, 61 whole seconds leave 139, shown as a negative 2:19.
TimeFace ComputeTime(std::int64_t elapsedMs, int lengthSeconds, bool remaining) {
    std::int64_t seconds = std::max<std::int64_t>(elapsedMs, 0) / 1000;
    TimeFace t;
    // Remaining time needs a known length; without one the elapsed time shows unsigned.
    if (remaining && lengthSeconds > 0) {
        // Playback can run past the stated length; the remainder then stays at zero.
        seconds = std::max<std::int64_t>(lengthSeconds - seconds, 0);
        t.negative = true;
    }
    // The cap is applied before narrowing to int, so a huge elapsed time cannot overflow the
    // minutes.
    t.minutes = static_cast<int>(std::min<std::int64_t>(seconds / 60, 999999));
    t.seconds = static_cast<int>(seconds % 60);
    return t;
}

} // namespace

// Fills face_ without drawing: the title is rebuilt with draw off, and the canvas is first used
// when a drawing method is called. The settings must be in place before SyncFaceWithSettings and
// RebuildTitle read them.
MainWindowModel::MainWindowModel(MainWindowDeps deps, const MainSettings &settings, int volume,
                                 int balance)
    : deps_(std::move(deps)), settings_(settings) {
    face_.volume = std::clamp(volume, 0, 255);
    face_.balance = std::clamp(balance, -128, 127);
    SyncFaceWithSettings();
    RebuildTitle(false);
    face_.title.font = settings_.bifont ? TitleFont::Bitmap : TitleFont::TrueType;
}

// ---- settings and state from outside ----

void MainWindowModel::SyncFaceWithSettings() {
    // Copies the settings into face_ but draws nothing; ApplySettings compares the result with the
    // earlier face to decide what to draw. The alternative title bar is dropped in windowshade
    // mode and does not return by itself afterwards.
    face_.layout = {settings_.windowshade != 0, settings_.dsize != 0};
    face_.alwaysOnTop = settings_.aot != 0;
    face_.doubleSizeMark = settings_.dsize != 0;
    // A hidden clutter bar stays visible while the mouse holds it; EndClutter works the value out
    // again once the capture is gone.
    face_.clutterHidden = settings_.ascb_new == 0 && capture_ != Capture::ClutterBar;
    face_.shuffle = settings_.shuffle != 0;
    face_.repeat = settings_.repeat != 0;
    face_.equalizerOpen = settings_.eq_open != 0;
    face_.playlistOpen = settings_.pe_open != 0;
    face_.active = foreground_ || settings_.hilite == 0;
    if (face_.layout.shade)
        face_.alternativeTitleBar = false;
}

// Takes over a full set of settings and draws just what changed. The old settings and old face are
// saved first, because several checks below need the values from before the change.
void MainWindowModel::ApplySettings(const MainSettings &settings) {
    const MainSettings old = settings_;
    settings_ = settings;
    const MainFace before = face_;
    SyncFaceWithSettings();

    // Bit 0 of autoscrollname alone switches scrolling, so changes in its other bits must not
    // restart or stop the timer.
    if ((old.autoscrollname & 1) != (settings_.autoscrollname & 1)) {
        if (settings_.autoscrollname & 1) {
            deps_.actions.StartTimer(MainTimer::Scroll, kScrollTimerMs);
        } else {
            deps_.actions.StopTimer(MainTimer::Scroll);
            titleOffset_ = 0; // shown from its start again
        }
    }
    // A new layout moves the control areas, so a running gesture is cancelled first. The handlers
    // see the new settings by then, and must be able to end a capture without relying on the old
    // layout. Redraw covers every element compared below, hence the early return.
    if (old.windowshade != settings_.windowshade || old.dsize != settings_.dsize) {
        if (capture_ != Capture::None)
            MainMouseEvent(0, 0, MouseAction::CaptureLost, 0);
        RebuildTitle(false);
        Redraw();
        return;
    }
    if (face_.shuffle != before.shuffle)
        deps_.canvas.Draw(MainElement::Shuffle, face_);
    if (face_.repeat != before.repeat)
        deps_.canvas.Draw(MainElement::Repeat, face_);
    if (face_.equalizerOpen != before.equalizerOpen || face_.playlistOpen != before.playlistOpen)
        deps_.canvas.Draw(MainElement::Toggles, face_);
    if (face_.alwaysOnTop != before.alwaysOnTop || face_.doubleSizeMark != before.doubleSizeMark ||
        face_.clutterHidden != before.clutterHidden)
        deps_.canvas.Draw(MainElement::ClutterBar, face_);
    if (face_.active != before.active)
        deps_.canvas.Draw(MainElement::TitleBar, face_);
    // The font and the number prefix change the title's text or width, so it has to be measured
    // again and not merely redrawn.
    if (old.bifont != settings_.bifont || old.dotitlenum != settings_.dotitlenum ||
        (old.autoscrollname & 1) != (settings_.autoscrollname & 1))
        RebuildTitle();
    if (old.timeleftmode != settings_.timeleftmode)
        TimeTick(true);
}

// Shows a volume set elsewhere and does not report it back through the actions, which keeps the
// two sides from calling each other in a loop. During a volume drag the value is dropped, so the
// knob stays with the mouse.
void MainWindowModel::SetVolume(int volume) {
    volume = std::clamp(volume, 0, 255);
    if (capture_ == Capture::Volume || volume == face_.volume)
        return;
    face_.volume = volume;
    deps_.canvas.Draw(MainElement::Volume, face_);
}

// Works as SetVolume does, with the range -128 to 127 and zero as the centre.
void MainWindowModel::SetBalance(int balance) {
    balance = std::clamp(balance, -128, 127);
    if (capture_ == Capture::Balance || balance == face_.balance)
        return;
    face_.balance = balance;
    deps_.canvas.Draw(MainElement::Balance, face_);
}

void MainWindowModel::SetActive(bool foreground) {
    foreground_ = foreground;
    UpdateActiveLook();
}

// With hilite at 0 the title bar looks active whether or not the window is in the foreground;
// comparing with face_ avoids a needless draw.
void MainWindowModel::UpdateActiveLook() {
    const bool active = foreground_ || settings_.hilite == 0;
    if (active == face_.active)
        return;
    face_.active = active;
    deps_.canvas.Draw(MainElement::TitleBar, face_);
}

// Read by ScrollTick alone, which leaves the title still while the window is minimized.
void MainWindowModel::SetMinimized(bool minimized) { minimized_ = minimized; }

// Takes effect the next time SetMainCursor runs; the present cursor is not changed here.
void MainWindowModel::SetSkinCursorsSuppressed(bool suppressed) {
    cursorsSuppressed_ = suppressed;
}

// ---- drawing everything ----

void MainWindowModel::DrawInitial() {
    face_.title = TitleFace{};
    face_.title.font = settings_.bifont ? TitleFont::Bitmap : TitleFont::TrueType;
    // Tells DrawTitle which font was drawn last, so that the first bitmap title after a TrueType
    // one asks for its area to be filled.
    lastTitleTrueType_ = !settings_.bifont;
    face_.play = PlayLook::Stopped;
    face_.channels = 0;
    MainCanvas &c = deps_.canvas;
    // Suspend and Resume bracket the whole sequence, and the background goes first because the
    // other elements lie on it.
    c.Suspend();
    c.Draw(MainElement::Background, face_);
    c.Draw(MainElement::Shuffle, face_);
    c.Draw(MainElement::Toggles, face_);
    c.Draw(MainElement::Repeat, face_);
    c.Draw(MainElement::Eject, face_);
    c.Draw(MainElement::Transport, face_);
    c.Draw(MainElement::Volume, face_);
    c.Draw(MainElement::Balance, face_);
    c.Draw(MainElement::SongTitle, face_);
    c.Draw(MainElement::PlayStatus, face_);
    c.Draw(MainElement::ClutterBar, face_);
    c.Draw(MainElement::Channels, face_);
    c.Draw(MainElement::TitleBar, face_);
    c.Resume();
    if (settings_.autoscrollname & 1)
        deps_.actions.StartTimer(MainTimer::Scroll, kScrollTimerMs);
}

// Paints the whole window from face_, as needed after a layout change or a stop. DrawTitle is used
// instead of a plain draw so that a temporary title or the scroll position is honoured.
void MainWindowModel::Redraw() {
    const bool playing = face_.play != PlayLook::Stopped;
    // Time and position come back with the next tick; until then the background shows.
    face_.timeShown = false;
    // Clearing the shown flags makes the next TimeTick draw both again even if their values have
    // not changed.
    face_.positionShown = false;
    if (!playing)
        face_.ratesShown = false;
    MainCanvas &c = deps_.canvas;
    c.Suspend();
    c.Draw(MainElement::Background, face_);
    c.Draw(MainElement::PlayStatus, face_);
    c.Draw(MainElement::TitleBar, face_);
    c.Draw(MainElement::ClutterBar, face_);
    c.Draw(MainElement::Channels, face_);
    c.Draw(MainElement::Shuffle, face_);
    c.Draw(MainElement::Eject, face_);
    c.Draw(MainElement::Toggles, face_);
    c.Draw(MainElement::Repeat, face_);
    c.Draw(MainElement::Transport, face_);
    c.Draw(MainElement::Volume, face_);
    c.Draw(MainElement::Balance, face_);
    DrawTitle();
    if (playing && face_.ratesShown)
        c.Draw(MainElement::Rates, face_);
    c.Resume();
}

// ---- playback ----

PlayLook MainWindowModel::PlayingLook() const {
    return synchronized_ ? PlayLook::Playing : PlayLook::PlayingUnsynchronized;
}

// Resets what the previous song left behind: blinking, scroll offset and synchronization. Marking
// the time as not shown forces the first tick to draw it, even if it equals the last time
// displayed.
void MainWindowModel::PlaybackStarted() {
    synchronized_ = true;
    pausedTicks_ = 0;
    blinkBlank_ = false;
    face_.timeShown = false;
    deps_.actions.StartTimer(MainTimer::Position, kPositionTimerMs);
    face_.play = PlayingLook();
    deps_.canvas.Draw(MainElement::PlayStatus, face_);
    titleOffset_ = 0;
    DrawTitle();
    // The position knob needs a known length to be placed against, and a stream is given none
    // here.
    if (deps_.player.LengthSeconds() > 0 && !deps_.player.IsStream()) {
        face_.positionShown = true;
        face_.position = 0;
        deps_.canvas.Draw(MainElement::Position, face_);
    }
}

// Restarting the count gives a full blink interval after each pause or resume. If the pause ended
// while the time was blanked, a forced tick brings it back at once instead of waiting for the
// timer.
void MainWindowModel::PlaybackPaused(bool paused) {
    pausedTicks_ = 0;
    face_.play = paused ? PlayLook::Paused : PlayingLook();
    deps_.canvas.Draw(MainElement::PlayStatus, face_);
    if (!paused && blinkBlank_)
        TimeTick(true);
}

void MainWindowModel::PlaybackStopped() {
    // A seek in progress is dropped without seeking, which also removes its readout before the
    // window is redrawn as stopped.
    if (capture_ == Capture::PositionBar)
        EndSeek(false);
    deps_.actions.StopTimer(MainTimer::Position);
    blinkBlank_ = false;
    face_.play = PlayLook::Stopped;
    face_.ratesShown = false;
    Redraw();
}

// Only stores the values; TimeTick draws them through ApplyStreamInfo, so several reports between
// two ticks cost one draw. A negative argument means no change: (-1, 44, -1) replaces the sample
// rate and keeps the other two.
void MainWindowModel::SetStreamInfo(int bitrateKbps, int sampleRateKhz, int channels) {
    if (bitrateKbps >= 0)
        pendingKbps_ = bitrateKbps;
    if (sampleRateKhz >= 0)
        pendingKhz_ = sampleRateKhz;
    if (channels >= 0)
        pendingChannels_ = channels;
    infoPending_ = true;
}

// The status look follows at the next tick through ApplyStreamInfo. While paused the look stays
// paused, and PlaybackPaused picks the right one on resuming.
void MainWindowModel::SetSynchronized(bool synchronized) {
    synchronized_ = synchronized;
    infoPending_ = true;
}

void MainWindowModel::ApplyStreamInfo() {
    if (!infoPending_)
        return;
    infoPending_ = false;
    // Rates hidden by a stop are drawn again even when the new numbers equal the old ones.
    if (!face_.ratesShown || pendingKbps_ != face_.bitrateKbps ||
        pendingKhz_ != face_.sampleRateKhz) {
        face_.ratesShown = true;
        face_.bitrateKbps = pendingKbps_;
        face_.sampleRateKhz = pendingKhz_;
        deps_.canvas.Draw(MainElement::Rates, face_);
    }
    if (pendingChannels_ != face_.channels) {
        face_.channels = pendingChannels_;
        deps_.canvas.Draw(MainElement::Channels, face_);
    }
    // Paused must not be overwritten by a change of synchronization, so just the two playing looks
    // are exchanged here.
    if (face_.play == PlayLook::Playing || face_.play == PlayLook::PlayingUnsynchronized) {
        const PlayLook look = PlayingLook();
        if (look != face_.play) {
            face_.play = look;
            deps_.canvas.Draw(MainElement::PlayStatus, face_);
        }
    }
}

void MainWindowModel::OnTimer(MainTimer timer) {
    switch (timer) {
    case MainTimer::Position:
        TimeTick(false);
        return;
    case MainTimer::ForcedTime:
        TimeTick(true);
        return;
    case MainTimer::Scroll:
        ScrollTick();
        return;
    case MainTimer::MenuButton:
        // The timer is stopped at once so that it acts a single time for each press. The pending
        // flag then filters out a tick that arrives after CancelMenuButton.
        deps_.actions.StopTimer(MainTimer::MenuButton);
        if (!menuTimerPending_)
            return;
        menuTimerPending_ = false;
        // The button may have been released already and another gesture begun, so the capture is
        // cleared just when it still belongs to the menu button. This happens before the command,
        // so the opened menu does not leave the button holding the mouse.
        if (capture_ == Capture::MainMenuButton)
            capture_ = Capture::None;
        face_.pressedTitleButton = TitleButton::None;
        deps_.canvas.Draw(MainElement::TitleButtons, face_);
        deps_.actions.Command(MainCommand::MainMenu);
        return;
    }
}

// Brings time, stream details and position up to date, drawing each when it changed. A forced tick
// draws the time and position regardless, for callers that altered how they should look; a stopped
// player makes it do nothing.
void MainWindowModel::TimeTick(bool forced) {
    const PlayState state = deps_.player.State();
    if (state == PlayState::Stopped)
        return;
    const int length = deps_.player.LengthSeconds();
    const std::int64_t elapsedMs = std::max<std::int64_t>(deps_.player.ElapsedMs(), 0);

    const TimeFace time = ComputeTime(elapsedMs, length, settings_.timeleftmode != 0);
    bool redraw = forced || !face_.timeShown || time != shownTime_ || length != shownLength_;
    if (state == PlayState::Paused) {
        // While paused the time does not advance, so each 11th tick asks for a redraw, and that
        // redraw flips the display between blank and visible.
        if (++pausedTicks_ % kPauseBlinkTicks == 0)
            redraw = true;
    } else {
        pausedTicks_ = 0;
        // Playing again with the time still blanked needs a redraw even if the time itself has not
        // moved.
        redraw = redraw || blinkBlank_;
    }
    // While the windowshade position bar is dragged, the time display shows the target.
    const bool seekingInShade = Shade() && capture_ == Capture::PositionBar;
    if (redraw && !seekingInShade) {
        // Any redraw during a pause flips the blanking, a forced one included; outside a pause the
        // time is never blanked.
        blinkBlank_ = state == PlayState::Paused && !blinkBlank_;
        // The unblanked time is remembered for the comparison above, apart from face_.time, which
        // a windowshade seek overwrites with its target.
        shownTime_ = time;
        shownLength_ = length;
        face_.time = time;
        face_.time.blank = blinkBlank_;
        face_.timeShown = true;
        deps_.canvas.Draw(MainElement::Time, face_);
    }

    ApplyStreamInfo();

    if (length > 0 && capture_ != Capture::PositionBar) {
        // Whole seconds are scaled to 256 steps: 75900 ms of a 300 s song is 75 * 256 / 300 = 64.
        // At the very end the result would be 256, so it is held at 255. During a seek the knob
        // belongs to UpdateSeek and this block is skipped.
        const std::int64_t position =
            std::clamp<std::int64_t>(elapsedMs / 1000 * 256 / length, 0, 255);
        if (forced || !face_.positionShown || position != face_.position) {
            face_.positionShown = true;
            face_.position = static_cast<int>(position);
            deps_.canvas.Draw(MainElement::Position, face_);
        }
    }
}

// ---- song title ----

void MainWindowModel::SetSongTitle(std::u16string title, int lengthSeconds, int playlistIndex,
                                   bool isCurrentItemTitle) {
    songTitle_ = std::move(title);
    songLength_ = lengthSeconds;
    songIndex_ = playlistIndex;
    songIsCurrent_ = isCurrentItemTitle;
    RebuildTitle();
}

void MainWindowModel::RemeasureTitle() { RebuildTitle(); }

// Composes the title, measures it in the font in use and makes a new TitleScroll. The text is
// measured before it is moved away, and the separator is measured in the same font because it
// takes part in the scroll width.
void MainWindowModel::RebuildTitle(bool draw) {
    SongTitleInput in;
    in.title = songTitle_;
    in.lengthSeconds = songLength_;
    in.playlistIndex = songIndex_;
    in.isCurrentItemTitle = songIsCurrent_;
    in.numbered = settings_.dotitlenum != 0;
    in.productName = deps_.productName;
    in.version = deps_.version;
    std::u16string text = BuildSongTitle(in);
    int textWidth = 0;
    int separatorWidth = 0;
    if (settings_.bifont) {
        textWidth = BitmapTitleWidth(text);
        separatorWidth = BitmapTitleWidth(kTitleSeparator);
    } else {
        textWidth = deps_.measure.Width(text);
        separatorWidth = deps_.measure.Width(kTitleSeparator);
    }
    scroll_ = TitleScroll(std::move(text), textWidth, separatorWidth);
    // The old offset may lie beyond a shorter new title, so it is normalized against the new
    // widths. Keeping it otherwise avoids a jump back to the start.
    titleOffset_ = scroll_.Normalize(titleOffset_);
    if (draw)
        DrawTitle();
}

// Draws the temporary title if there is one, otherwise the scrolled song title. A rebuild during a
// slider drag therefore leaves the readout in place, and the new title appears when RestoreTitle
// runs.
void MainWindowModel::DrawTitle() {
    TitleFace title;
    if (temporaryTitle_) {
        title.text = *temporaryTitle_;
    } else {
        title.text = scroll_.Drawn();
        title.offset = scroll_.Normalize(titleOffset_);
    }
    const bool bitmap = settings_.bifont != 0;
    title.font = bitmap ? TitleFont::Bitmap : TitleFont::TrueType;
    // Set for the first bitmap title after a TrueType one and clear for the bitmap titles that
    // follow, because lastTitleTrueType_ is updated on the next line.
    title.fillFirst = bitmap && lastTitleTrueType_;
    lastTitleTrueType_ = !bitmap;
    face_.title = std::move(title);
    deps_.canvas.Draw(MainElement::SongTitle, face_);
}

// Covers the song title until RestoreTitle; a second call replaces the text, which is how the
// slider readouts follow the mouse. The scroll offset is kept underneath.
void MainWindowModel::ShowTemporaryTitle(std::u16string text) {
    temporaryTitle_ = std::move(text);
    DrawTitle();
}

void MainWindowModel::RestoreTitle() {
    // The hint flag is cleared even when no temporary title is up, since ScrollTick holds the
    // title still for as long as it is set.
    clutterHint_ = false;
    if (!temporaryTitle_)
        return;
    temporaryTitle_.reset();
    DrawTitle();
}

// Positive values advance the offset, negative ones go back, and Normalize brings the sum back
// into range. A title that does not scroll is left alone.
void MainWindowModel::ScrollTitleBy(long long pixels) {
    if (!scroll_.Scrolls())
        return;
    titleOffset_ = scroll_.Normalize(titleOffset_ + pixels);
    DrawTitle();
}

// Moves the title one step per timer tick. The checks are ordered: the hint refills the pause, the
// pause then runs down, and only after that can a step happen, so scrolling resumes a full pause
// after the hint ends.
void MainWindowModel::ScrollTick() {
    if (!(settings_.autoscrollname & 1) || minimized_ || Shade() || settings_.mw_open == 0)
        return;
    if (clutterHint_) {
        titlePause_ = kTitleScrollPauseTicks; // held while the hint shows
        return;
    }
    if (titlePause_ > 0) {
        --titlePause_;
        return;
    }
    if (temporaryTitle_ || capture_ == Capture::SongTitle)
        return;
    ScrollTitleBy(kTitleScrollStep);
}

// Follows the key sequence one letter at a time and switches the alternative title bar when it is
// complete. Letters are upper-cased first, so Shift and Caps Lock make no difference.
void MainWindowModel::KeyTyped(char16_t key) {
    if (key >= u'a' && key <= u'z')
        key = static_cast<char16_t>(key - u'a' + u'A');
    const auto expected = [](std::size_t i) {
        return static_cast<char16_t>(kScrambledSequence[i] ^ kSequenceKey);
    };
    if (key == expected(sequenceMatched_)) {
        ++sequenceMatched_;
    } else {
        // A wrong key may itself begin the sequence: N, N, O counts as two letters matched.
        // Falling back to one is enough because the first letter does not occur again later in the
        // sequence.
        sequenceMatched_ = key == expected(0) ? 1 : 0;
    }
    if (sequenceMatched_ < kScrambledSequence.size())
        return;
    // The count must return to zero before the next key, since it serves as an index into the
    // sequence. This also holds in windowshade mode, where the finished sequence has no effect.
    sequenceMatched_ = 0;
    if (Shade())
        return;
    face_.alternativeTitleBar = !face_.alternativeTitleBar;
    deps_.canvas.Draw(MainElement::TitleBar, face_);
}

// ---- mouse dispatch ----

bool MainWindowModel::PositionBarActive() {
    return deps_.player.State() != PlayState::Stopped && deps_.player.LengthSeconds() > 0 &&
           !deps_.player.IsStream();
}

void MainWindowModel::MainMouseEvent(int x, int y, MouseAction action, unsigned keys) {
    const MouseInput e{x, y, action, keys};
    // A window drag takes every event before any area test, because the mouse may be over any
    // control while the window moves.
    if (capture_ == Capture::WindowDrag) {
        HandleWindowDrag(e);
        return;
    }
    // Forgets the visualization step of an earlier click, so that MainDoubleClick undoes a step
    // only if the press just before it made one.
    if (action == MouseAction::Pressed)
        lastPressCycledVis_ = false;

    // Each stage in order; the handlers of a group are all asked, and one that takes the event
    // ends the dispatch after its group.
    static constexpr Handler kSingles[] = {
        &MainWindowModel::HandlePositionBar,
        &MainWindowModel::HandleVolume,
        &MainWindowModel::HandleBalance,
        &MainWindowModel::HandleSongTitle,
    };
    static constexpr Handler kGroup[] = {
        &MainWindowModel::HandleClutterBar, &MainWindowModel::HandleTimeVisShadeTransport,
        &MainWindowModel::HandleAbout,      &MainWindowModel::HandleRepeat,
        &MainWindowModel::HandleEject,      &MainWindowModel::HandleShuffle,
        &MainWindowModel::HandleToggles,    &MainWindowModel::HandleTransport,
    };
    for (Handler h : kSingles) {
        if ((this->*h)(e))
            return;
    }
    bool taken = false;
    for (Handler h : kGroup)
        taken = (this->*h)(e) || taken;
    if (taken)
        return;
    if (HandleTitleButtons(e))
        return;
    HandleWindowDrag(e);
}

// Runs a drag through its phases: Begin on the press, Move while held, then End on release or
// Cancel on lost capture. It comes last in the dispatch, so a press reaches it when no control
// wanted it.
bool MainWindowModel::HandleWindowDrag(const MouseInput &e) {
    if (capture_ == Capture::WindowDrag) {
        switch (e.action) {
        case MouseAction::Pressed:
        case MouseAction::Moved:
            deps_.actions.DragWindow(DragPhase::Move, e.x, e.y);
            return true;
        case MouseAction::Released:
            capture_ = Capture::None;
            deps_.actions.DragWindow(DragPhase::End, e.x, e.y);
            return true;
        case MouseAction::CaptureLost:
            capture_ = Capture::None;
            deps_.actions.DragWindow(DragPhase::Cancel, e.x, e.y);
            return true;
        }
        return true;
    }
    if (capture_ != Capture::None || e.action != MouseAction::Pressed)
        return false;
    // Without easymove just the title bar starts a drag; with it, any spot left over by the other
    // handlers does.
    if (settings_.easymove == 0 && e.y >= kTitleBarHeight)
        return false;
    capture_ = Capture::WindowDrag;
    deps_.actions.DragWindow(DragPhase::Begin, e.x, e.y);
    return true;
}

// ---- sliders ----

bool MainWindowModel::HandleVolume(const MouseInput &e) {
    if (capture_ == Capture::Volume) {
        switch (e.action) {
        case MouseAction::Pressed:
        case MouseAction::Moved:
            ApplyVolume(e.x);
            return true;
        case MouseAction::Released:
        case MouseAction::CaptureLost:
            capture_ = Capture::None;
            face_.volumePressed = false;
            deps_.canvas.Draw(MainElement::Volume, face_);
            if (e.action == MouseAction::Released)
                deps_.actions.SetVolume(face_.volume);
            RestoreTitle();
            return true;
        }
    }
    if (capture_ != Capture::None || e.action != MouseAction::Pressed ||
        !InArea(MainControl::Volume, Shade(), e.x, e.y))
        return false;
    // Volume 0 to 255 is spread over 51 pixels, so one pixel is worth 5. At volume 128 the knob
    // sits at 25 and covers x from 132 to 146.
    const int knob = face_.volume * 51 / 255;
    const bool onKnob = e.x >= knob + kVolumeLeft && e.x < knob + kVolumeLeft + kVolumeKnobWidth;
    // Remembers where on the knob the mouse took hold, so the knob does not jump to the mouse.
    // Beside the knob, the default grab centres it there instead.
    grab_ = onKnob ? e.x - knob - kVolumeLeft : kSliderGrabDefault;
    capture_ = Capture::Volume;
    ApplyVolume(e.x);
    return true;
}

// Inverse of the knob calculation in HandleVolume, applied on the press and on each move. A press
// at x 130 beside the knob gives (130 - 7 - 107) * 5 = 80, shown as 31%. Positions beyond either
// end are clamped.
void MainWindowModel::ApplyVolume(int x) {
    const int volume = std::clamp((x - grab_ - kVolumeLeft) * 255 / 51, 0, 255);
    face_.volume = volume;
    face_.volumePressed = true;
    deps_.canvas.Draw(MainElement::Volume, face_);
    deps_.actions.SetVolume(volume);
    ShowTemporaryTitle(Text(MainText::VolumeReadout) + u": " + Number(volume * 100 / 255) + u"%");
}

bool MainWindowModel::HandleBalance(const MouseInput &e) {
    if (capture_ == Capture::Balance) {
        switch (e.action) {
        case MouseAction::Pressed:
        case MouseAction::Moved:
            ApplyBalance(e.x);
            return true;
        case MouseAction::Released:
        case MouseAction::CaptureLost:
            capture_ = Capture::None;
            face_.balancePressed = false;
            if (e.action == MouseAction::Released && face_.balance >= -kBalanceSnap &&
                face_.balance <= kBalanceSnap)
                face_.balance = 0;
            deps_.canvas.Draw(MainElement::Balance, face_);
            if (e.action == MouseAction::Released)
                deps_.actions.SetBalance(face_.balance);
            RestoreTitle();
            return true;
        }
    }
    if (capture_ != Capture::None || e.action != MouseAction::Pressed ||
        !InArea(MainControl::Balance, Shade(), e.x, e.y))
        return false;
    // Maps the balance to -12 to 12 pixels around the centre; -128 also lands on -12 because the
    // division drops the fraction.
    const int knob = face_.balance * 12 / 127;
    const bool onKnob =
        e.x >= knob + kBalanceKnobLeft && e.x < knob + kBalanceKnobLeft + kVolumeKnobWidth;
    // Offset of the mouse within the knob, measured from its centred position plus the
    // displacement, so ApplyBalance finds the same displacement again.
    grab_ = onKnob ? e.x - knob - kBalanceKnobLeft : kSliderGrabDefault;
    capture_ = Capture::Balance;
    ApplyBalance(e.x);
    return true;
}

// Turns the mouse position into a displacement, then a balance, then a readout. Three pixels right
// of centre gives 3 * 127 / 12 = 31, shown as 24% right; full left gives -127.
void MainWindowModel::ApplyBalance(int x) {
    int d = std::clamp(x - grab_ - kBalanceLeft, 0, 24) - 12;
    // Two pixels either side of the centre count as centred, which makes the middle easy to hit
    // during the drag.
    if (d >= -2 && d <= 2)
        d = 0;
    const int balance = d * 127 / 12;
    face_.balance = balance;
    face_.balancePressed = true;
    deps_.canvas.Draw(MainElement::Balance, face_);
    deps_.actions.SetBalance(balance);
    if (balance == 0) {
        ShowTemporaryTitle(Text(MainText::BalanceCentre));
        return;
    }
    const int percent = balance * 100 / 127;
    ShowTemporaryTitle(Text(MainText::BalanceReadout) + u": " + Number(percent < 0 ? -percent : percent) +
                       u"% " +
                       Text(balance < 0 ? MainText::BalanceLeft : MainText::BalanceRight));
}

// Follows a seek from press to release. The press needs a hit on the bar and a seekable song;
// after that, moves just change the target and the release performs the seek, except when Shift
// asks for live seeking.
bool MainWindowModel::HandlePositionBar(const MouseInput &e) {
    if (capture_ == Capture::PositionBar) {
        switch (e.action) {
        case MouseAction::Pressed:
            UpdateSeek(e.x);
            return true;
        case MouseAction::Moved:
            UpdateSeek(e.x);
            // With Shift and the button held, every move seeks.
            if ((e.keys & kKeyShift) && (e.keys & kKeyLeftButton)) {
                // A negative result means the seek was refused. The gesture is ended first,
                // without another seek, so that the capture and readout are gone by the time
                // playback stops.
                if (deps_.actions.Seek(seekTargetMs_) < 0) {
                    EndSeek(false);
                    deps_.actions.StopPlayback();
                }
            }
            return true;
        case MouseAction::Released:
            UpdateSeek(e.x);
            EndSeek(true);
            return true;
        case MouseAction::CaptureLost:
            EndSeek(false);
            return true;
        }
    }
    if (capture_ != Capture::None || e.action != MouseAction::Pressed ||
        !InArea(MainControl::PositionBar, Shade(), e.x, e.y) || !PositionBarActive())
        return false;
    // The length is fixed for the whole gesture, so the scale under the mouse stays the same even
    // if the player reports another length meanwhile.
    seekLength_ = deps_.player.LengthSeconds();
    if (Shade()) {
        // The windowshade bar goes straight to the spot under the mouse, without a grab offset.
        grab_ = 0;
    } else {
        const std::int64_t elapsed = std::max<std::int64_t>(deps_.player.ElapsedMs(), 0);
        const std::int64_t k = elapsed * kPositionRange / seekLength_ / 1000;
        const bool onKnob = e.x >= k + 17 && e.x <= k + 47;
        grab_ = onKnob ? static_cast<int>(e.x - k - 18) : kPositionGrabDefault;
    }
    capture_ = Capture::PositionBar;
    UpdateSeek(e.x);
    return true;
}

// Computes the seek target from the mouse and shows it, without seeking. With a 300 s song and the
// default grab, x 140 gives pixel 140 - 14 - 17 = 109, hence 150000 ms, position 128 and the
// readout 02:30/05:00 (50%).
void MainWindowModel::UpdateSeek(int x) {
    const long long lengthMs = static_cast<long long>(seekLength_) * 1000;
    long long c = Shade() ? static_cast<long long>(x - kShadePositionLeft) * kPositionRange /
                                kShadePositionWidth
                          : static_cast<long long>(x) - grab_ - kPositionLeft;
    c = std::clamp<long long>(c, 0, kPositionRange);
    // The multiplication is done in 64 bits before the division, which keeps fractions of a second
    // and prevents overflow with long songs.
    seekTargetMs_ = static_cast<std::int64_t>(seekLength_) * c * 1000 / kPositionRange;
    face_.position = static_cast<int>(std::clamp<long long>(seekTargetMs_ * 256 / lengthMs, 0, 255));
    face_.positionShown = true;
    face_.positionPressed = true;
    deps_.canvas.Draw(MainElement::Position, face_);

    const long long targetSeconds = seekTargetMs_ / 1000;
    ShowTemporaryTitle(Text(MainText::PositionReadout) + u": " + Number(targetSeconds / 60, 2) +
                       u":" + Number(targetSeconds % 60, 2) + u"/" + Number(seekLength_ / 60, 2) +
                       u":" + Number(seekLength_ % 60, 2) + u" (" +
                       Number(seekTargetMs_ * 100 / lengthMs) + u"%)");
    // TimeTick leaves the time display alone during a windowshade seek, so the target is drawn
    // here. shownTime_ is not touched, which is why EndSeek has to force a tick afterwards.
    if (Shade()) {
        face_.time = TimeFace{false, false, static_cast<int>(targetSeconds / 60),
                              static_cast<int>(targetSeconds % 60)};
        face_.timeShown = true;
        deps_.canvas.Draw(MainElement::Time, face_);
    }
}

// Ends the gesture and, if asked, performs the seek. The capture is released first, because
// TimeTick will not update the position while the bar is held.
void MainWindowModel::EndSeek(bool seek) {
    capture_ = Capture::None;
    face_.positionPressed = false;
    deps_.canvas.Draw(MainElement::Position, face_);
    RestoreTitle();
    // Seek is called just when the caller wants it; an abandoned gesture leaves playback where it
    // was.
    const bool refused = seek && deps_.actions.Seek(seekTargetMs_) < 0;
    seekLength_ = 0;
    if (refused) {
        deps_.actions.StopPlayback();
        return;
    }
    // Replaces the target time drawn by UpdateSeek with the real one; an unforced tick could find
    // the time unchanged and leave the target standing.
    if (Shade())
        TimeTick(true);
}

// Drags the title by hand. Each move passes on the distance since the last one, so going from x
// 100 to 90 advances the offset by 10. Letting go starts a pause before automatic scrolling takes
// over again.
bool MainWindowModel::HandleSongTitle(const MouseInput &e) {
    if (capture_ == Capture::SongTitle) {
        switch (e.action) {
        case MouseAction::Pressed:
        case MouseAction::Moved:
            ScrollTitleBy(static_cast<long long>(lastX_) - e.x);
            lastX_ = e.x;
            return true;
        case MouseAction::Released:
        case MouseAction::CaptureLost:
            capture_ = Capture::None;
            titlePause_ = kTitleScrollPauseTicks;
            return true;
        }
    }
    if (capture_ != Capture::None || e.action != MouseAction::Pressed ||
        !InArea(MainControl::SongTitle, Shade(), e.x, e.y))
        return false;
    capture_ = Capture::SongTitle;
    lastX_ = e.x;
    return true;
}

// ---- clutter bar ----

bool MainWindowModel::HandleClutterBar(const MouseInput &e) {
    if (capture_ == Capture::ClutterBar) {
        switch (e.action) {
        case MouseAction::Pressed:
        case MouseAction::Moved:
            UpdateClutter(e.x, e.y);
            return true;
        case MouseAction::Released: {
            const ClutterButton button =
                kClutterZone.Contains(e.x, e.y) ? ClutterAt(e.x, e.y) : ClutterButton::None;
            // The bar and hint are put back before the action, so a menu or command starts with
            // the capture released and the song title restored.
            EndClutter();
            if (button != ClutterButton::None)
                ActClutter(button);
            return true;
        }
        case MouseAction::CaptureLost:
            EndClutter();
            return true;
        }
    }
    if (capture_ != Capture::None || e.action != MouseAction::Pressed ||
        !InArea(MainControl::ClutterBar, Shade(), e.x, e.y))
        return false;
    capture_ = Capture::ClutterBar;
    UpdateClutter(e.x, e.y);
    return true;
}

void MainWindowModel::DrawClutterBar() { deps_.canvas.Draw(MainElement::ClutterBar, face_); }

// Updates the highlight, the visibility of the bar and the hint for the present mouse position.
// The bar is redrawn just when one of its two values changed, while the hint text is set again on
// every move.
void MainWindowModel::UpdateClutter(int x, int y) {
    const bool inZone = kClutterZone.Contains(x, y);
    const ClutterButton button = inZone ? ClutterAt(x, y) : ClutterButton::None;
    // With the bar set to be hidden, it shows as long as the held mouse is inside the zone and
    // disappears when the mouse leaves it.
    const bool hidden = !inZone && settings_.ascb_new == 0;
    if (button != face_.pressedClutter || hidden != face_.clutterHidden) {
        face_.pressedClutter = button;
        face_.clutterHidden = hidden;
        DrawClutterBar();
    }
    MainText hint{};
    switch (button) {
    case ClutterButton::None:
        if (clutterHint_)
            RestoreTitle();
        return;
    case ClutterButton::Options:
        hint = MainText::OptionsHint;
        break;
    case ClutterButton::AlwaysOnTop:
        // The hint tells what a release would do, so a setting that is on gets the text for
        // turning it off.
        hint = settings_.aot ? MainText::AlwaysOnTopOffHint : MainText::AlwaysOnTopOnHint;
        break;
    case ClutterButton::Info:
        hint = MainText::InfoHint;
        break;
    case ClutterButton::DoubleSize:
        hint = settings_.dsize ? MainText::DoubleSizeOffHint : MainText::DoubleSizeOnHint;
        break;
    case ClutterButton::Visualization:
        hint = MainText::VisualizationHint;
        break;
    }
    ShowTemporaryTitle(Text(hint));
    // The flag marks the temporary title as a hint, so that leaving the buttons removes it and
    // ScrollTick keeps refilling the pause.
    clutterHint_ = true;
    titlePause_ = kTitleScrollPauseTicks;
}

void MainWindowModel::EndClutter() {
    capture_ = Capture::None;
    face_.pressedClutter = ClutterButton::None;
    face_.clutterHidden = settings_.ascb_new == 0;
    DrawClutterBar();
    if (clutterHint_)
        RestoreTitle();
}

// Menus open at a fixed anchor given in skin coordinates, which ToWindow converts for double size.
// The other buttons send commands and do not change the settings here.
void MainWindowModel::ActClutter(ClutterButton button) {
    const bool dsize = settings_.dsize != 0;
    switch (button) {
    case ClutterButton::None:
        return;
    case ClutterButton::Options:
        deps_.actions.OpenMenu(
            {MainMenuKind::Options, false, ToWindow(kOptionsMenuAnchor, dsize), {}});
        return;
    case ClutterButton::AlwaysOnTop:
        deps_.actions.Command(MainCommand::AlwaysOnTop);
        return;
    case ClutterButton::Info:
        deps_.actions.Command(MainCommand::FileInformation);
        return;
    case ClutterButton::DoubleSize:
        deps_.actions.Command(MainCommand::DoubleSize);
        return;
    case ClutterButton::Visualization:
        deps_.actions.OpenMenu(
            {MainMenuKind::Visualization, false, ToWindow(kVisualizationMenuAnchor, dsize), {}});
        return;
    }
}

// ---- press-acting areas ----

void MainWindowModel::ChangeSetting(MainSetting setting, int value) {
    Set(settings_, setting, value);
    deps_.actions.SettingChanged(setting, value);
}

void MainWindowModel::ToggleTimeMode() {
    ChangeSetting(MainSetting::timeleftmode, settings_.timeleftmode ? 0 : 1);
    // Forced so that the display changes between elapsed and remaining time at once, also while
    // paused.
    TimeTick(true);
}

// Steps 0, 1, 2 and back to 0; any value outside that range also goes to 0. The flag lets a
// following double-click take this step back.
void MainWindowModel::CycleVis() {
    const int sa = settings_.sa;
    ChangeSetting(MainSetting::sa, sa >= 0 && sa < 2 ? sa + 1 : 0);
    lastPressCycledVis_ = true;
}

// These areas act on the press itself and take no capture, so the later release belongs to no
// gesture.
bool MainWindowModel::HandleTimeVisShadeTransport(const MouseInput &e) {
    if (capture_ != Capture::None || e.action != MouseAction::Pressed)
        return false;
    const bool shade = Shade();
    if (InArea(MainControl::TimeDisplay, shade, e.x, e.y)) {
        ToggleTimeMode();
        return true;
    }
    // In the normal layout the visualization reacts to clicks just while something plays or is
    // paused; otherwise the press is passed on to the next handlers.
    if (InArea(MainControl::Visualization, shade, e.x, e.y) &&
        (shade || deps_.player.State() != PlayState::Stopped)) {
        CycleVis();
        return true;
    }
    if (shade) {
        const TransportButton button = TransportAt(true, e.x, e.y);
        if (button != TransportButton::None) {
            deps_.actions.Command(
                TransportCommand(button, (e.keys & kKeyShift) != 0, (e.keys & kKeyCtrl) != 0));
            return true;
        }
    }
    return false;
}

// ---- buttons that act on release ----

bool MainWindowModel::PushInside(Push push, int x, int y) const {
    const bool shade = Shade();
    switch (push) {
    case Push::About:
        return InArea(MainControl::About, shade, x, y);
    case Push::Repeat:
        return InArea(MainControl::Repeat, shade, x, y);
    case Push::Eject:
        return InArea(MainControl::Eject, shade, x, y);
    case Push::Shuffle:
        return InArea(MainControl::Shuffle, shade, x, y);
    case Push::EqualizerToggle:
        return InArea(MainControl::EqualizerToggle, shade, x, y);
    case Push::PlaylistToggle:
        return InArea(MainControl::PlaylistToggle, shade, x, y);
    case Push::Previous:
        return !shade && TransportAt(false, x, y) == TransportButton::Previous;
    case Push::Play:
        return !shade && TransportAt(false, x, y) == TransportButton::Play;
    case Push::Pause:
        return !shade && TransportAt(false, x, y) == TransportButton::Pause;
    case Push::Stop:
        return !shade && TransportAt(false, x, y) == TransportButton::Stop;
    case Push::Next:
        return !shade && TransportAt(false, x, y) == TransportButton::Next;
    case Push::Minimize:
        return InArea(MainControl::Minimize, shade, x, y);
    case Push::WindowshadeButton:
        return InArea(MainControl::WindowshadeButton, shade, x, y);
    case Push::Close:
        return InArea(MainControl::Close, shade, x, y);
    }
    return false;
}

// Draws a button as pressed or raised and records it in pushedLook_, which HandlePush compares
// with the mouse position to avoid repeated draws. The flag is kept for About too, although
// nothing is drawn for it.
void MainWindowModel::SetPushLook(Push push, bool pressed) {
    pushedLook_ = pressed;
    const auto transport = [&](TransportButton button) {
        face_.pressedTransport = pressed ? button : TransportButton::None;
        deps_.canvas.Draw(MainElement::Transport, face_);
    };
    const auto title = [&](TitleButton button) {
        face_.pressedTitleButton = pressed ? button : TitleButton::None;
        deps_.canvas.Draw(MainElement::TitleButtons, face_);
    };
    switch (push) {
    case Push::About:
        return; // no pressed look of its own
    case Push::Repeat:
        face_.repeatPressed = pressed;
        deps_.canvas.Draw(MainElement::Repeat, face_);
        return;
    case Push::Eject:
        face_.ejectPressed = pressed;
        deps_.canvas.Draw(MainElement::Eject, face_);
        return;
    case Push::Shuffle:
        face_.shufflePressed = pressed;
        deps_.canvas.Draw(MainElement::Shuffle, face_);
        return;
    case Push::EqualizerToggle:
        face_.equalizerPressed = pressed;
        deps_.canvas.Draw(MainElement::Toggles, face_);
        return;
    case Push::PlaylistToggle:
        face_.playlistPressed = pressed;
        deps_.canvas.Draw(MainElement::Toggles, face_);
        return;
    case Push::Previous:
        return transport(TransportButton::Previous);
    case Push::Play:
        return transport(TransportButton::Play);
    case Push::Pause:
        return transport(TransportButton::Pause);
    case Push::Stop:
        return transport(TransportButton::Stop);
    case Push::Next:
        return transport(TransportButton::Next);
    case Push::Minimize:
        return title(TitleButton::Minimize);
    case Push::WindowshadeButton:
        return title(TitleButton::Windowshade);
    case Push::Close:
        return title(TitleButton::Close);
    }
}

// Performs the button's action with the modifier keys held at release, not at the press. Shift and
// Ctrl choose a transport variant, Shift is handed on to Minimize, and Shift with Close sends the
// MainWindow command instead of closing the program.
void MainWindowModel::ActPush(Push push, unsigned keys) {
    const bool shift = (keys & kKeyShift) != 0;
    const bool ctrl = (keys & kKeyCtrl) != 0;
    MainActions &a = deps_.actions;
    switch (push) {
    case Push::About:
        return a.Command(MainCommand::About);
    case Push::Repeat:
        return a.Command(MainCommand::Repeat);
    case Push::Eject:
        return a.Command(TransportCommand(TransportButton::Eject, shift, ctrl));
    case Push::Shuffle:
        return a.Command(MainCommand::Shuffle);
    case Push::EqualizerToggle:
        return a.Command(MainCommand::Equalizer);
    case Push::PlaylistToggle:
        a.Command(MainCommand::PlaylistEditor);
        a.BringToFront();
        return;
    case Push::Previous:
        return a.Command(TransportCommand(TransportButton::Previous, shift, ctrl));
    case Push::Play:
        return a.Command(TransportCommand(TransportButton::Play, shift, ctrl));
    case Push::Pause:
        return a.Command(TransportCommand(TransportButton::Pause, shift, ctrl));
    case Push::Stop:
        return a.Command(TransportCommand(TransportButton::Stop, shift, ctrl));
    case Push::Next:
        return a.Command(TransportCommand(TransportButton::Next, shift, ctrl));
    case Push::Minimize:
        return a.Minimize(shift);
    case Push::WindowshadeButton:
        return a.Command(MainCommand::Windowshade);
    case Push::Close:
        if (shift)
            return a.Command(MainCommand::MainWindow);
        return a.CloseProgram();
    }
}

// Common life of the buttons that act on release. Leaving the button raises it and returning
// presses it again; the action happens if the release falls inside. A call for a push other than
// the captured one returns false, so handlers can try their buttons in turn.
bool MainWindowModel::HandlePush(const MouseInput &e, Push push) {
    if (capture_ == Capture::Push && pushed_ == push) {
        const bool inside = PushInside(push, e.x, e.y);
        switch (e.action) {
        case MouseAction::Pressed:
        case MouseAction::Moved:
            if (inside != pushedLook_)
                SetPushLook(push, inside);
            return true;
        case MouseAction::Released:
            // The capture and the pressed look are cleared before the action runs: the command may
            // lead to ApplySettings with a new layout, which would otherwise cancel a gesture that
            // is already over.
            capture_ = Capture::None;
            if (pushedLook_)
                SetPushLook(push, false);
            if (inside)
                ActPush(push, e.keys);
            return true;
        case MouseAction::CaptureLost:
            capture_ = Capture::None;
            if (pushedLook_)
                SetPushLook(push, false);
            return true;
        }
        return true;
    }
    if (capture_ != Capture::None || e.action != MouseAction::Pressed ||
        !PushInside(push, e.x, e.y))
        return false;
    capture_ = Capture::Push;
    pushed_ = push;
    SetPushLook(push, true);
    return true;
}

bool MainWindowModel::HandleAbout(const MouseInput &e) { return HandlePush(e, Push::About); }
bool MainWindowModel::HandleRepeat(const MouseInput &e) { return HandlePush(e, Push::Repeat); }
bool MainWindowModel::HandleEject(const MouseInput &e) { return HandlePush(e, Push::Eject); }
bool MainWindowModel::HandleShuffle(const MouseInput &e) { return HandlePush(e, Push::Shuffle); }

bool MainWindowModel::HandleToggles(const MouseInput &e) {
    // The equalizer toggle comes first, so it wins their shared column.
    return HandlePush(e, Push::EqualizerToggle) || HandlePush(e, Push::PlaylistToggle);
}

bool MainWindowModel::HandleTransport(const MouseInput &e) {
    // A held button gets its events directly, because the mouse may be off it: a lost capture sent
    // with x and y 0 would match no button and leave the push stuck. The test precedes the
    // windowshade check for the same reason, and needs the transport pushes to stay adjacent in
    // the enum.
    if (capture_ == Capture::Push && pushed_ >= Push::Previous && pushed_ <= Push::Next)
        return HandlePush(e, pushed_);
    if (Shade())
        return false; // the windowshade transport acts on press
    switch (TransportAt(false, e.x, e.y)) {
    case TransportButton::Previous:
        return HandlePush(e, Push::Previous);
    case TransportButton::Play:
        return HandlePush(e, Push::Play);
    case TransportButton::Pause:
        return HandlePush(e, Push::Pause);
    case TransportButton::Stop:
        return HandlePush(e, Push::Stop);
    case TransportButton::Next:
        return HandlePush(e, Push::Next);
    // Eject has a handler of its own earlier in the group, so it is not claimed a second time
    // here.
    case TransportButton::Eject:
    case TransportButton::None:
        return false;
    }
    return false;
}

// ---- title buttons ----

void MainWindowModel::CancelMenuButton() {
    if (menuTimerPending_) {
        menuTimerPending_ = false;
        deps_.actions.StopTimer(MainTimer::MenuButton);
    }
    if (face_.pressedTitleButton == TitleButton::MainMenu) {
        face_.pressedTitleButton = TitleButton::None;
        deps_.canvas.Draw(MainElement::TitleButtons, face_);
    }
}

// The main menu button differs from the others: the press starts a timer and the menu opens when
// it fires, whether or not the button is still held. The remaining title buttons go through
// HandlePush.
bool MainWindowModel::HandleTitleButtons(const MouseInput &e) {
    const bool onMenu = InArea(MainControl::MainMenuButton, Shade(), e.x, e.y);
    if (capture_ == Capture::MainMenuButton) {
        switch (e.action) {
        case MouseAction::Pressed:
        case MouseAction::Moved:
            // Moving off the button cancels the menu; it does not come back.
            if (!onMenu)
                CancelMenuButton();
            return true;
        case MouseAction::Released:
            capture_ = Capture::None; // a pending menu still opens when its timer fires
            return true;
        case MouseAction::CaptureLost:
            capture_ = Capture::None;
            CancelMenuButton();
            return true;
        }
        return true;
    }
    if (capture_ == Capture::None && e.action == MouseAction::Pressed && onMenu) {
        capture_ = Capture::MainMenuButton;
        face_.pressedTitleButton = TitleButton::MainMenu;
        deps_.canvas.Draw(MainElement::TitleButtons, face_);
        menuTimerPending_ = true;
        deps_.actions.StartTimer(MainTimer::MenuButton, kMenuButtonTimerMs);
        return true;
    }
    return HandlePush(e, Push::Minimize) || HandlePush(e, Push::WindowshadeButton) ||
           HandlePush(e, Push::Close);
}

// ---- double-click, right-click, cursor ----

void MainWindowModel::MainDoubleClick(int x, int y, unsigned keys) {
    const bool shade = Shade();
    if (kDoubleClickMainMenu.Contains(x, y)) {
        if (capture_ == Capture::MainMenuButton)
            capture_ = Capture::None;
        // The first click started the menu timer; without this the menu could still open while the
        // program is closing.
        CancelMenuButton();
        deps_.actions.CloseProgram();
        return;
    }
    // In windowshade mode these controls act on each press, so two quick clicks have to count as
    // two.
    if (shade &&
        (kDoubleClickShadeTime.Contains(x, y) || kDoubleClickShadeTransport.Contains(x, y))) {
        MainMouseEvent(x, y, MouseAction::Pressed, keys);
        return;
    }
    if (kDoubleClickSongTitle.Contains(x, y)) {
        deps_.actions.Command(MainCommand::FileInformation);
        return;
    }
    const SkinRect vis = shade ? kDoubleClickShadeVisualization : kDoubleClickVisualization;
    if (vis.Contains(x, y)) {
        const int sa = settings_.sa;
        if (shade) {
            // In windowshade mode a double-click is an on or off switch for sa: starting from 0,
            // the first click makes it 1 and the double-click makes it 0 again.
            ChangeSetting(MainSetting::sa, sa == 0 ? 1 : 0);
        } else if (lastPressCycledVis_) {
            // Undo the step of the first click: 1 -> 0 -> 2 -> 1.
            ChangeSetting(MainSetting::sa, sa >= 0 && sa <= 2 ? (sa + 2) % 3 : 0);
        }
        // The flag is spent here, so a further double-click without a new press does not take back
        // another step.
        lastPressCycledVis_ = false;
        deps_.actions.ToggleVisPlugin();
        return;
    }
    // Below the title bar, or right of its double-click part, the second click is an ordinary
    // press.
    if (y >= kTitleBarHeight || x > kDoubleClickTitleBarRight) {
        MainMouseEvent(x, y, MouseAction::Pressed, keys);
        return;
    }
    // The title bar: a drag may have begun with the first click.
    if (capture_ != Capture::None)
        MainMouseEvent(x, y, MouseAction::CaptureLost, keys);
    // Sent after the drag is cancelled, so the window changes its layout with no gesture pending;
    // the settling step follows once the command has been given.
    deps_.actions.Command(MainCommand::Windowshade);
    deps_.actions.SettleAfterShade();
}

// Chooses the menu from the area under the mouse and attaches check marks taken from the current
// settings. It is ignored while the left button is down, so a running drag is not interrupted by a
// menu.
void MainWindowModel::MainRightClick(int x, int y, unsigned keys) {
    if (keys & kKeyLeftButton)
        return;
    MenuRequest request;
    // Whether seeking is possible is passed along, since it bears on the menu chosen.
    request.menu = RightClickMenu(Shade(), x, y, PositionBarActive());
    request.atMouse = true;
    const auto mark = [&](MainCommand command, bool checked) {
        request.marks.push_back({command, checked});
    };
    switch (request.menu) {
    case MainMenuKind::SongTitle:
        mark(MainCommand::ScrollTitle, (settings_.autoscrollname & 1) != 0);
        break;
    case MainMenuKind::TimeDisplay:
        // The two time entries are opposites, so exactly one of them is marked.
        mark(MainCommand::ElapsedTime, settings_.timeleftmode == 0);
        mark(MainCommand::RemainingTime, settings_.timeleftmode != 0);
        break;
    case MainMenuKind::Shuffle:
        mark(MainCommand::Shuffle, settings_.shuffle != 0);
        break;
    case MainMenuKind::Repeat:
        mark(MainCommand::Repeat, settings_.repeat != 0);
        // ManualAdvance is marked when pladv is 0, the reverse of the other settings here.
        mark(MainCommand::ManualAdvance, settings_.pladv == 0);
        break;
    case MainMenuKind::EqualizerButton:
        mark(MainCommand::Equalizer, settings_.eq_open != 0);
        break;
    case MainMenuKind::PlaylistButton:
        mark(MainCommand::PlaylistEditor, settings_.pe_open != 0);
        break;
    case MainMenuKind::PreviousButton:
    case MainMenuKind::PlayButton:
    case MainMenuKind::PauseButton:
    case MainMenuKind::StopButton:
    case MainMenuKind::NextButton:
    case MainMenuKind::EjectButton:
    case MainMenuKind::SeekBar:
    case MainMenuKind::Main:
    case MainMenuKind::Options:
    case MainMenuKind::Visualization:
        break;
    }
    deps_.actions.OpenMenu(request);
}

// Passes no cursor slot when skin cursors are switched off or suppressed; otherwise the slot
// depends on the layout and the point under the mouse.
void MainWindowModel::SetMainCursor(int x, int y) {
    if (settings_.usecursors == 0 || cursorsSuppressed_) {
        deps_.actions.SetCursor(std::nullopt);
        return;
    }
    deps_.actions.SetCursor(CursorSlotAt(Shade(), x, y));
}

} // namespace velmor::ui
