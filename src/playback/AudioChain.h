// The audio chain behind an input module's dspActive/dspProcess callbacks: the built-in
// equalizer, or the playback gain when the equalizer is idle, then the one DSP module.
// Platform-free: the host adapts the current input module and the loaded DSP plug-in to the two
// small interfaces below.
#pragma once

#include "base/ThreadSafety.h"
#include "playback/EqualizerFilter.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace velmor {

// Bits of an input module's flags that the chain reads.
inline constexpr std::int32_t kInputOwnEq = 0x2;   // the module equalizes itself
inline constexpr std::int32_t kInputOwnGain = 0x8; // the module applies the playback gain

// What the chain asks about the playing input module. Called on the decoding thread (Flags,
// HasCurrent) and on the thread that applies settings (EqSet).
class AudioChainInput {
public:
    virtual ~AudioChainInput() = default;
    [[nodiscard]] virtual bool HasCurrent() const = 0;
    [[nodiscard]] virtual std::int32_t Flags() const = 0;
    // The module's eqSet, when it has one: settings go to modules that equalize themselves.
    virtual void EqSet(const EqSettings &settings) = 0;
};

// The loaded DSP module. ModifySamples runs on the decoding thread and returns the new sample
// count (the plug-in's own answer; the host adapter guards the call against faults).
class DspStage {
public:
    virtual ~DspStage() = default;
    virtual int ModifySamples(void *samples, int sampleCount, int bitsPerSample, int channels,
                              int sampleRate) = 0;
};

// The playback gain settings ("replaygain", "replaygain_non_rg_gain" in dB).
struct PlaybackGainSettings {
    bool replayGain = false;
    float nonReplayGainDb = -6.0f;
};

// Thread: DspActive and DspProcess on the decoding thread; the rest on the UI thread (or the
// thread reporting stream information). SetDsp waits for a block being handed to the old stage,
// so a library is never unloaded under a running modifySamples.
class AudioChain {
public:
    explicit AudioChain(AudioChainInput &input) : input_(input) {}

    // From the equalizer window, presets, the message interface and setInfo: the module's own
    // eqSet first; the host side only changes once a playback reported its channels.
    void ApplyEqSettings(const EqSettings &settings);
    // A channel-count report: fresh per-channel state, then the current settings again.
    void SetChannels(int channels);
    // Playback stopped: the per-channel state goes.
    void Release();
    // A playback starts: the filter is re-initialised for its first block.
    void MarkStarted();

    void SetPlaybackGain(const PlaybackGainSettings &settings);
    // The stage to hand blocks to after the equalizer, or null. The caller keeps it alive until
    // it sets another; SetDsp returns only when no block is in the old one.
    void SetDsp(DspStage *stage);

    // 1 with a DSP module and a current module, or when the playback gain applies; else 2 when
    // the equalizer is active; else 0 (the module may skip dspProcess).
    [[nodiscard]] int DspActive() const;
    // Processes one interleaved block in place; returns the sample count to write.
    int DspProcess(void *samples, int sampleCount, int bitsPerSample, int channels, int sampleRate);

    // The playback gain factor: 10^(dB/20) when "replaygain" is on and the module does not
    // apply it itself, else 1.
    [[nodiscard]] float GainFactor() const;
    // The rate of the last block, in Hz (0 before the first).
    [[nodiscard]] int CurrentRate() const { return currentRate_.load(); }
    [[nodiscard]] const EqualizerFilter &Equalizer() const { return eq_; }
    [[nodiscard]] EqSettings Settings() const;

private:
    [[nodiscard]] bool GainApplies() const;

    AudioChainInput &input_;
    EqualizerFilter eq_;
    mutable Mutex settingsLock_;
    EqSettings settings_ VELMOR_GUARDED_BY(settingsLock_);
    PlaybackGainSettings gain_ VELMOR_GUARDED_BY(settingsLock_);
    // Held through a block in the stage, so SetDsp never returns while one is inside.
    mutable Mutex dspLock_;
    DspStage *dsp_ VELMOR_GUARDED_BY(dspLock_) = nullptr;
    std::atomic<int> currentRate_{0};
    std::vector<float> gainScratch_; // decoding thread only
};

} // namespace velmor
