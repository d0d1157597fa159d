// The player's sound path: the audio chain (equalizer, playback gain, DSP stage) behind the input
// modules' DSP callbacks, the vis data behind their vis callbacks, and the built-in analyser with
// its feed, all kept with the settings they follow. The plug-in host links the playing module
// and the DSP and vis plug-in hosts in; the windows read the analyser feed.
#pragma once

#include "base/ThreadSafety.h"
#include "playback/Analyzer.h"
#include "playback/AnalyzerFeed.h"
#include "playback/AudioChain.h"
#include "playback/PlaybackController.h"
#include "playback/PlayingModule.h"
#include "playback/VisData.h"

#include <atomic>
#include <cstdint>

namespace velmor {

class ConfigStore;

// The DSP and vis plug-in hosts as the player drives them. UI thread, except VisRunning (any
// thread).
class AudioPlugins {
public:
    // The configured vis plug-in ("visplugin_name", "visplugin_num"), stopping a running one.
    virtual void StartVis() = 0;
    virtual void StopVis() = 0;
    [[nodiscard]] virtual bool VisRunning() = 0;
    // The configured DSP module ("dspplugin_name", "dspplugin_num").
    virtual void LoadDsp() = 0;
    [[nodiscard]] virtual bool DspLoaded() = 0;

protected:
    ~AudioPlugins() = default;
};

// Thread: the settings, the links and the playback events on the UI thread; the chain and the
// vis data are called on the decoding threads as their own headers say; the analyser's inputs
// and the exports on the analyser thread, the vis thread and the UI thread. config must outlive
// the object; a link must outlive the time it is set.
class PlayerAudio final : private AudioChainInput, private AnalyzerInputs {
public:
    explicit PlayerAudio(ConfigStore &config);
    PlayerAudio(const PlayerAudio &) = delete;
    PlayerAudio &operator=(const PlayerAudio &) = delete;

    [[nodiscard]] AudioChain &Chain() { return chain_; }
    [[nodiscard]] VisData &Vis() { return vis_; }
    // The analyser frames for the windows (see AnalyzerFeed.h).
    [[nodiscard]] AnalyzerFeed &Feed() { return feed_; }
    // What the analyser thread steps.
    [[nodiscard]] Analyzer &TheAnalyzer() { return analyzer_; }

    // ---- links ----
    // The playing module (the backend), from the start of playback control to its end; null
    // while none.
    void SetPlayingModule(PlayingModule *module) { module_.store(module); }
    void SetPlugins(AudioPlugins *plugins) { plugins_.store(plugins); }

    // ---- playback events (the playback controller's seams, through the player) ----
    // A module is about to start: gain and vis settings from the configuration, the equalizer
    // re-initialised for the first block.
    void PlaybackStarting();
    // The module stopped: the equalizer state goes.
    void PlaybackStopped();
    // setInfo reported a channel count.
    void ChannelsChanged(int channels);
    // The play state after each change (the analyser and the vis thread read it).
    void SetPlayState(PlayStatus status) { status_.store(status); }
    [[nodiscard]] PlayStatus PlayState() const { return status_.load(); }
    // The start succeeded: the configured vis plug-in when none runs.
    void StartConfiguredVis();
    // The start succeeded: the configured DSP module when none is loaded.
    void LoadConfiguredDsp();

    // ---- settings ----
    // The equalizer values in the configuration ("use_eq", "preamp", the bands) to the chain.
    void ApplyEqFromConfig();
    // The built-in analyser's mode (-1 counts as 0), for the producers and the analyser thread.
    // Any thread (the vis thread switches it off while a module runs and back afterwards).
    void SetAnalyzerMode(int mode);
    // Where the analyser can be seen (the windows report it when it changes).
    void SetWindows(const AnalyzerWindows &windows);
    // Command 40192: stop the running vis plug-in, or start the configured one.
    void ToggleVis();

    // ---- the message interface's exports (codes 800 and 801) ----
    // The 150-byte frame (75 spectrum, 75 oscilloscope bytes) for the current output time, all
    // zeros when none lies within 400 ms or nothing plays.
    void ExportFrame(std::uint8_t *frame);
    // A plug-in switches the export: the producers then compute both halves of every frame.
    void SetExportMode(bool on);
    // Level 0..255 of channel 0 or 1 at the current output time, -1 when none within 200 ms.
    [[nodiscard]] int Level(int channel);

    // The playing module's output time, none while nothing plays (vis thread, exports).
    [[nodiscard]] std::optional<std::int32_t> OutputTimeNow();

private:
    // AudioChainInput
    bool HasCurrent() const override;
    std::int32_t Flags() const override;
    void EqSet(const EqSettings &settings) override;
    // AnalyzerInputs
    AnalyzerSituation Situation() override;
    std::optional<std::int32_t> OutputTimeMs() override { return OutputTimeNow(); }

    void PushEnvironment() VELMOR_REQUIRES(lock_);

    ConfigStore &config_;
    std::atomic<PlayingModule *> module_{nullptr};
    std::atomic<AudioPlugins *> plugins_{nullptr};
    std::atomic<PlayStatus> status_{PlayStatus::Stopped};
    AudioChain chain_;
    VisData vis_;
    AnalyzerFeed feed_;
    Analyzer analyzer_;

    Mutex lock_;
    VisEnvironment environment_ VELMOR_GUARDED_BY(lock_);
    AnalyzerWindows windows_ VELMOR_GUARDED_BY(lock_);
};

// The equalizer settings the configuration holds.
[[nodiscard]] EqSettings EqSettingsFromConfig(const ConfigStore &config);

} // namespace velmor
