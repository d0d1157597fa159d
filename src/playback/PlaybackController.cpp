// The playback state machine: starts, stops, pause, seeks, fades, list steps and the
// end-of-track advance, with the notices each one owes the main window.
#include "playback/PlaybackController.h"

#include "base/Product.h"
#include "base/Text.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmor {
namespace {

constexpr std::u16string_view kAuditScheme = u"audit://";

// String-table ids of the stopped and paused captions, and their texts when the table lacks
// them.
constexpr int kStoppedCaptionId = 366;
constexpr int kPausedCaptionId = 367;
constexpr std::u16string_view kStoppedCaptionFallback = u"%s - %S [СТОП]";
constexpr std::u16string_view kPausedCaptionFallback = u"%s - %S [ПАУЗА]";
constexpr std::u16string_view kPlayingCaption = u"%s - %S";

// Fade-out: one volume step of 1 every 8 ms, 256 steps, then 100 ms for the output to settle.
constexpr int kFadeSteps = 256;
constexpr int kFadeStepMs = 8;
constexpr int kFadeSettleMs = 100;

// The top volume of 255 fits the 256 fade steps: step 255 takes even the loudest start down to 0.
constexpr int kVolumeMax = 255;
constexpr int kPanLimit = 127;

// Digits and a minus sign are ASCII, so widening each char gives valid UTF-16.
std::u16string Decimal(int value) {
    const std::string narrow = std::to_string(value);
    return std::u16string(narrow.begin(), narrow.end());
}

} // namespace

// Puts title at the first %s and product at the first %S; %% gives one percent sign. With title
// "1. A" and product "P", "%s - %S" becomes "1. A - P". A repeated or unknown specifier is copied
// as it stands. Inserted text is not scanned again, so a title containing %S stays literal. The
// result holds at most kCaptionBuffer - 1 units.
std::u16string FormatCaption(std::u16string_view format, std::u16string_view title,
                             std::u16string_view product) {
    constexpr std::size_t kMax = kCaptionBuffer - 1;
    std::u16string out;
    out.reserve(kMax);
    bool titleUsed = false;
    bool productUsed = false;
    auto append = [&](std::u16string_view text) {
        const std::size_t room = kMax - out.size();
        if (text.size() > room) {
            std::size_t cut = room;
            // Never end on the first half of a surrogate pair.
            if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
                --cut;
            text = text.substr(0, cut);
        }
        out.append(text);
    };
    for (std::size_t i = 0; i < format.size() && out.size() < kMax; ++i) {
        // The bound on i + 1 lets a lone % at the end fall through and be copied.
        if (format[i] == u'%' && i + 1 < format.size()) {
            const char16_t spec = format[i + 1];
            if (spec == u'%') {
                append(u"%");
                ++i;
                continue;
            }
            if (spec == u's' && !titleUsed) {
                append(title);
                titleUsed = true;
                ++i;
                continue;
            }
            if (spec == u'S' && !productUsed) {
                append(product);
                productUsed = true;
                ++i;
                continue;
            }
        }
        append(format.substr(i, 1));
    }
    return out;
}

PlaybackController::PlaybackController(const PlaybackLinks &links)
    : backend_(links.backend), playlist_(links.playlist), host_(links.host),
      observer_(links.observer), clock_(links.clock), settings_(links.settings),
      seams_(links.seams) {}

// Stops only the fade timer, so no tick can reach a destroyed controller; the module is not
// stopped here.
PlaybackController::~PlaybackController() {
    if (fade_.active)
        clock_.StopTimer();
}

bool PlaybackController::Flag(PlaybackSetting setting) const {
    return settings_.Get(setting) != 0;
}

// playing_ stays true during a pause, so it means "started and not stopped" and is tested first.
PlayStatus PlaybackController::Status() const {
    if (!playing_)
        return PlayStatus::Stopped;
    return paused_ ? PlayStatus::Paused : PlayStatus::Playing;
}

int PlaybackController::Volume() const {
    return settings_.Get(PlaybackSetting::Volume);
}

int PlaybackController::Pan() const {
    return settings_.Get(PlaybackSetting::Pan);
}

// The list index is zero-based, so entry 0 is numbered "1. ". An empty result tells StopPlayback
// to show the application caption instead.
std::u16string PlaybackController::CaptionTitle() {
    std::u16string path;
    std::u16string title;
    if (!playlist_.CurrentPathAndTitle(&path, &title))
        return {};
    if (Flag(PlaybackSetting::NumberInCaption))
        return Decimal(playlist_.Current() + 1) + u". " + title;
    return title;
}

// The text goes out before the change notice, so a listener reacting to the notice already has the
// new caption.
void PlaybackController::SetCaption(std::u16string_view caption, ChangeKind kind) {
    observer_.OnCaptionChanged(caption.substr(0, kCaptionBuffer - 1));
    observer_.OnPlaybackChanged(kind);
}

void PlaybackController::SetCaptionText(std::u16string_view format, std::u16string_view title) {
    SetCaption(FormatCaption(format, title, kProductName), ChangeKind::Title);
}

// Ends in one of three ways: an audit text is recorded and skipped, the module starts, or the
// start fails and either moves on to the next entry or stops. Every path must clear busy_, or
// later starts and stops would return without doing anything.
void PlaybackController::StartPlayback(std::u16string_view path) {
    // Never two modules at once: the one playing is stopped before the next one is chosen.
    if (playing_)
        StopPlayback(true);
    // busy_ covers a start or stop in progress. A callback that asks for another start meanwhile
    // is dropped here; StopPlayback above has then returned early too.
    if (busy_)
        return;
    EndFade(false);
    const std::string ansiPath = backend_.AnsiPath(path);
    busy_ = true;
    stopAfterCurrent_ = false;
    observer_.OnStopAfterCurrentChanged(false);
    playlist_.ClearCurrentDeleted();

    if (StartsWithNoCase(path, kAuditScheme)) {
        // The text after the scheme goes into a ring that overwrites its oldest slot once full. No
        // module is opened and playing_ stays false; the end-of-track notice moves the list on.
        audit_[auditNext_] = WideToAnsi(path.substr(kAuditScheme.size()));
        auditNext_ = (auditNext_ + 1) % kAuditSlots;
        auditCount_ = std::min(auditCount_ + 1, kAuditSlots);
        // The advance must run after this call returns: busy_ is still set, and PlayCurrent would
        // give up at once.
        host_.PostEndOfTrack();
        busy_ = false;
        return;
    }

    SetCaptionText(kPlayingCaption, CaptionTitle());
    if (Flag(PlaybackSetting::AutoloadEqualizer) && seams_.AutoloadEqualizer(path))
        observer_.OnPlaybackChanged(ChangeKind::Equalizer);

    // Armed at the first start of a run and kept across its failures. With three entries that all
    // fail, the budget reads 3, 2, 1: the first two failures move on and the third stops.
    if (failureBudget_ == kBudgetUnset)
        failureBudget_ = playlist_.Count();

    // Stays non-zero when the path is empty or no module opens it, so those cases take the failure
    // path below.
    int result = 1;
    if (!path.empty()) {
        currentModule_ = backend_.Open(path);
        if (currentModule_) {
            seams_.SetAnalyzerMode(settings_.Get(PlaybackSetting::AnalyzerMode));
            // These calls forward to currentModule_, so they follow Open, and they come before
            // Play so the track begins at the stored volume and pan.
            SetVolume(settings_.Get(PlaybackSetting::Volume));
            SetPan(settings_.Get(PlaybackSetting::Pan));
            seams_.ReinitEqualizer();
            // Cleared before Play, so stream figures reported while the module starts are not
            // wiped afterwards.
            stream_.Reset();
            result = currentModule_->Play(path);
        }
    }

    if (result == 0) {
        failureBudget_ = kBudgetUnset;
        playlist_.RefreshInfo(playlist_.Current());
        SetCaptionText(kPlayingCaption, CaptionTitle());
        // Status() still answers Stopped inside this notice; playing_ turns true before the play
        // state is shown.
        observer_.OnPlaybackStarted(currentModule_->Seekable());
        playing_ = true;
        observer_.OnPlayStateShown(PlayStatus::Playing);
        if (Flag(PlaybackSetting::AutoexecVis))
            seams_.StartConfiguredVis();
        seams_.LoadConfiguredDsp();
        paused_ = false;
        const int current = playlist_.Current();
        // An entry with alternatives left or with extra info starts without this notice.
        if (!playlist_.HasMoreAlternatives(current) && !playlist_.HasExtraInfo(current))
            observer_.OnEntryStarted(ansiPath, path);
        // Cleared before the last notice, so a listener may start or stop playback from it.
        busy_ = false;
        observer_.OnPlaybackChanged(ChangeKind::PlayState);
        return;
    }

    // A module that did not start must not be asked for times or lengths.
    currentModule_ = nullptr;
    // A budget of 1 or less (also one armed on an empty list) ends the run: the retries stop.
    if (!path.empty() && result != kPlayAbort) {
        // An empty path or kPlayAbort skips the retries and goes straight to the stop below.
        const int before = failureBudget_--;
        if (before > 1) {
            host_.PostEndOfTrack();
            busy_ = false;
            return;
        }
    }
    // StopPlayback returns at once while busy_ is set, so the flag must fall first. As playing_ is
    // false here, that call stops no module and only shows the stopped state.
    busy_ = false;
    StopPlayback(false);
    failureBudget_ = kBudgetUnset;
}

void PlaybackController::PlayCurrent() {
    if (playing_)
        StopPlayback(true);
    if (busy_)
        return;
    std::u16string path;
    std::u16string title;
    if (!playlist_.CurrentPathAndTitle(&path, &title))
        return;
    StartPlayback(path);
}

// A quiet stop is the first half of a restart: it leaves caption and shown state to the start that
// follows, but still sends the PlayState notice. currentModule_ is kept after a stop, so position
// and length queries still reach that module.
void PlaybackController::StopPlayback(bool quiet) {
    if (busy_)
        return;
    EndFade(false);
    busy_ = true;
    // Any stop ends a run of failed starts; the next run gets a fresh budget.
    failureBudget_ = kBudgetUnset;
    if (playing_) {
        paused_ = false;
        // Both flags fall before the module's Stop, so a query made during that call already sees
        // Stopped.
        playing_ = false;
        if (currentModule_)
            currentModule_->Stop();
        seams_.FreeEqualizer();
    }
    if (!quiet) {
        seams_.SetAnalyzerMode(0);
        playlist_.RefreshInfo(playlist_.Current());
        const std::u16string title = CaptionTitle();
        if (title.empty()) {
            SetCaption(FormatCaption(kAppTitle, u"", kProductName), ChangeKind::Title);
        } else {
            std::u16string format = host_.String(kStoppedCaptionId);
            if (format.empty())
                format = kStoppedCaptionFallback;
            SetCaptionText(format, title);
        }
        observer_.OnPlayStateShown(PlayStatus::Stopped);
    }
    busy_ = false;
    observer_.OnPlaybackChanged(ChangeKind::PlayState);
}

// A pause during a fade cancels it and gives the module its volume back, so the track can resume
// at full level.
void PlaybackController::Pause() {
    if (!playing_ || paused_)
        return;
    EndFade(true);
    paused_ = true;
    if (currentModule_)
        currentModule_->Pause();
    std::u16string format = host_.String(kPausedCaptionId);
    if (format.empty())
        format = kPausedCaptionFallback;
    SetCaptionText(format, CaptionTitle());
    observer_.OnPlayStateShown(PlayStatus::Paused);
    observer_.OnPlaybackChanged(ChangeKind::PlayState);
}

void PlaybackController::Unpause() {
    if (!playing_ || !paused_)
        return;
    EndFade(true);
    if (currentModule_)
        currentModule_->Unpause();
    paused_ = false;
    SetCaptionText(kPlayingCaption, CaptionTitle());
    observer_.OnPlayStateShown(PlayStatus::Playing);
    observer_.OnPlaybackChanged(ChangeKind::PlayState);
}

void PlaybackController::TogglePause() {
    if (!playing_)
        return;
    if (paused_)
        Unpause();
    else
        Pause();
}

// Passes the position on as given; the seekable check and the limits are in SeekBy.
void PlaybackController::SeekTo(int ms) {
    if (currentModule_)
        currentModule_->SetOutputTimeMs(ms);
}

// Moves relative to the output time. At 195000 ms of 200000, +10000 reaches the end and posts end
// of track; at 3000 ms, -5000 is limited to 0. A length of 0 or less is not used as a bound.
void PlaybackController::SeekBy(int deltaMs) {
    if (!playing_ || !currentModule_ || !currentModule_->Seekable())
        return;
    if (playlist_.HasMoreAlternatives(playlist_.Current()))
        return;
    // Added in 64 bits, since position plus delta could overflow an int.
    const long long target = static_cast<long long>(currentModule_->OutputTimeMs()) + deltaMs;
    const int length = currentModule_->LengthMs();
    if (deltaMs > 0 && length > 0 && target >= length) {
        host_.PostEndOfTrack();
        return;
    }
    const int ms = static_cast<int>(std::clamp<long long>(target, 0, INT32_MAX));
    currentModule_->SetOutputTimeMs(ms);
    observer_.OnTimeShown(ms / 1000);
}

// Lowers only the module's volume, leaving the stored setting alone. The direct OnTimer call takes
// step 0 at once. If no timer starts, all steps run without waiting and the stop follows
// immediately.
void PlaybackController::FadeStop() {
    if (!playing_ || paused_ || fade_.active)
        return;
    fade_ = {true, Volume(), clock_.NowMs(), 0};
    if (clock_.StartTimer(kFadeStepMs)) {
        OnTimer();
        return;
    }
    for (; fade_.steps < kFadeSteps; ++fade_.steps)
        SetModuleVolume(std::max(fade_.volume - fade_.steps, 0));
    FinishFade();
}

void PlaybackController::OnTimer() {
    if (!fade_.active)
        return;
    // Ticks come late on a busy thread: every step that is due is taken now, one by one.
    const std::uint32_t elapsed = clock_.NowMs() - fade_.startMs;
    // At 20 ms, 20 / 8 + 1 = 3 steps are due, setting volume, volume - 1 and volume - 2. A fade
    // from 100 reaches 0 at step 100 but still runs its full length.
    const int due = static_cast<int>(std::min<std::uint32_t>(elapsed / kFadeStepMs + 1, kFadeSteps));
    for (; fade_.steps < due; ++fade_.steps)
        SetModuleVolume(std::max(fade_.volume - fade_.steps, 0));
    // Finishes no earlier than 256 * 8 + 100 = 2148 ms after the start.
    if (fade_.steps == kFadeSteps &&
        elapsed >= static_cast<std::uint32_t>(kFadeSteps * kFadeStepMs + kFadeSettleMs))
        FinishFade();
}

// The order keeps the end silent. The fade is ended without restoring, so Pause finds none active
// and does not raise the volume while sound is still playing. Only after the pause and the flush
// does the volume return, and then the track stops.
void PlaybackController::FinishFade() {
    const int volume = fade_.volume;
    EndFade(false);
    Pause();
    if (currentModule_)
        currentModule_->FlushOutput(currentModule_->OutputTimeMs());
    SetVolume(volume);
    StopPlayback(false);
}

// Does nothing without a fade, so callers need not check. Those passing false set a volume
// themselves or stop the module; the next start applies the stored setting, which the fade never
// lowered.
void PlaybackController::EndFade(bool restore) {
    if (!fade_.active)
        return;
    fade_.active = false;
    clock_.StopTimer();
    if (restore)
        SetModuleVolume(fade_.volume);
}

// Any index outside the list means the host made no choice, and the normal step applies.
bool PlaybackController::ValidAnswer(int index) {
    return index >= 0 && index < playlist_.Count();
}

// When stopped, the non-quiet stop only refreshes the caption for the newly selected entry. A
// paused track counts as playing, so stepping from it starts the new entry.
void PlaybackController::ShowOrPlay(bool wasPlaying) {
    if (wasPlaying)
        PlayCurrent();
    else
        StopPlayback(false);
}

void PlaybackController::Next() {
    const int answer = host_.AskNextIndex();
    if (ValidAnswer(answer)) {
        playlist_.SetCurrent(answer);
        ShowOrPlay(playing_);
        return;
    }
    const int count = playlist_.Count();
    if (count <= 0)
        return;
    const bool repeat = Flag(PlaybackSetting::Repeat);
    if (Flag(PlaybackSetting::Shuffle)) {
        const int before = playlist_.Current();
        // A non-zero result is taken as the end of the shuffled order. With Repeat, the order is
        // reset and entered at its start.
        if (playlist_.ShuffleStep(1) != 0 || count == 1) {
            if (!repeat)
                return;
            playlist_.ShuffleStep(PlaybackPlaylist::kShuffleReset);
            playlist_.ShuffleStep(0);
        }
        // A new order may begin with the entry just left; one more step avoids repeating it.
        if (playlist_.Current() == before && count > 1)
            playlist_.ShuffleStep(1);
    } else if (playlist_.Step(1) < 0) {
        if (!repeat)
            return;
        playlist_.SetCurrent(0);
    }
    ShowOrPlay(playing_);
}

void PlaybackController::Previous() {
    const int answer = host_.AskPreviousIndex();
    if (ValidAnswer(answer)) {
        playlist_.SetCurrent(answer);
        ShowOrPlay(playing_);
        return;
    }
    PreviousUnasked();
}

void PlaybackController::PreviousUnasked() {
    const int count = playlist_.Count();
    if (count <= 0)
        return;
    if (Flag(PlaybackSetting::Shuffle)) {
        // Repeat does not wrap backwards in shuffle mode, unlike the plain list below, where five
        // entries wrap from 0 to 4.
        if (playlist_.ShuffleStep(-1) != 0)
            return;
    } else if (playlist_.Step(-1) < 0) {
        if (!Flag(PlaybackSetting::Repeat))
            return;
        playlist_.SetCurrent(count - 1);
    }
    ShowOrPlay(playing_);
}

void PlaybackController::First() {
    if (playlist_.Count() <= 0)
        return;
    playlist_.SetCurrent(0);
    if (Flag(PlaybackSetting::Shuffle))
        playlist_.ShuffleStep(PlaybackPlaylist::kShuffleReset);
    ShowOrPlay(playing_);
}

void PlaybackController::Last() {
    const int count = playlist_.Count();
    if (count <= 0)
        return;
    // The last entry here is that of the shuffled order, so the order is reset, entered at its
    // start, then moved count - 1 steps: 4 for five entries.
    if (Flag(PlaybackSetting::Shuffle)) {
        playlist_.ShuffleStep(PlaybackPlaylist::kShuffleReset);
        playlist_.ShuffleStep(0);
        playlist_.ShuffleStep(count - 1);
    } else {
        playlist_.SetCurrent(count - 1);
    }
    ShowOrPlay(playing_);
}

// The mark applies to the running track only; the next start clears it.
void PlaybackController::ToggleStopAfterCurrent() {
    if (!playing_)
        return;
    stopAfterCurrent_ = !stopAfterCurrent_;
    observer_.OnStopAfterCurrentChanged(stopAfterCurrent_);
}

void PlaybackController::StopAtEnd() {
    stopAfterCurrent_ = false;
    observer_.OnStopAfterCurrentChanged(false);
    advanceState_ = 2;
    StopPlayback(false);
}

// Asks in order of precedence: a claim by the seams, then the host's index, then the list rules. A
// valid host index is played even when stopAfterCurrent_ is set.
void PlaybackController::OnEndOfTrack() {
    if (seams_.ClaimEndOfTrack())
        return;
    // advanceState_ is 1 while the next entry is chosen and started, 2 while StopAtEnd stops, and
    // 0 again on leaving.
    advanceState_ = 1;
    const int answer = host_.AskNextIndex();
    if (ValidAnswer(answer)) {
        playlist_.SetCurrent(answer);
        PlayCurrent();
        advanceState_ = 0;
        return;
    }

    const int count = playlist_.Count();
    const bool repeat = Flag(PlaybackSetting::Repeat);
    bool play = false;
    if (count > 0 && !stopAfterCurrent_) {
        if (!Flag(PlaybackSetting::Advance)) {
            // With Repeat, NextAlternative is not called, so the same entry plays again unchanged.
            play = repeat || playlist_.NextAlternative();
        } else if (!Flag(PlaybackSetting::Shuffle)) {
            if (playlist_.Step(PlaybackPlaylist::kStepEndOfTrack) >= 0) {
                play = true;
            } else if (repeat) {
                playlist_.SetCurrent(0);
                play = true;
            }
        } else if (playlist_.NextAlternative()) {
            play = true;
        } else {
            const int before = playlist_.Current();
            const bool wrapped = playlist_.ShuffleStep(1) != 0;
            // Stops only when the order ran out, or the list has one entry, and Repeat is off.
            if (!((wrapped || count == 1) && !repeat)) {
                if (playlist_.Current() == before && count > 1)
                    playlist_.ShuffleStep(1);
                play = true;
            }
        }
    }
    if (play)
        PlayCurrent();
    else
        StopAtEnd();
    advanceState_ = 0;
}

// Starts the current entry or opens the file choice when stopped, resumes when paused, and
// restarts the entry when already playing.
void PlaybackController::Play() {
    if (!playing_) {
        std::u16string path;
        std::u16string title;
        if (playlist_.CurrentPathAndTitle(&path, &title))
            StartPlayback(path);
        else
            host_.OpenFiles();
    } else if (paused_) {
        Unpause();
    } else {
        PlayCurrent();
    }
}

// Leaves the stored setting alone, which is why the fade steps use it instead of SetVolume.
void PlaybackController::SetModuleVolume(int volume) {
    if (currentModule_)
        currentModule_->SetVolume(volume);
}

// A volume set during a fade cancels the fade, and the track plays on at the new level. Values are
// limited before they are stored: 300 becomes 255.
void PlaybackController::SetVolume(int volume) {
    EndFade(false);
    volume = std::clamp(volume, 0, kVolumeMax);
    settings_.Set(PlaybackSetting::Volume, volume);
    SetModuleVolume(volume);
    seams_.VolumeShown();
    observer_.OnPlaybackChanged(ChangeKind::VolumeOrPan);
}

void PlaybackController::SetPan(int pan) {
    pan = std::clamp(pan, -kPanLimit, kPanLimit);
    settings_.Set(PlaybackSetting::Pan, pan);
    if (currentModule_)
        currentModule_->SetPan(pan);
    seams_.PanShown();
    observer_.OnPlaybackChanged(ChangeKind::VolumeOrPan);
}

void PlaybackController::SetInfo(std::int32_t bitrateKbps, std::int32_t sampleRateKhz,
                                 std::int32_t channels, std::int32_t synch) noexcept {
    const StreamInfoReport report =
        stream_.Report(bitrateKbps, sampleRateKhz, channels, synch, clock_.NowMs());
    // A changed channel count is passed on before the general notice, so listeners run after that
    // change is handled.
    if (report.channelsChanged)
        seams_.ChannelsChanged(report.channels);
    if (report.notify)
        observer_.OnPlaybackChanged(ChangeKind::StreamInfo);
}

// Returns -1 for an unknown length, which a module reports as -1000 ms. Anything else under one
// second shows as 1, so 400 ms gives 1.
int PlaybackController::LengthSeconds() const {
    if (!currentModule_)
        return -1;
    const int seconds = currentModule_->LengthMs() / 1000;
    if (seconds == -1)
        return -1;
    return seconds < 1 ? 1 : seconds;
}

int PlaybackController::PositionMs() const {
    return currentModule_ ? currentModule_->OutputTimeMs() : 0;
}

std::vector<std::string> PlaybackController::AuditTexts() const {
    std::vector<std::string> texts;
    // Finds the oldest text. Adding kAuditSlots first keeps the subtraction from going below zero:
    // with 4 slots, next 1 and count 4, the oldest is slot 1.
    const std::size_t first = (auditNext_ + kAuditSlots - auditCount_) % kAuditSlots;
    for (std::size_t i = 0; i < auditCount_; ++i)
        texts.push_back(audit_[(first + i) % kAuditSlots]);
    return texts;
}

} // namespace velmor
