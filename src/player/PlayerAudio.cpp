// The sound path's settings and events: what the configuration asks of the chain, the vis data
// and the analyser, and the plug-ins started with playback.
#include "player/PlayerAudio.h"

#include "config/ConfigStore.h"

#include <algorithm>
#include <cstring>

namespace velmor {

// Turns configuration values, window state and playback events into what the audio chain, the vis
// data and the analyser work from. PlaybackStarting hands over the gains before it marks the chain
// started, and PlaybackStopped releases the chain. Changes to the environment and window state are
// made under lock_ and then go to the vis data through PushEnvironment. Calls that need the
// playing module or the plug-ins fetch the pointer at that moment and do without when it is null.
EqSettings EqSettingsFromConfig(const ConfigStore &config) {
    EqSettings settings;
    settings.enabled = config.Int(Key::use_eq) != 0;
    const EqBands &bands = config.Eq();
    for (std::size_t i = 0; i < settings.bands.size(); ++i)
        settings.bands[i] = bands[i];
    settings.preamp = static_cast<std::uint8_t>(config.Int(Key::preamp));
    return settings;
}

PlayerAudio::PlayerAudio(ConfigStore &config)
    : config_(config), chain_(*this), analyzer_(*this, vis_, feed_) {
    // Nothing plays yet: the producers store nothing until a start sets the mode.
    MutexLock guard(lock_);
    environment_.analyzerMode = 0;
    PushEnvironment();
}

// The pointer is loaded once into a local, so the null test and the call use the same module even
// if module_ changes in between.
bool PlayerAudio::HasCurrent() const {
    const PlayingModule *module = module_.load();
    return module && module->HasCurrent();
}

std::int32_t PlayerAudio::Flags() const {
    const PlayingModule *module = module_.load();
    return module ? module->Flags() : 0;
}

void PlayerAudio::EqSet(const EqSettings &settings) {
    if (PlayingModule *module = module_.load())
        module->EqSet(settings);
}

std::optional<std::int32_t> PlayerAudio::OutputTimeNow() {
    PlayingModule *module = module_.load();
    return module ? module->OutputTimeNow() : std::nullopt;
}

// Callers hold lock_, since both environment_ and windows_ are read here. The two window flags are
// filled in on a copy, so windows_ stays their one source; mainOpen is inverted on the way.
void PlayerAudio::PushEnvironment() {
    VisEnvironment e = environment_;
    e.mainWindowClosed = !windows_.mainOpen;
    e.playlistEditorOpen = windows_.playlistOpen;
    vis_.SetEnvironment(e);
}

void PlayerAudio::PlaybackStarting() {
    const bool replayGain = config_.Int(Key::replaygain) != 0;
    const double nonReplayGainDb = config_.Float(Key::replaygain_non_rg_gain);
    chain_.SetPlaybackGain({replayGain, static_cast<float>(nonReplayGainDb)});
    {
        MutexLock guard(lock_);
        environment_.replayGain = replayGain;
        environment_.nonReplayGainDb = static_cast<float>(nonReplayGainDb);
        PushEnvironment();
    }
    chain_.MarkStarted();
}

void PlayerAudio::PlaybackStopped() {
    chain_.Release();
}

void PlayerAudio::ChannelsChanged(int channels) {
    chain_.SetChannels(channels);
}

void PlayerAudio::StartConfiguredVis() {
    AudioPlugins *plugins = plugins_.load();
    if (plugins && !plugins->VisRunning())
        plugins->StartVis();
}

void PlayerAudio::LoadConfiguredDsp() {
    AudioPlugins *plugins = plugins_.load();
    if (plugins && !plugins->DspLoaded())
        plugins->LoadDsp();
}

void PlayerAudio::ToggleVis() {
    AudioPlugins *plugins = plugins_.load();
    if (!plugins)
        return;
    if (plugins->VisRunning())
        plugins->StopVis();
    else
        plugins->StartVis();
}

void PlayerAudio::ApplyEqFromConfig() {
    chain_.ApplyEqSettings(EqSettingsFromConfig(config_));
}

// Mode -1 is treated as 0, so the analyser and the environment both get 0 for it.
void PlayerAudio::SetAnalyzerMode(int mode) {
    if (mode == -1)
        mode = 0;
    analyzer_.SetMode(mode);
    MutexLock guard(lock_);
    environment_.analyzerMode = mode;
    PushEnvironment();
}

void PlayerAudio::SetWindows(const AnalyzerWindows &windows) {
    MutexLock guard(lock_);
    windows_ = windows;
    PushEnvironment();
}

void PlayerAudio::SetExportMode(bool on) {
    MutexLock guard(lock_);
    environment_.exportMode = on;
    PushEnvironment();
}

// The mode and refresh setting are read from the configuration on each call, so a changed setting
// shows in the next result. The lock covers just the copy of windows_.
AnalyzerSituation PlayerAudio::Situation() {
    AnalyzerSituation s;
    s.mode = config_.Int(Key::sa);
    s.refreshEvery = config_.Int(Key::saref);
    s.playing = status_.load() == PlayStatus::Playing;
    {
        MutexLock guard(lock_);
        s.windows = windows_;
    }
    AudioPlugins *plugins = plugins_.load();
    // The plug-in pointer is tested before VisRunning is called; with disvis at 0, or no plug-ins,
    // the result is false.
    s.visModuleHides = config_.Int(Key::disvis) != 0 && plugins && plugins->VisRunning();
    return s;
}

// The frame buffer must hold kAnalyzerFrameBytes. When stopped, or when no output time is
// available, it is zeroed so the caller does not read old contents.
void PlayerAudio::ExportFrame(std::uint8_t *frame) {
    const std::optional<std::int32_t> t =
        status_.load() == PlayStatus::Stopped ? std::nullopt : OutputTimeNow();
    if (!t) {
        std::memset(frame, 0, kAnalyzerFrameBytes);
        return;
    }
    (void)vis_.PickExportFrame(*t, frame);
}

// Returns -1 when stopped or without an output time, which keeps "no reading" apart from a level
// of 0.
int PlayerAudio::Level(int channel) {
    const std::optional<std::int32_t> t =
        status_.load() == PlayStatus::Stopped ? std::nullopt : OutputTimeNow();
    return t ? vis_.Level(channel, *t) : -1;
}

} // namespace velmor
