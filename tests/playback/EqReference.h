// A plain implementation of the equalizer's formulas, band by band, channel by channel, one
// sample at a time, in the order the formulas are written: the reference the equalizer is
// compared with bit for bit (natively, and under Wine through the real player).
#pragma once

#include "playback/EqualizerFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace velmor {

// One band's filter. `g` is the linear gain minus 1, `boost` and `cut` are two coefficient sets,
// x1/x2 hold the last two inputs and y1/y2 the last two outputs of the band-pass part alone,
// before it is added to the signal.
struct RefBand {
    double g = 0, boost[3] = {}, cut[3] = {}, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};
struct RefChannel {
    RefBand band[10];
    double envelope = 0, release = 0;
};

// Apply may come before the first Process: rate 0 marks a filter without channels, and Init stores
// the gains once it has made them.
struct RefEq {
    std::vector<RefChannel> ch;
    int rate = 0;
    float preamp = 1;
    float gainDb[10] = {};

    void Apply(const EqSettings &s) {
        preamp = kEqPreampTable[s.preamp];
        for (int b = 0; b < 10; ++b) {
            // The two sides have different divisors so that both ends reach 12 dB: value 0 gives
            // 12 x 31 / 31 = +12, value 63 gives -12 x 32 / 32 = -12, and value 32 gives -0.375.
            int d = s.bands[b] - 31;
            gainDb[b] = d > 0 ? -12.0f * float(d) / 32.0f : d < 0 ? -12.0f * float(d) / 31.0f : 0;
        }
        if (rate != 0)
            StoreGains();
    }
    void StoreGains() {
        // The band's output is added to its input, hence the minus 1: +12 dB gives about 2.98, -12
        // dB about -0.75, and 0 dB exactly 0, which Process skips.
        for (RefChannel &c : ch)
            for (int b = 0; b < 10; ++b)
                c.band[b].g = std::pow(10.0, double(gainDb[b]) / 20.0) - 1.0;
    }
    void Init(int channels, int r) {
        ch.assign(channels, RefChannel{});
        // Only the coefficients use the clamped rate. The rate as given is stored at the end;
        // storing the clamped one would make Process start afresh on each block at 2000 Hz.
        const double R = std::min(std::max(r, 4000), 384000);
        const double centre[10] = {70, 180, 320, 600, 1000, 3000, 6000, 12000, 14000, 16000};
        for (RefChannel &c : ch) {
            for (int b = 0; b < 10; ++b) {
                const double f = centre[b];
                // A centre too close to half the rate has no usable filter. At 8000 Hz the limit
                // is 3992, so the bands from 6000 up stay idle.
                if (0.499 * R <= f)
                    continue; // c0 stays 0
                const double w = 2 * std::numbers::pi * f / R;
                const double q[2] = {2.82, 0.705};
                double *sets[2] = {c.band[b].boost, c.band[b].cut};
                for (int k = 0; k < 2; ++k) {
                    const double alpha = std::sin(w) / (2 * q[k]);
                    const double m = 1 / (1 + alpha);
                    sets[k][0] = alpha * m;
                    sets[k][1] = 2 * std::cos(w) * m;
                    sets[k][2] = (alpha - 1) * m;
                }
            }
            c.envelope = 0;
            // Per-frame decay that brings the envelope down to a thousandth after 0.7 seconds.
            c.release = std::pow(0.001, 1 / (0.7 * R));
        }
        rate = r;
        StoreGains();
    }
    void Process(std::uint8_t *pcm, int n, int bits, int channels, int r) {
        // Fewer channels than before keep the existing state; a new rate or more channels clear
        // it.
        if (rate != r || int(ch.size()) < channels)
            Init(channels, r);
        std::vector<float> in(std::size_t(n) * channels), out(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (bits == 16) {
                std::int16_t s;
                std::memcpy(&s, pcm + 2 * i, 2);
                in[i] = float(s) / 32768.0f * (1.0f * preamp);
            } else {
                const std::uint8_t *p = pcm + 3 * i;
                // The three bytes go into the top of a 32-bit word so the sign falls into place:
                // 00 00 40 becomes 2^30, or 0.5 after the division.
                const std::int32_t s =
                    std::int32_t(std::uint32_t(p[2]) << 24 | std::uint32_t(p[1]) << 16 |
                                 std::uint32_t(p[0]) << 8);
                in[i] = float(s) / 2147483648.0f * (1.0f * preamp);
            }
        }
        for (int c = 0; c < channels; ++c) {
            RefChannel &st = ch[c];
            const float *src = in.data();
            for (int b = 0; b < 10; ++b) {
                RefBand &band = st.band[b];
                const double *k = band.g > 0 ? band.boost : band.cut;
                const double t = band.g * k[0];
                if (t == 0)
                    continue;
                for (int i = 0; i < n; ++i) {
                    const double x = src[std::size_t(i) * channels + c];
                    const double y = t * (x - band.x2) + k[1] * band.y1 + k[2] * band.y2 + 1e-30;
                    // The sum is rounded to float before the next band reads it, while the history
                    // stays double. Changing either width changes the output bits.
                    out[std::size_t(i) * channels + c] = float(x + y);
                    band.x2 = band.x1;
                    band.x1 = x;
                    band.y2 = band.y1;
                    band.y1 = y;
                }
                src = out.data();
            }
            for (int i = 0; i < n; ++i) {
                const std::size_t at = std::size_t(i) * channels + c;
                const double x = src[at];
                const double peak = std::max(st.envelope, std::fabs(x));
                // Scales by the held peak, not by the sample alone: 2.0 comes out as 0.93, and a
                // 1.0 right after it as about 0.465.
                out[at] = float(peak > 0.93 ? x / peak * 0.93 : x);
                st.envelope = peak * st.release + 1e-30;
            }
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (bits == 16) {
                float v = std::nearbyint(out[i] * 32767.0f - 0.5f);
                v = std::min(std::max(v, -32768.0f), 32767.0f);
                const std::int16_t s = std::int16_t(v);
                std::memcpy(pcm + 2 * i, &s, 2);
            } else {
                const double a = double(out[i]) * 2147483648.0;
                // Clamps without a branch: within range the terms reduce to `a` itself, and for an
                // input of 2.0 they give 2147483647. The lowest byte is then dropped.
                const std::int32_t v = std::int32_t(
                    (std::fabs(a + 2147483648.0) - 1 - std::fabs(a - 2147483647.0)) / 2);
                pcm[3 * i] = std::uint8_t(v >> 8);
                pcm[3 * i + 1] = std::uint8_t(v >> 16);
                pcm[3 * i + 2] = std::uint8_t(v >> 24);
            }
        }
    }
};

} // namespace velmor
