// The equalizer's arithmetic. Each band's recursion is latency-bound, so a block runs as a
// wavefront: at step n band stage s filters sample n - s, and the limiter (the last stage)
// sample n - bands; the stages of one step are independent and overlap in the processor. Two
// channels share one two-lane vector. Every lane performs exactly the operations, in exactly the
// order, of the plain per-band loops, so the result is bit for bit the same.
#include "playback/EqualizerFilter.h"

#include "playback/Rounding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <type_traits>
#include <utility>

namespace velmor {
namespace {

typedef double V2 __attribute__((vector_size(16)));
typedef long long M2 __attribute__((vector_size(16)));

constexpr double kTiny = 1e-30; // keeps the history out of denormal numbers
constexpr double kLimit = 0.93;

#define VELMOR_INLINE __attribute__((always_inline))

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

// The float conversions of two lanes. Written with the SSE2 conversions where there are any:
// a two-float vector has no register of its own on i686 and would go through memory.
#if defined(__SSE2__)
VELMOR_INLINE inline V2 RoundToFloat(V2 v) {
    return reinterpret_cast<V2>(_mm_cvtps_pd(_mm_cvtpd_ps(reinterpret_cast<__m128d>(v))));
}
VELMOR_INLINE inline V2 LoadFloats(const float *p, bool two) {
    const __m128 f = two ? _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)))
                         : _mm_load_ss(p);
    return reinterpret_cast<V2>(_mm_cvtps_pd(f));
}
VELMOR_INLINE inline void StoreFloats(float *p, bool two, V2 v) {
    const __m128 f = _mm_cvtpd_ps(reinterpret_cast<__m128d>(v));
    if (two)
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_castps_si128(f));
    else
        _mm_store_ss(p, f);
}
#else
typedef float F2 __attribute__((vector_size(8)));
inline V2 RoundToFloat(V2 v) {
    return __builtin_convertvector(__builtin_convertvector(v, F2), V2);
}
inline V2 LoadFloats(const float *p, bool two) {
    return V2{p[0], two ? p[1] : 0.0f};
}
inline void StoreFloats(float *p, bool two, V2 v) {
    p[0] = static_cast<float>(v[0]);
    if (two)
        p[1] = static_cast<float>(v[1]);
}
#endif

// f(s) for s = B - 1 down to 0, unrolled: each stage's state then has a fixed place.
template <int B, typename F> VELMOR_INLINE inline void StagesDown(F &&f) {
    [&]<int... S>(std::integer_sequence<int, S...>) VELMOR_INLINE {
        (f(std::integral_constant<int, B - 1 - S>{}), ...);
    }
    (std::make_integer_sequence<int, B>{});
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
        // Each stage's output rounded to float, as it would be stored between the bands.
        V2 carry[B + 1] = {};
        V2 envelope = envelope_;
        const V2 release = release_;
        const bool two = b_ != nullptr;
        const auto load = [&](int i) VELMOR_INLINE {
            return LoadFloats(in + static_cast<std::size_t>(i) * stride + channel, two);
        };
        const auto store = [&](int i, V2 v) VELMOR_INLINE {
            StoreFloats(out + static_cast<std::size_t>(i) * stride + channel, two, v);
        };
        const auto limit = [&](int i) VELMOR_INLINE {
            const V2 x = B == 0 ? load(i) : carry[B];
            const V2 ax = Abs(x);
            const V2 peak = Select(envelope > ax, envelope, ax);
            const V2 limited = x / peak * Splat(kLimit);
            const V2 y = Select(peak > Splat(kLimit), limited, x);
            envelope = peak * release + Splat(kTiny);
            store(i, y);
        };
        // One section on sample i; prev/older hold the last and the second-last (x, y). The new
        // pair replaces older, so callers alternate the roles instead of moving the history.
        const auto section = [&](int s, int i, V2 &xOlder, V2 &yPrev, V2 &yOlder) VELMOR_INLINE {
            const V2 x = s == 0 ? load(i) : carry[s];
            const V2 y =
                st[s].t * (x - xOlder) + st[s].c1 * yPrev + st[s].c2 * yOlder + Splat(kTiny);
            carry[s + 1] = RoundToFloat(x + y);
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
            StagesDown<B>([&](auto s)
                              VELMOR_INLINE { section(s, n - s, st[s].x2, st[s].y1, st[s].y2); });
            limit(n + 1 - B);
            StagesDown<B>(
                [&](auto s) VELMOR_INLINE { section(s, n + 1 - s, st[s].x1, st[s].y2, st[s].y1); });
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

// The conversions run four or two values at a time where SSE2 is there, each lane doing the
// scalar loop's operations in its order; the scalar loop takes the rest.
void PcmToFloat(const std::uint8_t *samples, std::size_t count, int bitsPerSample, float scale,
                float *out) {
    std::size_t i = 0;
    if (bitsPerSample == 16) {
#if defined(__SSE2__)
        const __m128 divisor = _mm_set1_ps(32768.0f), factor = _mm_set1_ps(scale);
        for (; i + 8 <= count; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(samples + 2 * i));
            const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
            const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
            _mm_storeu_ps(out + i, _mm_mul_ps(_mm_div_ps(_mm_cvtepi32_ps(low), divisor), factor));
            _mm_storeu_ps(out + i + 4,
                          _mm_mul_ps(_mm_div_ps(_mm_cvtepi32_ps(high), divisor), factor));
        }
#endif
        for (; i < count; ++i) {
            std::int16_t s;
            std::memcpy(&s, samples + 2 * i, 2);
            out[i] = static_cast<float>(s) / 32768.0f * scale;
        }
        return;
    }
    for (; i < count; ++i) {
        const std::uint8_t *p = samples + 3 * i;
        const std::int32_t s = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[2]) << 24 |
                                                         static_cast<std::uint32_t>(p[1]) << 16 |
                                                         static_cast<std::uint32_t>(p[0]) << 8);
        out[i] = static_cast<float>(s) / 2147483648.0f * scale;
    }
}

namespace {

#if defined(__SSE2__)
// Four floats to 16-bit values in 32-bit lanes, as FloatToPcm's scalar loop. The bound goes
// first in max and min, so a lane that is not a number passes through as std::clamp lets it.
VELMOR_INLINE inline __m128i FloatsTo16(const float *in) {
    const __m128 x = _mm_loadu_ps(in);
    __m128 v = _mm_sub_ps(_mm_mul_ps(x, _mm_set1_ps(32767.0f)), _mm_set1_ps(0.5f));
    v = _mm_min_ps(_mm_set1_ps(65536.0f), _mm_max_ps(_mm_set1_ps(-65536.0f), v));
    const __m128 shift = _mm_set1_ps(12582912.0f); // NearestEven's
    v = _mm_sub_ps(_mm_add_ps(v, shift), shift);
    v = _mm_min_ps(_mm_set1_ps(32767.0f), _mm_max_ps(_mm_set1_ps(-32768.0f), v));
    // The low 16 bits sign-extended, as the scalar narrowing keeps them.
    return _mm_srai_epi32(_mm_slli_epi32(_mm_cvttps_epi32(v), 16), 16);
}
#endif

} // namespace

void FloatToPcm(const float *in, std::size_t count, int bitsPerSample, std::uint8_t *samples) {
    std::size_t i = 0;
    if (bitsPerSample == 16) {
#if defined(__SSE2__)
        for (; i + 8 <= count; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(samples + 2 * i),
                             _mm_packs_epi32(FloatsTo16(in + i), FloatsTo16(in + i + 4)));
#endif
        for (; i < count; ++i) {
            // Limited before the rounding, which holds only for small values; anything beyond
            // ends at the same bound either way.
            const float scaled = std::clamp(in[i] * 32767.0f - 0.5f, -65536.0f, 65536.0f);
            const float v = std::clamp(NearestEven(scaled), -32768.0f, 32767.0f);
            const std::int16_t s = static_cast<std::int16_t>(v);
            std::memcpy(samples + 2 * i, &s, 2);
        }
        return;
    }
    const auto put = [samples](std::size_t at, std::int32_t v) {
        std::uint8_t *p = samples + 3 * at;
        p[0] = static_cast<std::uint8_t>(v >> 8);
        p[1] = static_cast<std::uint8_t>(v >> 16);
        p[2] = static_cast<std::uint8_t>(v >> 24);
    };
    // a = x 2^31 limited to the 32-bit range without branches, two at a time; |.| by the sign
    // bit, never the x87 instruction a scalar fabs becomes on i686.
    const auto limit = [](V2 x) {
        const V2 a = x * Splat(2147483648.0);
        return (Abs(a + Splat(2147483648.0)) - Splat(1.0) - Abs(a - Splat(2147483647.0))) /
               Splat(2.0);
    };
    for (; i + 2 <= count; i += 2) {
        const V2 limited = limit(LoadFloats(in + i, true));
        put(i, static_cast<std::int32_t>(limited[0]));
        put(i + 1, static_cast<std::int32_t>(limited[1]));
    }
    if (i < count)
        put(i, static_cast<std::int32_t>(limit(LoadFloats(in + i, false))[0]));
}

} // namespace velmor
