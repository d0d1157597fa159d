// The analyser's and the vis plug-ins' arithmetic.
#include "playback/VisTransform.h"

#include "playback/Rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmor {
namespace {

// Turns blocks of PCM samples into display bytes: spectra, an oscilloscope, meter levels and the
// plug-ins' vis block. Both spectrum paths multiply 512 points by the window, run VisFft in place
// and let VisMagnitudes undo its bit-reversed order; the analyser then folds the bins into bands,
// while BuildVisBlock spreads them over 576 bytes. The tables and band edges are made once and
// then only read, so the one state kept between calls is a LevelMeter's own. Channel counts must
// be at least 1, as they serve as divisors.
VisTables MakeTables() {
    VisTables t{};
    for (int i = 0; i < kVisFftSize; ++i) {
        int r = 0;
        // Bit b moves to bit 8 - b, so 1 becomes 256 and 3 becomes 384.
        for (int b = 0; b < 9; ++b)
            r |= ((i >> b) & 1) << (8 - b);
        t.bitReverse[i] = static_cast<std::uint16_t>(r);
        t.window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / 512));
    }
    for (int k = 0; k < kVisBins; ++k) {
        // The angle comes from the reversed index so that VisFft can take its twiddles in plain
        // group order: k = 1 gives bitReverse[2] = 128, a quarter turn, hence 0 and -1.
        const double r = t.bitReverse[2 * k];
        t.twiddleRe[k] = static_cast<float>(std::cos(2 * std::numbers::pi * r / 512));
        t.twiddleIm[k] = static_cast<float>(-std::sin(2 * std::numbers::pi * r / 512));
    }
    return t;
}

// The Catmull-Rom value between bins i and i + 1 at fraction t.
double CatmullRom(const float *m, int i, double t) {
    // Neighbours outside bins 0 to 254 read as 0, which keeps the four-point stencil inside the
    // array. At t = 0 the polynomial reduces to m[i].
    const auto at = [m](int j) { return j < 0 || j >= kVisBins - 1 ? 0.0 : double(m[j]); };
    const double p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                  (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

std::uint8_t NearestByte(double v) {
    // The clamp comes first: the interpolation can dip below 0, and a value outside a byte's range
    // must not reach the cast.
    return static_cast<std::uint8_t>(NearestEven(std::clamp(v, 0.0, 255.0)));
}

// The 76 band edges, computed once.
struct BandEdges {
    double edge[kAnalyzerBands + 1];
    BandEdges() {
        for (int k = 0; k <= kAnalyzerBands; ++k)
            edge[k] = AnalyzerBandEdge(k);
    }
};

} // namespace

const VisTables &GetVisTables() {
    // A local static is initialised once even if several threads make the first call together.
    static const VisTables tables = MakeTables();
    return tables;
}

void VisFft(float *re, float *im) {
    const VisTables &t = GetVisTables();
    // half * groups stays 256, so each of the nine passes covers all 512 points, and g never
    // exceeds 255, the last twiddle.
    for (int half = kVisFftSize / 2, groups = 1; half >= 1; half >>= 1, groups <<= 1) {
        for (int g = 0; g < groups; ++g) {
            const float wr = t.twiddleRe[g], wi = t.twiddleIm[g];
            float *ar = re + 2 * half * g, *ai = im + 2 * half * g;
            float *br = ar + half, *bi = ai + half;
            for (int j = 0; j < half; ++j) {
                const float tr = wr * br[j] - wi * bi[j];
                const float ti = wr * bi[j] + wi * br[j];
                // b is written before a changes, since both results need the old a.
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }
    }
}

void VisMagnitudes(const float *re, const float *im, float scale, float *out) {
    const VisTables &t = GetVisTables();
    for (int k = 0; k < kVisBins; ++k) {
        // Bin 1, for example, lies in element 256. The transformed arrays are left as they are.
        const int e = t.bitReverse[k];
        out[k] = std::sqrt(re[e] * re[e] + im[e] * im[e]) * scale;
    }
}

double AnalyzerExp2(double x) {
    // This is floor(x) in the default rounding mode: 6.25 gives 12 >> 1 = 6, and a whole x = 1
    // gives 1.5, which rounds to the even 2 and so to 1. The polynomial is 1 at f = 0 and 2 at f =
    // 1, so the curve has no jump at whole numbers.
    const int n = static_cast<int>(std::lrint(2 * x - 0.5)) >> 1;
    const double f = x - n;
    return std::ldexp(1 + f * (0.66023 + 0.33977 * f), n);
}

double AnalyzerBandEdge(int k) {
    // Edge 0 is exactly 1, which keeps bin 0 out of the sums; edge 75 is 256 - 255 / 75.92, about
    // 252.64.
    return 1 + (255 / AnalyzerExp2(6.25)) * (AnalyzerExp2(k / 12.0) - 1);
}

void AnalyzerSpectrumBands(const float *magnitudes, std::uint8_t *bands) {
    static const BandEdges edges;
    for (int k = 0; k < kAnalyzerBands; ++k) {
        const double a = edges.edge[k], b = edges.edge[k + 1];
        const int ia = static_cast<int>(a), ib = static_cast<int>(b);
        double sum;
        // Low bands are narrower than a bin: band 0 runs from 1 to about 1.19 and gets about 0.19
        // of bin 1.
        if (ia == ib) {
            sum = CatmullRom(magnitudes, ia, a - ia) * (b - a);
        } else {
            // Band 74 runs from about 238.28 to 252.64: 0.72 of the value at its lower edge, bins
            // 239 to 251 whole, then 0.64 of the value at its upper edge.
            sum = CatmullRom(magnitudes, ia, a - ia) * (1 - (a - ia));
            for (int j = ia + 1; j < ib; ++j)
                sum += magnitudes[j];
            if (b > ib)
                sum += CatmullRom(magnitudes, ib, b - ib) * (b - ib);
        }
        bands[k] = NearestByte(std::min(sum, 255.0));
    }
}

void AnalyzerSpectrum(const float *left, const float *right, float scale, std::uint8_t *bands) {
    // The channels are added, not averaged, so scale has to allow for the doubled amplitude.
    float sums[kVisFftSize];
    for (int i = 0; i < kVisFftSize; ++i)
        sums[i] = left[i] + right[i];
    AnalyzerSpectrumOfSums(sums, scale, bands);
}

void AnalyzerSpectrumOfSums(const float *sums, float scale, std::uint8_t *bands) {
    const VisTables &t = GetVisTables();
    // The input is real, so the imaginary part must start at zero; bins above 256 would only
    // mirror the lower ones.
    float re[kVisFftSize], im[kVisFftSize] = {};
    for (int i = 0; i < kVisFftSize; ++i)
        re[i] = sums[i] * t.window[i];
    VisFft(re, im);
    float magnitudes[kVisBins];
    VisMagnitudes(re, im, scale, magnitudes);
    AnalyzerSpectrumBands(magnitudes, bands);
}

int SampleTopByte(const std::uint8_t *samples, std::size_t index, int bitsPerSample) {
    switch (bitsPerSample) {
    case 8:
        // 8-bit samples are unsigned with silence at 128; the wider ones are signed, with the top
        // byte last. index counts single samples across the interleaved channels, not bytes or
        // frames.
        return samples[index] - 128;
    case 16:
        return static_cast<std::int8_t>(samples[2 * index + 1]);
    case 24:
        return static_cast<std::int8_t>(samples[3 * index + 2]);
    default:
        return 0;
    }
}

float SampleToFloat(const std::uint8_t *samples, std::size_t index, int bitsPerSample) {
    switch (bitsPerSample) {
    case 8:
        return static_cast<float>(samples[index] - 128) / 128.0f;
    case 16: {
        const auto s = static_cast<std::int16_t>(samples[2 * index] | samples[2 * index + 1] << 8);
        return static_cast<float>(s) / 32768.0f;
    }
    case 24: {
        const std::uint8_t *p = samples + 3 * index;
        // The three bytes fill the top of a 32-bit word so that the sample's sign lands in bit 31.
        // The low byte stays 0, which leaves at most 24 significant bits, and a float holds those
        // exactly.
        const auto s = static_cast<std::int32_t>(
            std::uint32_t(p[2]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 8);
        return static_cast<float>(s) / 2147483648.0f;
    }
    default:
        return 0.0f;
    }
}

void AnalyzerOscilloscope(const std::uint8_t *samples, int channels, int bitsPerSample,
                          std::int8_t *points) {
    for (int i = 0; i < kAnalyzerBands; ++i) {
        // Point 1 reads frame 7 and point 74 frame 568, within the 576 frames.
        const std::size_t s = static_cast<std::size_t>(i) * kVisPoints / kAnalyzerBands;
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += SampleTopByte(samples, s * channels + c, bitsPerSample);
        points[i] = static_cast<std::int8_t>(NearestEven(double(sum) / channels / 8));
    }
}

void LevelMeter::SetRate(int rateHz) {
    // At 44100 Hz the scale is 1 and gives the default coefficients. Rates below 1 count as 1,
    // whose logarithm is 0.
    const double scale = std::log(std::max(rateHz, 1)) / std::log(44100.0);
    attack = static_cast<float>(0.003 * scale);
    release = static_cast<float>(0.0005 * scale);
}

namespace {

typedef float F4 __attribute__((vector_size(16)));
typedef int I4 __attribute__((vector_size(16)));

// The two channels' recursions are independent: they run side by side in one vector (lanes 2
// and 3 stay 0), each lane doing the scalar operations in their order. Both ways are computed
// and one kept, as the choice of the next sample depends on this one's result.
template <int Bytes>
F4 RunLevels(const std::uint8_t *samples, int channels, F4 level, float attack, float release) {
    // Mono gives 0, so both lanes read the same sample; channels past the second are not read.
    const int right = std::min(1, channels - 1);
    const auto top = [&](std::size_t index) -> int {
        if constexpr (Bytes == 0)
            return 0; // a sample size the meter does not read
        else if constexpr (Bytes == 1)
            return samples[index] - 128;
        else
            return static_cast<std::int8_t>(samples[Bytes * index + Bytes - 1]);
    };
    const F4 a = {attack, attack, 0, 0}, r = {release, release, 0, 0};
    // Each step moves the level by a fraction of its distance to x: from 0 towards 100 the attack
    // gives 0.3, from 100 towards 0 the release gives 99.95.
    const F4 keepA = 1.0f - a, keepR = 1.0f - r;
    for (int i = 0; i < kVisPoints; ++i) {
        const std::size_t at = std::size_t(i) * channels;
        const F4 x = {static_cast<float>(std::abs(top(at))),
                      static_cast<float>(std::abs(top(at + right))), 0, 0};
        // A vector comparison yields all ones in a lane where it holds and 0 elsewhere, so the
        // result works as a bit mask for the choice below.
        const I4 rising = x > level;
        const F4 up = level * keepA + a * x;
        const F4 down = level * keepR + r * x;
        level = reinterpret_cast<F4>((rising & reinterpret_cast<I4>(up)) |
                                     (~rising & reinterpret_cast<I4>(down)));
    }
    return level;
}

} // namespace

std::array<std::uint8_t, 2> LevelMeter::Run(const std::uint8_t *samples, int channels,
                                            int bitsPerSample, bool replayGain) {
    F4 l = {level[0], level[1], 0, 0};
    // The sample size is chosen once here, so the loop itself has no branch on it. An unread size
    // counts as silence and lets the level fall.
    switch (bitsPerSample) {
    case 8:
        l = RunLevels<1>(samples, channels, l, attack, release);
        break;
    case 16:
        l = RunLevels<2>(samples, channels, l, attack, release);
        break;
    case 24:
        l = RunLevels<3>(samples, channels, l, attack, release);
        break;
    default:
        l = RunLevels<0>(samples, channels, l, attack, release);
        break;
    }
    std::array<std::uint8_t, 2> bytes{};
    for (int c = 0; c < 2; ++c) {
        // The unscaled level is kept for the next call; only the returned byte is scaled and
        // limited. A level of 40 gives 100, or 200 with replayGain.
        level[c] = l[c];
        bytes[c] =
            static_cast<std::uint8_t>(std::min(level[c] * (replayGain ? 5.0f : 2.5f), 255.0f));
    }
    return bytes;
}

void BuildVisBlock(const std::uint8_t *samples, int channels, int bitsPerSample,
                   int spectrumChannels, int waveformChannels, std::uint8_t *out) {
    const VisTables &t = GetVisTables();
    const int S = std::min(channels, spectrumChannels);
    const int W = std::min(channels, waveformChannels);
    std::uint8_t *at = out;
    for (int c = 0; c < S; ++c) {
        float re[kVisFftSize], im[kVisFftSize] = {};
        // A single spectrum channel mixes all input channels and is divided by count below;
        // otherwise each spectrum takes its own channel.
        const int first = S == 1 ? 0 : c, count = S == 1 ? channels : 1;
        int previousSum = 0;
        float previousY = 0;
        for (int i = 0; i < kVisFftSize; ++i) {
            int sum = 0;
            for (int k = first; k < first + count; ++k) {
                const std::size_t index = std::size_t(i) * channels + k;
                sum += bitsPerSample == 8 ? samples[index] - 128
                                          : SampleTopByte(samples, index, bitsPerSample);
            }
            float v = static_cast<float>(sum);
            if (bitsPerSample != 8) {
                // The DC blocker: the top bytes of wide samples carry the DC of the rounding.
                const float y = static_cast<float>(sum - previousSum) + 0.99f * previousY;
                previousSum = sum;
                previousY = y;
                v = y;
            }
            re[i] = v * t.window[i] / static_cast<float>(count);
        }
        VisFft(re, im);
        float u[kVisBins];
        VisMagnitudes(re, im, 1.0f / 16, u);
        float previous = 0;
        // Each bin gives two bytes, the midpoint from the bin before and its own value: 10 then 20
        // become 5, 10, 15, 20.
        for (int k = 0; k < kVisBins; ++k) {
            u[k] = std::min(u[k], 255.0f);
            *at++ = NearestByte((u[k] + previous) / 2);
            *at++ = NearestByte(u[k]);
            previous = u[k];
        }
        // The 256 bins fill 512 bytes; the other 64 halve the last bin's value each time, so the
        // curve runs out smoothly.
        float tail = u[kVisBins - 1];
        for (int k = 0; k < kVisPoints - 2 * kVisBins; ++k) {
            tail /= 2;
            *at++ = NearestByte(tail);
        }
    }
    // One input channel made one spectrum, so at stands at the second slot, which gets a copy.
    if (channels == 1 && spectrumChannels == 2) {
        std::copy(out, out + kVisPoints, at);
        at += kVisPoints;
    }
    std::uint8_t *wave = at;
    // The mean truncates towards 0, and negative values are stored as their two's complement byte,
    // -1 as 255. With W at 0 the other branch writes nothing.
    if (W == 1) {
        for (int i = 0; i < kVisPoints; ++i) {
            int sum = 0;
            for (int k = 0; k < channels; ++k)
                sum += SampleTopByte(samples, std::size_t(i) * channels + k, bitsPerSample);
            *at++ = static_cast<std::uint8_t>(static_cast<std::int8_t>(sum / channels));
        }
    } else {
        for (int c = 0; c < W; ++c)
            for (int i = 0; i < kVisPoints; ++i)
                *at++ = static_cast<std::uint8_t>(static_cast<std::int8_t>(
                    SampleTopByte(samples, std::size_t(i) * channels + c, bitsPerSample)));
    }
    if (channels == 1 && waveformChannels == 2)
        std::copy(wave, wave + kVisPoints, at);
}

} // namespace velmor
