// The built-in ten-band equalizer: preamp, ten constant-peak band-pass sections added to the dry
// signal, and a peak limiter, run in double precision over float samples converted from and
// back to 16- or 24-bit PCM. Platform-free; the audio chain owns one.
#pragma once

#include "base/ThreadSafety.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velmor {

inline constexpr int kEqBandCount = 10;
inline constexpr int kEqValueMiddle = 31; // 0 dB; 0 is +12 dB, 63 is -12 dB

// Centre frequencies in Hz, lowest band first.
inline constexpr double kEqBandCentresHz[kEqBandCount] = {70,   180,  320,   600,   1000,
                                                          3000, 6000, 12000, 14000, 16000};
inline constexpr double kEqBoostQuality = 2.82;
inline constexpr double kEqCutQuality = 0.705;
inline constexpr int kEqMinRateHz = 4000;
inline constexpr int kEqMaxRateHz = 384000;

// The preamp factor by preamp value 0..63 (+12.04 dB down to -12.04 dB; 31 is exactly 1).
inline constexpr float kEqPreampTable[64] = {
    4.000000f, 3.610166f, 3.320019f, 3.088821f, 2.896617f, 2.732131f, 2.588368f, 2.460685f,
    2.345845f, 2.241498f, 2.145887f, 2.057660f, 1.975760f, 1.899338f, 1.827707f, 1.760303f,
    1.696653f, 1.636363f, 1.579094f, 1.524558f, 1.472507f, 1.422724f, 1.375019f, 1.329225f,
    1.285197f, 1.242801f, 1.201923f, 1.162456f, 1.124306f, 1.087389f, 1.051628f, 1.000000f,
    0.983296f, 0.950604f, 0.918821f, 0.887898f, 0.857789f, 0.828454f, 0.799853f, 0.771950f,
    0.744712f, 0.718108f, 0.692110f, 0.666689f, 0.641822f, 0.617485f, 0.593655f, 0.570311f,
    0.547435f, 0.525008f, 0.503013f, 0.481433f, 0.460253f, 0.439458f, 0.419035f, 0.398970f,
    0.379252f, 0.359868f, 0.340807f, 0.322060f, 0.303614f, 0.285462f, 0.267593f, 0.250000f,
};

// The settings the equalizer window, presets and the message interface push.
struct EqSettings {
    bool enabled = false;
    std::array<std::uint8_t, kEqBandCount> bands = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
    std::uint8_t preamp = 31;
};

// Gain in dB of a band value (0..63; values beyond are limited).
[[nodiscard]] float EqBandGainDb(int value);
// The preamp factor of a preamp value, limited to 0..63.
[[nodiscard]] float EqPreampFactor(int value);
// Enabled and not everything at the middle.
[[nodiscard]] bool EqIsActive(const EqSettings &settings);

// One band section of one channel: the gain factor g = 10^(dB/20) - 1, the boost and cut
// coefficient sets (c0, c1, c2) and the history.
struct EqBand {
    double gain = 0;
    double boost[3] = {0, 0, 0};
    double cut[3] = {0, 0, 0};
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};
static_assert(sizeof(EqBand) == 11 * sizeof(double));

struct EqChannelState {
    EqBand bands[kEqBandCount];
    double envelope = 0; // limiter
    double release = 0;  // limiter release factor per sample
};

// Coefficients for one channel at rate (limited to 4000..384000 Hz); gains and history are
// left alone, the limiter envelope is cleared.
void InitEqChannel(EqChannelState &channel, int rateHz);

// Thread: Process on the decoding thread; Apply, SetChannels and Release on the UI thread or
// the thread that reports stream information. All of them take one short lock (a block's worth
// of filtering at most), so settings and reallocation never race a block in flight.
class EqualizerFilter {
public:
    // Stores the settings; when the per-channel state is initialised for a rate, the new band
    // gains reach every channel (the history stays, so a change does not click).
    void Apply(const EqSettings &settings);
    // A channel-count report: fresh zeroed state for count channels, re-initialised at the next
    // block. count <= 0 drops the state.
    void SetChannels(int count);
    // Playback ended: the per-channel state goes.
    void Release();
    // The next block re-initialises the state for its rate (a playback started, or a block
    // went past without the filter).
    void MarkStale();

    [[nodiscard]] bool Active() const;
    [[nodiscard]] bool HasState() const;
    [[nodiscard]] int FilterRate() const;

    // Equalizes sampleCount frames of interleaved 16- or 24-bit PCM in place. gainFactor (the
    // playback gain) multiplies the preamp. Returns false, leaving the block untouched, for other
    // sample sizes, a bad shape, or when the scratch buffer cannot grow.
    bool Process(std::uint8_t *samples, int sampleCount, int bitsPerSample, int channels,
                 int rateHz, float gainFactor);

    // The current settings' derived values (for tests and the window's display).
    [[nodiscard]] float Preamp() const;
    [[nodiscard]] std::array<float, kEqBandCount> GainsDb() const;

private:
    void StoreGainsLocked() VELMOR_REQUIRES(lock_);

    // Held through a block, so settings, channels and release never change one half-way.
    mutable Mutex lock_;
    bool active_ VELMOR_GUARDED_BY(lock_) = false;
    float preamp_ VELMOR_GUARDED_BY(lock_) = 1.0f;
    std::array<float, kEqBandCount> gainsDb_ VELMOR_GUARDED_BY(lock_){};
    std::vector<EqChannelState> channels_ VELMOR_GUARDED_BY(lock_);
    bool hasState_ VELMOR_GUARDED_BY(lock_) = false;
    int filterRate_ VELMOR_GUARDED_BY(lock_) = 0;
    std::vector<float> scratch_ VELMOR_GUARDED_BY(lock_); // input half, output half
};

// The integer conversions of the chain, shared with the playback gain path.
// Interleaved PCM (16 or 24 bits) to floats, times scale.
void PcmToFloat(const std::uint8_t *samples, std::size_t count, int bitsPerSample, float scale,
                float *out);
// Floats back to PCM: 16-bit nearest (ties to even) of x * 32767 - 0.5, limited; 24-bit
// x * 2^31 limited to the 32-bit range without branches, top three bytes kept.
void FloatToPcm(const float *in, std::size_t count, int bitsPerSample, std::uint8_t *samples);

} // namespace velmor
