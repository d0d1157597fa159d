// The equalizer against a plain implementation of its formulas (EqReference.h): band by band,
// channel by channel, one sample at a time. The filter under test interleaves channels and
// bands, so any change in the order of a single operation shows as a differing bit.
#include "playback/EqualizerFilter.h"

#include "EqReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace velmor {
namespace {

// ---- signals ---------------------------------------------------------------------------------
enum class Signal { Noise, Sines, Extremes };

// Builds interleaved little-endian PCM. The same arguments give the same bytes, because the noise
// comes from a generator seeded here, so a failing block can be produced again from its case and
// seed.
std::vector<std::uint8_t> MakePcm(Signal kind, int frames, int channels, int bits, int rate,
                                  unsigned seed) {
    const int bytes = bits / 8;
    std::vector<std::uint8_t> pcm(std::size_t(frames) * channels * bytes);
    std::mt19937 random(seed);
    const std::int32_t max = bits == 16 ? 32767 : 8388607;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            std::int32_t v = 0;
            switch (kind) {
            case Signal::Noise:
                // Covers the whole signed range including the lowest value: for 16 bits the
                // remainder is 0 to 65535, and subtracting 32768 gives -32768 to 32767.
                v = std::int32_t(random() % (2u * max + 2)) - max - 1;
                break;
            case Signal::Sines: {
                // Each channel gets its own frequency (60 Hz, 1117 Hz, 2174 Hz and so on), so a
                // filter that mixed up two channels' states would not match the reference.
                const double f = 60.0 * (c + 1) + 997.0 * c;
                v = std::int32_t(0.9 * max * std::sin(2 * std::numbers::pi * f * i / rate));
                break;
            }
            case Signal::Extremes:
                // A full-scale square wave that flips every 7 frames, with neighbouring channels
                // in opposite phase. It drives the limiter and the clamps as hard as the format
                // allows.
                v = ((i / 7 + c) % 2) ? max : -max - 1;
                break;
            }
            std::uint8_t *p = pcm.data() + (std::size_t(i) * channels + c) * bytes;
            // Low byte first. The shift is done on the unsigned value, so a negative sample keeps
            // its two's complement bytes.
            for (int k = 0; k < bytes; ++k)
                p[k] = std::uint8_t(std::uint32_t(v) >> (8 * k));
        }
    }
    return pcm;
}

EqSettings Settings(std::array<std::uint8_t, 10> bands, std::uint8_t preamp) {
    EqSettings s;
    s.enabled = true;
    s.bands = bands;
    s.preamp = preamp;
    return s;
}

// In these sets 31 leaves a band alone, 0 is +12 dB and 63 is -12 dB.
constexpr std::array<std::uint8_t, 10> kFlat = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
constexpr std::array<std::uint8_t, 10> kAllBoost = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 10> kAllCut = {63, 63, 63, 63, 63, 63, 63, 63, 63, 63};
constexpr std::array<std::uint8_t, 10> kZigzag = {0, 63, 0, 63, 0, 63, 0, 63, 0, 63};
// Only the fifth band, centred on 1000 Hz, is boosted. The other nine have a gain of zero, so this
// exercises the path where bands are skipped.
constexpr std::array<std::uint8_t, 10> kOneBand = {31, 31, 31, 31, 0, 31, 31, 31, 31, 31};
// Puts bands one or two steps from the middle and from both ends, where a wrong divisor or a wrong
// choice between the boost and cut coefficients would show.
constexpr std::array<std::uint8_t, 10> kNearMiddle = {30, 32, 1, 62, 31, 29, 33, 2, 61, 31};

struct Case {
    const char *name;
    std::array<std::uint8_t, 10> bands;
    std::uint8_t preamp;
    int rate, channels, bits;
    Signal signal;
};
const Case kCases[] = {
    {"boost all, stereo 16", kAllBoost, 31, 44100, 2, 16, Signal::Noise},
    {"cut all, stereo 24", kAllCut, 31, 48000, 2, 24, Signal::Noise},
    {"zigzag mono 16", kZigzag, 20, 44100, 1, 16, Signal::Sines},
    {"zigzag 8 channels 24", kZigzag, 40, 96000, 8, 24, Signal::Sines},
    {"one band, 3 channels", kOneBand, 31, 22050, 3, 16, Signal::Noise},
    {"near the middle, 5 channels", kNearMiddle, 33, 44100, 5, 24, Signal::Noise},
    {"preamp 0 flat into the limiter", kFlat, 0, 44100, 2, 16, Signal::Sines},
    {"preamp 63 flat", kFlat, 63, 44100, 2, 16, Signal::Noise},
    {"preamp 0 boost, 24-bit extremes", kAllBoost, 0, 44100, 2, 24, Signal::Extremes},
    {"16-bit extremes through the limiter", kAllBoost, 0, 32000, 1, 16, Signal::Extremes},
    {"8000 Hz, top bands idle", kZigzag, 31, 8000, 2, 16, Signal::Noise},
    {"384 kHz", kAllBoost, 10, 384000, 2, 24, Signal::Noise},
    {"below the lowest rate", kAllBoost, 31, 2000, 1, 16, Signal::Noise},
    {"above the highest rate", kZigzag, 31, 768000, 2, 16, Signal::Sines},
};

TEST(EqualizerFilter, BitExactToTheFormulasOverBlocksOfEverySize) {
    // Block sizes cover blocks shorter than the wavefront (1, 3) and long ones.
    const int kBlocks[] = {576, 1, 3, 1152, 9, 4000};
    // Both filters are new for each case but live through all six blocks, so history carried
    // wrongly over a block boundary shows up in the next block even if the present one matches.
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EqualizerFilter eq;
        RefEq ref;
        const EqSettings s = Settings(c.bands, c.preamp);
        eq.Apply(s);
        ref.Apply(s);
        unsigned seed = 1;
        for (int frames : kBlocks) {
            std::vector<std::uint8_t> pcm =
                MakePcm(c.signal, frames, c.channels, c.bits, c.rate, seed++);
            std::vector<std::uint8_t> expected = pcm;
            // The filter works in place, so the reference needs its own copy of the input, taken
            // before this call.
            ASSERT_TRUE(eq.Process(pcm.data(), frames, c.bits, c.channels, c.rate, 1.0f));
            ref.Process(expected.data(), frames, c.bits, c.channels, c.rate);
            ASSERT_EQ(pcm, expected) << "block of " << frames;
        }
    }
}

TEST(EqualizerFilter, NewSettingsKeepTheHistoryAndANewRateStartsAfresh) {
    EqualizerFilter eq;
    RefEq ref;
    eq.Apply(Settings(kAllBoost, 31));
    ref.Apply(Settings(kAllBoost, 31));
    // Feeds one noise block to both filters and compares the bytes. The filters are captured by
    // reference, so history runs on from call to call. A failed ASSERT leaves only this lambda;
    // the later runs still happen.
    const auto run = [&](int rate, unsigned seed) {
        std::vector<std::uint8_t> pcm = MakePcm(Signal::Noise, 700, 2, 16, rate, seed);
        std::vector<std::uint8_t> expected = pcm;
        ASSERT_TRUE(eq.Process(pcm.data(), 700, 16, 2, rate, 1.0f));
        ref.Process(expected.data(), 700, 16, 2, rate);
        ASSERT_EQ(pcm, expected);
    };
    run(44100, 1);
    eq.Apply(Settings(kZigzag, 12)); // mid-stream: gains change, history stays
    ref.Apply(Settings(kZigzag, 12));
    // If the new settings had cleared the history, the first frames of this block would differ
    // from the reference, which only rewrites its gains.
    run(44100, 2);
    run(48000, 3); // another rate: re-initialised, history cleared
    EXPECT_EQ(eq.FilterRate(), 48000);
}

TEST(EqualizerFilter, PlaybackGainMultipliesThePreamp) {
    EqualizerFilter eq;
    eq.Apply(Settings(kFlat, 0)); // x 4
    std::vector<std::uint8_t> a = MakePcm(Signal::Sines, 300, 2, 16, 44100, 7), b = a;
    ASSERT_TRUE(eq.Process(a.data(), 300, 16, 2, 44100, 0.25f));
    // x 4 x 0.25 = 1: the limiter is idle, and the result is the conversions' own rounding.
    for (std::size_t i = 0; i < b.size(); i += 2) {
        std::int16_t s, got;
        std::memcpy(&s, b.data() + i, 2);
        std::memcpy(&got, a.data() + i, 2);
        // Even at a total factor of 1 the samples are not unchanged, because the input is divided
        // by 32768 and the output multiplied by 32767: 16384 becomes 0.5, then 16383.5 - 0.5, and
        // ends as 16383. The sines peak at 0.9 of full scale, below the limiter's 0.93.
        const float v = std::nearbyint(float(s) / 32768.0f * 32767.0f - 0.5f);
        ASSERT_EQ(got, std::int16_t(v)) << i;
    }
}

TEST(EqualizerFilter, ConversionsFollowTheirFormulasAtEveryLength) {
    // The chain's conversions (the equalizer's and the playback gain's), value by value against
    // the formulas, at lengths that leave every remainder after whole groups of values.
    std::mt19937 random(17);
    // Picked for the hard spots: both zeros, values just inside and outside full scale, values far
    // beyond it, denormals, and values that lie on or near a half step of the 16-bit scale.
    std::vector<float> floats = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.99999f,
                                 1.00001f,
                                 -1.00001f,
                                 2.0f,
                                 -3.5f,
                                 1e30f,
                                 -1e30f,
                                 1e-40f,
                                 -1e-40f,
                                 0.5f / 32767.0f,
                                 1.5f / 32767.0f,
                                 16383.5f / 32767.0f,
                                 -16384.5f / 32767.0f};
    for (int i = 0; i < 400; ++i)
        floats.push_back(std::uniform_real_distribution<float>(-1.2f, 1.2f)(random));
    for (int length = 0; length <= 19; ++length) {
        // Moving the start by 7 puts the special values at different positions within a run, so
        // each length is tried with varying neighbours.
        for (std::size_t from = 0; from + length <= floats.size(); from += 7) {
            const float *in = floats.data() + from;
            // The buffers hold exactly `length` samples, and at length 0 they are empty, so the
            // conversions must accept a count of zero.
            std::vector<std::uint8_t> got16(2 * length), got24(3 * length);
            FloatToPcm(in, length, 16, got16.data());
            FloatToPcm(in, length, 24, got24.data());
            for (int i = 0; i < length; ++i) {
                // The clamp comes after rounding and before the cast, since casting a float
                // outside the 16-bit range has no defined result. An input of 2.0 gives 65533.5,
                // is rounded, and is held at 32767.
                const float v = std::min(
                    std::max(std::nearbyint(in[i] * 32767.0f - 0.5f), -32768.0f), 32767.0f);
                std::int16_t s;
                std::memcpy(&s, got16.data() + 2 * i, 2);
                ASSERT_EQ(s, std::int16_t(v)) << in[i];
                const double a = double(in[i]) * 2147483648.0;
                const std::int32_t w = std::int32_t(
                    (std::fabs(a + 2147483648.0) - 1 - std::fabs(a - 2147483647.0)) / 2);
                ASSERT_EQ(got24[3 * i], std::uint8_t(w >> 8)) << in[i];
                ASSERT_EQ(got24[3 * i + 1], std::uint8_t(w >> 16)) << in[i];
                ASSERT_EQ(got24[3 * i + 2], std::uint8_t(w >> 24)) << in[i];
            }
        }
    }
    // Every 16-bit value, and 24-bit extremes and noise, at the preamp's factors.
    std::vector<std::uint8_t> pcm16(2 * 65536 + 2 * 5), pcm24;
    // Sample v lands at index v + 32768. The buffer has five samples more than the 65536 values,
    // and these stay zero, which makes the total of 65541 odd.
    for (int v = -32768; v < 32768; ++v) {
        const auto s = static_cast<std::int16_t>(v);
        std::memcpy(pcm16.data() + 2 * (v + 32768), &s, 2);
    }
    // Both ends of the 24-bit range, the values around zero, and half of full scale; together with
    // the 300 random samples below that makes 306.
    for (const std::int32_t v : {-8388608, 8388607, 0, -1, 1, 4194304})
        for (int k = 0; k < 3; ++k)
            pcm24.push_back(std::uint8_t(std::uint32_t(v) >> (8 * k)));
    for (int i = 0; i < 3 * 300; ++i)
        pcm24.push_back(std::uint8_t(random()));
    for (const float scale : {1.0f, kEqPreampTable[0], kEqPreampTable[17], kEqPreampTable[63]}) {
        for (const int bits : {16, 24}) {
            const std::vector<std::uint8_t> &pcm = bits == 16 ? pcm16 : pcm24;
            const std::size_t count = pcm.size() / (bits / 8);
            // Different tails after whole groups: 65541, 65540, 65536 and 3 samples at 16 bits, or
            // 306, 305, 301 and 3 at 24 bits.
            for (const std::size_t length : {count, count - 1, count - 5, std::size_t(3)}) {
                std::vector<float> out(length);
                PcmToFloat(pcm.data(), length, bits, scale, out.data());
                for (std::size_t i = 0; i < length; ++i) {
                    float want;
                    if (bits == 16) {
                        std::int16_t s;
                        std::memcpy(&s, pcm.data() + 2 * i, 2);
                        // Divide first, then scale, both in float. The comparison is exact, so
                        // folding the two factors into one is allowed only where it gives the same
                        // bits for each value tested.
                        want = float(s) / 32768.0f * scale;
                    } else {
                        const std::uint8_t *p = pcm.data() + 3 * i;
                        const auto s =
                            std::int32_t(std::uint32_t(p[2]) << 24 | std::uint32_t(p[1]) << 16 |
                                         std::uint32_t(p[0]) << 8);
                        want = float(s) / 2147483648.0f * scale;
                    }
                    ASSERT_EQ(out[i], want) << bits << " bits, value " << i;
                }
            }
        }
    }
}

TEST(EqualizerFilter, DerivedValues) {
    struct GainCase {
        int value;
        float db;
    };
    // Values outside 0 to 63 are treated as the nearest end: -5 gives +12 dB like 0, and 200 gives
    // -12 dB like 63. One step below the middle is 12/31 dB, one above it -12/32.
    const GainCase kGains[] = {{0, 12.0f},    {31, 0.0f},  {63, -12.0f}, {30, 12.0f / 31},
                               {32, -0.375f}, {-5, 12.0f}, {200, -12.0f}};
    for (const GainCase &g : kGains)
        EXPECT_FLOAT_EQ(EqBandGainDb(g.value), g.db) << g.value;
    EXPECT_EQ(EqPreampFactor(31), 1.0f);
    EXPECT_EQ(EqPreampFactor(0), 4.0f);
    EXPECT_EQ(EqPreampFactor(63), 0.25f);
    EXPECT_EQ(EqPreampFactor(99), 0.25f);
    // The table is +12.04 dB down to -12.04 dB, falling monotonically.
    for (int i = 1; i < 64; ++i)
        EXPECT_LT(kEqPreampTable[i], kEqPreampTable[i - 1]) << i;

    // Two conditions have to hold together: the equalizer is enabled, and the preamp or some band
    // is away from 31. A single step on the last band is enough.
    EqSettings s;
    EXPECT_FALSE(EqIsActive(s)); // disabled
    s.enabled = true;
    EXPECT_FALSE(EqIsActive(s)); // everything in the middle
    s.preamp = 0;
    EXPECT_TRUE(EqIsActive(s));
    s.preamp = 31;
    s.bands[9] = 30;
    EXPECT_TRUE(EqIsActive(s));
}

TEST(EqualizerFilter, BandCentresAtTheirGain) {
    // 0 dB at the centre of a band gives exactly its gain: a long sine at 1000 Hz through band
    // value 0 (+12 dB) with the preamp at -12.04 dB comes out at about 12 dB - 12.04 dB.
    EqualizerFilter eq;
    // Band value 0 multiplies by about 3.981 and preamp 63 by 0.25, so the sine should come out at
    // roughly 0.995 of its 8000, near 7963.
    eq.Apply(Settings(kOneBand, 63));
    const int rate = 44100, n = rate;
    std::vector<std::uint8_t> pcm(std::size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        const std::int16_t s =
            std::int16_t(std::lround(8000 * std::sin(2 * std::numbers::pi * 1000 * i / rate)));
        std::memcpy(pcm.data() + 2 * i, &s, 2);
    }
    ASSERT_TRUE(eq.Process(pcm.data(), n, 16, 1, rate, 1.0f));
    int peak = 0;
    // Measures the second half only, after the filter has settled; the start of the sine would mix
    // its transient into the peak.
    for (int i = n / 2; i < n; ++i) {
        std::int16_t s;
        std::memcpy(&s, pcm.data() + 2 * i, 2);
        peak = std::max(peak, std::abs(int(s)));
    }
    EXPECT_NEAR(peak, 8000 * std::pow(10.0, (12.0 - 12.04) / 20), 20);
}

TEST(EqualizerFilter, RefusesWhatItCannotEqualize) {
    EqualizerFilter eq;
    eq.Apply(Settings(kAllBoost, 31));
    std::vector<std::uint8_t> pcm(64, 0x55), before = pcm;
    // The 64 bytes match each refused format in size: 32 frames of 8-bit stereo, or 8 frames of
    // 32-bit stereo. A refusal must return false and leave the block as it was.
    EXPECT_FALSE(eq.Process(pcm.data(), 32, 8, 2, 44100, 1.0f));
    EXPECT_FALSE(eq.Process(pcm.data(), 8, 32, 2, 44100, 1.0f));
    EXPECT_FALSE(eq.Process(pcm.data(), 8, 16, 0, 44100, 1.0f));
    EXPECT_EQ(pcm, before);
    EXPECT_TRUE(eq.Process(pcm.data(), 0, 16, 2, 44100, 1.0f)); // an empty block is fine
}

TEST(EqualizerFilter, ChannelCountReportsAndReleaseDropTheState) {
    EqualizerFilter eq;
    EXPECT_FALSE(eq.HasState());
    eq.SetChannels(2);
    EXPECT_TRUE(eq.HasState());
    // State without a rate: the channels exist, but the coefficients wait for the first Process,
    // which brings the sample rate.
    EXPECT_EQ(eq.FilterRate(), 0);
    eq.Apply(Settings(kAllBoost, 31));
    std::vector<std::uint8_t> pcm(400, 1);
    ASSERT_TRUE(eq.Process(pcm.data(), 100, 16, 2, 44100, 1.0f));
    EXPECT_EQ(eq.FilterRate(), 44100);
    // Setting the rate back to 0 forces a fresh start at the next block, even if that block has
    // the same rate as the last one.
    eq.MarkStale();
    EXPECT_EQ(eq.FilterRate(), 0);
    eq.Release();
    EXPECT_FALSE(eq.HasState());
}

} // namespace
} // namespace velmor
