// The equalizer's arithmetic. Each band's recursion is latency-bound, so a block runs as a
// wavefront: at step n band stage s filters sample n - s, and the limiter (the last stage)
// sample n - bands; the stages of one step are independent and overlap in the processor. Two
// channels share one two-lane vector. Every lane performs exactly the operations, in exactly the
// order, of the plain per-band loops, so the result is bit for bit the same.
#include "playback/EqualizerFilter.h"

#include "playback/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>

namespace velmor {
namespace {

typedef double V2 __attribute__((vector_size(16)));
typedef float F2 __attribute__((vector_size(8)));
typedef long long M2 __attribute__((vector_size(16)));

constexpr double kTiny = 1e-30; // keeps the history out of denormal numbers
constexpr double kLimit = 0.93;

V2 Splat(double v) {
    return V2{v, v};
}

V2 Select(M2 mask, V2 a, V2 b) {
    return reinterpret_cast<V2>((mask & reinterpret_cast<M2>(a)) |
                                (~mask & reinterpret_cast<M2>(b)));
}

V2 Abs(V2 v) {
    return reinterpret_cast<V2>(reinterpret_cast<M2>(v) &
                                M2{0x7FFFFFFFFFFFFFFFLL, 0x7FFFFFFFFFFFFFFFLL});
}

struct Stage {
    V2 t, c1, c2;
    V2 x1, x2, y1, y2;
};

// The wavefront over one channel pair (1 or 2 real channels at channel, channel + 1): B band
// sections, then the limiter.
template <int B> class PairRunner {
public:
    PairRunner(EqChannelState *a, EqChannelState *b, const int *bands) : a_(a), b_(b) {
        EqChannelState &second = b ? *b : *a;
        for (int s = 0; s < B; ++s) {
            band_[s] = bands[s];
            const EqBand &p = a->bands[bands[s]];
            const EqBand &q = second.bands[bands[s]];
            const double *pc = p.gain > 0 ? p.boost : p.cut;
            const double *qc = q.gain > 0 ? q.boost : q.cut;
            Stage &st = stage_[s];
            st.t = V2{p.gain * pc[0], q.gain * qc[0]};
            st.c1 = V2{pc[1], qc[1]};
            st.c2 = V2{pc[2], qc[2]};
            if (b) {
                st.x1 = V2{p.x1, q.x1};
                st.x2 = V2{p.x2, q.x2};
                st.y1 = V2{p.y1, q.y1};
                st.y2 = V2{p.y2, q.y2};
            } else {
                st.x1 = V2{p.x1, 0};
                st.x2 = V2{p.x2, 0};
                st.y1 = V2{p.y1, 0};
                st.y2 = V2{p.y2, 0};
            }
        }
        envelope_ = V2{a->envelope, b ? b->envelope : 0};
        release_ = V2{a->release, b ? b->release : a->release};
    }

    void Save() {
        for (int s = 0; s < B; ++s) {
            EqBand &p = a_->bands[band_[s]];
            p.x1 = stage_[s].x1[0];
            p.x2 = stage_[s].x2[0];
            p.y1 = stage_[s].y1[0];
            p.y2 = stage_[s].y2[0];
            if (b_) {
                EqBand &q = b_->bands[band_[s]];
                q.x1 = stage_[s].x1[1];
                q.x2 = stage_[s].x2[1];
                q.y1 = stage_[s].y1[1];
                q.y2 = stage_[s].y2[1];
            }
        }
        a_->envelope = envelope_[0];
        if (b_)
            b_->envelope = envelope_[1];
    }

    void Run(const float *in, float *out, int count, int stride, int channel) {
        // The state lives in locals for the run, so the compiler can keep it in registers:
        // the output stores (floats) could otherwise alias the members.
        Stage st[B > 0 ? B : 1];
        for (int s = 0; s < B; ++s)
            st[s] = stage_[s];
        F2 carry[B + 1] = {};
        V2 envelope = envelope_;
        const V2 release = release_;
        const bool two = b_ != nullptr;
        const auto load = [&](int i) {
            const float *p = in + static_cast<std::size_t>(i) * stride + channel;
            return F2{p[0], two ? p[1] : 0.0f};
        };
        const auto store = [&](int i, F2 v) {
            float *p = out + static_cast<std::size_t>(i) * stride + channel;
            p[0] = v[0];
            if (two)
                p[1] = v[1];
        };
        const auto limit = [&](int i) {
            const V2 x = B == 0 ? __builtin_convertvector(load(i), V2)
                                : __builtin_convertvector(carry[B], V2);
            const V2 ax = Abs(x);
            const V2 peak = Select(envelope > ax, envelope, ax);
            const V2 limited = x / peak * Splat(kLimit);
            const V2 y = Select(peak > Splat(kLimit), limited, x);
            envelope = peak * release + Splat(kTiny);
            store(i, __builtin_convertvector(y, F2));
        };
        // One section on sample i; prev/older hold the last and the second-last (x, y). The new
        // pair replaces older, so callers alternate the roles instead of moving the history.
        const auto section = [&](int s, int i, V2 &xOlder, V2 &yPrev, V2 &yOlder) {
            const V2 x = __builtin_convertvector(s == 0 ? load(i) : carry[s], V2);
            const V2 y =
                st[s].t * (x - xOlder) + st[s].c1 * yPrev + st[s].c2 * yOlder + Splat(kTiny);
            carry[s + 1] = __builtin_convertvector(x + y, F2);
            xOlder = x;
            yOlder = y;
        };
        // A step with the history in its usual places (x1, y1 the last). Sections run last to
        // first, so each reads its carry before the section below overwrites it; a guarded step
        // (start and end of the block) runs only the stages that have a sample.
        const auto step = [&](int n, bool guard) {
            if (!guard || (n - B >= 0 && n - B < count))
                limit(n - B);
            for (int s = B - 1; s >= 0; --s) {
                const int i = n - s;
                if (guard && (i < 0 || i >= count))
                    continue;
                section(s, i, st[s].x2, st[s].y1, st[s].y2);
                std::swap(st[s].x1, st[s].x2);
                std::swap(st[s].y1, st[s].y2);
            }
        };
        const int steps = count + B;
        int n = 0;
        for (; n < std::min(B, steps); ++n)
            step(n, true);
        // Steady state, every stage busy: two steps at a time, the second with the roles
        // swapped, which leaves the history where it started.
        for (; n + 1 < count; n += 2) {
            limit(n - B);
            for (int s = B - 1; s >= 0; --s)
                section(s, n - s, st[s].x2, st[s].y1, st[s].y2);
            limit(n + 1 - B);
            for (int s = B - 1; s >= 0; --s)
                section(s, n + 1 - s, st[s].x1, st[s].y2, st[s].y1);
        }
        for (; n < steps; ++n)
            step(n, n >= count);
        for (int s = 0; s < B; ++s)
            stage_[s] = st[s];
        envelope_ = envelope;
    }

private:
    EqChannelState *a_;
    EqChannelState *b_;
    int band_[B > 0 ? B : 1] = {};
    Stage stage_[B > 0 ? B : 1];
    V2 envelope_, release_;
};

template <int B>
void RunPair(EqChannelState *a, EqChannelState *b, const int *bands, const float *in, float *out,
             int count, int stride, int channel) {
    PairRunner<B> runner(a, b, bands);
    runner.Run(in, out, count, stride, channel);
    runner.Save();
}

// One wavefront through every active band: measured faster than two shorter ones, although the
// history then outgrows the vector registers.
using PairFunction = void (*)(EqChannelState *, EqChannelState *, const int *, const float *,
                              float *, int, int, int);
template <int... I>
constexpr std::array<PairFunction, sizeof...(I)> Table(std::integer_sequence<int, I...>) {
    return {RunPair<I>...};
}
constexpr auto kPairFunctions = Table(std::make_integer_sequence<int, kEqBandCount + 1>());

void SetCoefficients(double *c, double w, double quality) {
    const double alpha = std::sin(w) / (2 * quality);
    const double m = 1 / (1 + alpha);
    c[0] = alpha * m;
    c[1] = 2 * std::cos(w) * m;
    c[2] = (alpha - 1) * m;
}

} // namespace

float EqBandGainDb(int value) {
    const int d = std::clamp(value - kEqValueMiddle, -31, 32);
    if (d > 0)
        return -12.0f * static_cast<float>(d) / 32.0f;
    if (d < 0)
        return -12.0f * static_cast<float>(d) / 31.0f;
    return 0.0f;
}

float EqPreampFactor(int value) {
    return kEqPreampTable[std::clamp(value, 0, 63)];
}

bool EqIsActive(const EqSettings &settings) {
    if (!settings.enabled)
        return false;
    if (settings.preamp != kEqValueMiddle)
        return true;
    return std::any_of(settings.bands.begin(), settings.bands.end(),
                       [](std::uint8_t b) { return b != kEqValueMiddle; });
}

void InitEqChannel(EqChannelState &channel, int rateHz) {
    const double rate = std::clamp(rateHz, kEqMinRateHz, kEqMaxRateHz);
    for (int b = 0; b < kEqBandCount; ++b) {
        EqBand &band = channel.bands[b];
        const double f = std::max(kEqBandCentresHz[b], 20.0);
        if (0.499 * rate <= f) {
            band.boost[0] = band.cut[0] = 0;
            continue;
        }
        const double w = 2 * std::numbers::pi * f / rate;
        SetCoefficients(band.boost, w, kEqBoostQuality);
        SetCoefficients(band.cut, w, kEqCutQuality);
    }
    channel.envelope = 0;
    channel.release = std::pow(0.001, 1 / (0.7 * rate));
}

void EqualizerFilter::Apply(const EqSettings &settings) {
    MutexLock guard(lock_);
    active_ = EqIsActive(settings);
    preamp_ = EqPreampFactor(settings.preamp);
    for (int b = 0; b < kEqBandCount; ++b)
        gainsDb_[b] = EqBandGainDb(settings.bands[b]);
    if (filterRate_ != 0)
        StoreGainsLocked();
}

void EqualizerFilter::SetChannels(int count) {
    MutexLock guard(lock_);
    channels_.clear();
    hasState_ = false;
    filterRate_ = 0;
    if (count <= 0)
        return;
    try {
        channels_.assign(static_cast<std::size_t>(count), EqChannelState{});
        hasState_ = true;
    } catch (const std::bad_alloc &) {
        channels_.clear();
    }
}

void EqualizerFilter::Release() {
    MutexLock guard(lock_);
    channels_.clear();
    channels_.shrink_to_fit();
    hasState_ = false;
    filterRate_ = 0;
}

void EqualizerFilter::MarkStale() {
    MutexLock guard(lock_);
    filterRate_ = 0;
}

bool EqualizerFilter::Active() const {
    MutexLock guard(lock_);
    return active_;
}

bool EqualizerFilter::HasState() const {
    MutexLock guard(lock_);
    return hasState_;
}

int EqualizerFilter::FilterRate() const {
    MutexLock guard(lock_);
    return filterRate_;
}

float EqualizerFilter::Preamp() const {
    MutexLock guard(lock_);
    return preamp_;
}

std::array<float, kEqBandCount> EqualizerFilter::GainsDb() const {
    MutexLock guard(lock_);
    return gainsDb_;
}

void EqualizerFilter::StoreGainsLocked() {
    for (EqChannelState &channel : channels_)
        for (int b = 0; b < kEqBandCount; ++b)
            channel.bands[b].gain = std::pow(10.0, static_cast<double>(gainsDb_[b]) / 20.0) - 1.0;
}

bool EqualizerFilter::Process(std::uint8_t *samples, int sampleCount, int bitsPerSample,
                              int channels, int rateHz, float gainFactor) {
    if ((bitsPerSample != 16 && bitsPerSample != 24) || channels <= 0 || sampleCount < 0 ||
        !samples)
        return false;
    MutexLock guard(lock_);
    const std::size_t values = static_cast<std::size_t>(sampleCount) * channels;
    try {
        if (!hasState_ || channels_.size() < static_cast<std::size_t>(channels) ||
            filterRate_ != rateHz) {
            channels_.assign(static_cast<std::size_t>(channels), EqChannelState{});
            hasState_ = true;
            for (EqChannelState &channel : channels_)
                InitEqChannel(channel, rateHz);
            StoreGainsLocked();
            filterRate_ = rateHz;
        }
        if (scratch_.size() < 2 * values)
            scratch_.resize(2 * values);
    } catch (const std::bad_alloc &) {
        return false;
    }
    float *in = scratch_.data();
    float *out = in + values;
    PcmToFloat(samples, values, bitsPerSample, gainFactor * preamp_, in);

    // Bands whose t = g * c0 is 0 do nothing and keep their history.
    int bands[kEqBandCount];
    int active = 0;
    const EqChannelState &first = channels_.front();
    for (int b = 0; b < kEqBandCount; ++b) {
        const EqBand &band = first.bands[b];
        const double c0 = band.gain > 0 ? band.boost[0] : band.cut[0];
        if (band.gain * c0 != 0)
            bands[active++] = b;
    }
    for (int c = 0; c < channels; c += 2) {
        EqChannelState *second = c + 1 < channels ? &channels_[c + 1] : nullptr;
        kPairFunctions[active](&channels_[c], second, bands, in, out, sampleCount, channels, c);
    }
    FloatToPcm(out, values, bitsPerSample, samples);
    return true;
}

void PcmToFloat(const std::uint8_t *samples, std::size_t count, int bitsPerSample, float scale,
                float *out) {
    if (bitsPerSample == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            std::int16_t s;
            std::memcpy(&s, samples + 2 * i, 2);
            out[i] = static_cast<float>(s) / 32768.0f * scale;
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t *p = samples + 3 * i;
        const std::int32_t s = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[2]) << 24 |
                                                         static_cast<std::uint32_t>(p[1]) << 16 |
                                                         static_cast<std::uint32_t>(p[0]) << 8);
        out[i] = static_cast<float>(s) / 2147483648.0f * scale;
    }
}

void FloatToPcm(const float *in, std::size_t count, int bitsPerSample, std::uint8_t *samples) {
    if (bitsPerSample == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            // Limited before the rounding, which holds only for small values; anything beyond
            // ends at the same bound either way.
            const float scaled = std::clamp(in[i] * 32767.0f - 0.5f, -65536.0f, 65536.0f);
            const float v = std::clamp(NearestEven(scaled), -32768.0f, 32767.0f);
            const std::int16_t s = static_cast<std::int16_t>(v);
            std::memcpy(samples + 2 * i, &s, 2);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double a = static_cast<double>(in[i]) * 2147483648.0;
        const double limited =
            (std::fabs(a + 2147483648.0) - 1.0 - std::fabs(a - 2147483647.0)) / 2.0;
        const std::int32_t v = static_cast<std::int32_t>(limited);
        std::uint8_t *p = samples + 3 * i;
        p[0] = static_cast<std::uint8_t>(v >> 8);
        p[1] = static_cast<std::uint8_t>(v >> 16);
        p[2] = static_cast<std::uint8_t>(v >> 24);
    }
}

} // namespace velmor
