// The order of the chain and the conditions under which each stage runs.
#include "playback/AudioChain.h"

#include <cmath>
#include <new>

namespace velmor {

// The settings are stored even when the equalizer has no state yet, because SetChannels applies
// the stored copy once it has given the equalizer its channel count.
void AudioChain::ApplyEqSettings(const EqSettings &settings) {
    {
        MutexLock guard(settingsLock_);
        settings_ = settings;
    }
    input_.EqSet(settings);
    if (!eq_.HasState())
        return;
    eq_.Apply(settings);
}

void AudioChain::SetChannels(int channels) {
    eq_.SetChannels(channels);
    eq_.Apply(Settings());
}

void AudioChain::Release() {
    eq_.Release();
}

void AudioChain::MarkStarted() {
    eq_.MarkStale();
}

void AudioChain::SetPlaybackGain(const PlaybackGainSettings &settings) {
    MutexLock guard(settingsLock_);
    gain_ = settings;
}

void AudioChain::SetDsp(DspStage *stage) {
    MutexLock guard(dspLock_);
    dsp_ = stage;
}

EqSettings AudioChain::Settings() const {
    MutexLock guard(settingsLock_);
    return settings_;
}

bool AudioChain::GainApplies() const {
    PlaybackGainSettings gain;
    {
        // The gain is copied out so that the lock is not held during the calls on input_.
        MutexLock guard(settingsLock_);
        gain = gain_;
    }
    return input_.HasCurrent() && !(input_.Flags() & kInputOwnGain) && gain.replayGain &&
           gain.nonReplayGainDb != 0;
}

float AudioChain::GainFactor() const {
    PlaybackGainSettings gain;
    {
        MutexLock guard(settingsLock_);
        gain = gain_;
    }
    if (!gain.replayGain || (input_.Flags() & kInputOwnGain))
        return 1.0f;
    // Decibels to an amplitude factor: 0 gives 1.0, -6 gives 10^-0.3, about 0.5.
    return static_cast<float>(std::pow(10.0, static_cast<double>(gain.nonReplayGainDb) * 0.05));
}

// Returns 1 when a DSP stage has an input to work on or the gain applies, 2 when only the
// equalizer is active, and 0 otherwise.
int AudioChain::DspActive() const {
    {
        MutexLock guard(dspLock_);
        if (dsp_ && input_.HasCurrent())
            return 1;
    }
    if (GainApplies())
        return 1;
    return eq_.Active() ? 2 : 0;
}

int AudioChain::DspProcess(void *samples, int sampleCount, int bitsPerSample, int channels,
                           int sampleRate) {
    currentRate_.store(sampleRate);
    auto *pcm = static_cast<std::uint8_t *>(samples);
    const bool wide = bitsPerSample == 16 || bitsPerSample == 24;
    const bool shaped = pcm && sampleCount > 0 && channels > 0;
    // The equalizer takes the gain factor along, so the gain branch below must stay an alternative
    // to this one, or the gain would be applied twice.
    if (eq_.Active() && input_.HasCurrent() && !(input_.Flags() & kInputOwnEq) && wide) {
        if (shaped)
            (void)eq_.Process(pcm, sampleCount, bitsPerSample, channels, sampleRate, GainFactor());
    } else if (GainApplies() && wide) {
        if (shaped) {
            // Through floats and straight back, with the same conversions as the equalizer.
            const std::size_t count = static_cast<std::size_t>(sampleCount) * channels;
            try {
                // The scratch buffer only grows, so blocks no larger than an earlier one need no
                // allocation. It holds one float per channel value: 576 stereo samples need 1152.
                if (gainScratch_.size() < count)
                    gainScratch_.resize(count);
                PcmToFloat(pcm, count, bitsPerSample, GainFactor(), gainScratch_.data());
                FloatToPcm(gainScratch_.data(), count, bitsPerSample, pcm);
            } catch (const std::bad_alloc &) {
                // The block passes ungained rather than not at all.
            }
        }
    } else {
        eq_.MarkStale();
    }
    // The lock is held through ModifySamples, so SetDsp waits for a running call, and once it
    // returns the previous stage is no longer called from here. The stage runs last, on samples
    // already equalized or gained, and its return value replaces sampleCount as the result.
    MutexLock guard(dspLock_);
    if (!dsp_)
        return sampleCount;
    return dsp_->ModifySamples(samples, sampleCount, bitsPerSample, channels, sampleRate);
}

} // namespace velmor
