// ReplayGain: tag texts, the factor each setting asks for, and scaling decoded PCM.
#include "media/ReplayGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace velmor {
namespace {

// Checks loudness handling in three stages that are tested separately: text to number, tags plus
// settings to a linear factor, and factor to scaled samples. The parsers give an empty optional
// for text they refuse. The factor test then feeds tag sets straight into ReplayGainFactor, and
// the PCM test passes plain factors to ApplyReplayGain, so a failure points at one stage.
TEST(ReplayGain, ReadsTagTexts) {
    struct Case {
        const char *text;
        std::optional<double> db;
    };
    // The unit is optional and its case is ignored, but trailing characters, exponents and a
    // decimal comma make the whole text invalid. The range reaches 60 dB inclusive: 60 is accepted
    // while -60.01 is refused.
    const Case kGains[] = {
        {"-6.02 dB", -6.02}, {"+1.50 dB", 1.5}, {"3 db", 3.0},     {" -0.5dB ", -0.5},
        {"-7.1", -7.1},      {"", {}},          {"dB", {}},        {"loud", {}},
        {"-6.02 dBx", {}},   {"1e3 dB", {}},    {"+500 dB", {}},   {"nan", {}},
        {"-6,02 dB", {}},    {"60 dB", 60.0},   {"-60.01 dB", {}},
    };
    for (const Case &c : kGains) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseReplayGainDb(c.text), c.db);
    }
    // A peak is a bare linear number, so a dB suffix is refused. Values above 1 are valid, as 1.2
    // shows; 0.001 is still accepted, 0.0009 and 101 are not.
    const Case kPeaks[] = {
        {"0.988", 0.988}, {"1.2", 1.2}, {" 0.5 ", 0.5}, {"0", {}},        {"-0.5", {}},
        {"0.9 dB", {}},   {"", {}},     {"101", {}},    {"0.001", 0.001}, {"0.0009", {}},
    };
    for (const Case &c : kPeaks) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseReplayGainPeak(c.text), c.db);
    }
}

TEST(ReplayGain, FactorForEachSetting) {
    const double kDb = 1.0 / 20;
    // Amplitude decibels: -6 gives 10^(-0.3), about 0.501, and +9 gives about 2.818.
    const auto dB = [&](double g) { return std::pow(10.0, g * kDb); };
    // The order is track gain, track peak, album gain, album peak. Track and album values differ,
    // so a mix-up of the two changes the factor.
    const ReplayGainTags full = {-6.0, 0.5, 3.0, 0.9};
    const ReplayGainTags trackOnly = {-6.0, 0.5, {}, {}};
    const ReplayGainTags albumOnly = {{}, {}, 2.0, 1.25};
    const ReplayGainTags none = {};
    const ReplayGainTags loudPeak = {9.0, 0.6, {}, {}}; // +9 dB would clip a 0.6 peak
    const ReplayGainTags gainNoPeak = {9.0, {}, {}, {}};
    struct Case {
        const char *name;
        ReplayGainTags tags;
        bool enabled;
        // Mode 0 applies the gain alone, 1 limits it to 1/peak, 2 uses 1/peak itself, and 3 only
        // lowers, to 1/peak, when the peak exceeds 1. Source 0 prefers the track and 1 the album.
        int mode, source;
        // When set, the other source's tags are not used as a substitute, and nonRg applies
        // instead.
        bool preferredOnly;
        // Gain in dB for files without a usable tag.
        double nonRg;
        double factor;
    };
    // Example for the limit: +9 dB is a factor of about 2.818, which would lift a 0.6 peak to
    // 1.69, so mode 1 returns 1/0.6, about 1.667. At -6 dB a 0.5 peak stays far below 1 and the
    // gain is left as it is.
    const Case kCases[] = {
        {"off", full, false, 1, 0, false, -6, 1.0},
        {"track gain", full, true, 0, 0, false, -6, dB(-6)},
        {"album gain", full, true, 0, 1, false, -6, dB(3)},
        {"album gain kept under the album peak", full, true, 1, 1, false, -6, 1 / 0.9},
        {"track gain under its peak is untouched", full, true, 1, 0, false, -6, dB(-6)},
        {"clipping prevented by the peak", loudPeak, true, 1, 0, false, -6, 1 / 0.6},
        {"no peak, no limit", gainNoPeak, true, 1, 0, false, -6, dB(9)},
        {"gain mode ignores the peak", loudPeak, true, 0, 0, false, -6, dB(9)},
        {"album wanted, track used", trackOnly, true, 1, 1, false, -6, dB(-6)},
        {"album wanted, preferred only", trackOnly, true, 1, 1, true, -4.5, dB(-4.5)},
        {"track wanted, album used", albumOnly, true, 0, 0, false, -6, dB(2)},
        {"track wanted, preferred only", albumOnly, true, 0, 0, true, -6, dB(-6)},
        {"untagged", none, true, 1, 0, false, -6.5, dB(-6.5)},
        {"untagged at 0 dB", none, true, 1, 0, false, 0, 1.0},
        {"normalize", full, true, 2, 0, false, -6, 2.0},
        {"normalize the album", full, true, 2, 1, false, -6, 1 / 0.9},
        {"prevent clipping, under full scale", full, true, 3, 0, false, -6, 1.0},
        {"prevent clipping, over full scale", albumOnly, true, 3, 1, false, -6, 0.8},
        {"unknown mode and source are the defaults", full, true, 9, 7, false, -6, dB(-6)},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const ReplayGainSettings s =
            MakeReplayGainSettings(c.enabled, c.mode, c.source, c.preferredOnly, c.nonRg);
        EXPECT_NEAR(ReplayGainFactor(c.tags, s), c.factor, 1e-12);
    }
}

TEST(ReplayGain, ScalesPcmWithRoundingAndLimits) {
    const double half = std::pow(10.0, -6.0206 / 20); // about 0.5
    // Both ends of the range are included, along with 3 and -3, whose halves fall between two
    // integers; the tolerance of 1.0 below leaves the rounding direction open.
    std::vector<std::int16_t> s16 = {1000, -1000, 32767, -32768, 3, -3, 0};
    std::vector<std::uint8_t> bytes(s16.size() * 2);
    std::memcpy(bytes.data(), s16.data(), bytes.size());
    // The count is in samples, not bytes: 7 here for a 14-byte buffer.
    ApplyReplayGain(bytes.data(), s16.size(), 16, half);
    std::vector<std::int16_t> out(s16.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    for (std::size_t i = 0; i < s16.size(); ++i)
        EXPECT_NEAR(out[i], s16[i] / 2.0, 1.0) << i;

    // Loud gain saturates, never wraps.
    std::memcpy(bytes.data(), s16.data(), bytes.size());
    ApplyReplayGain(bytes.data(), s16.size(), 16, 4.0);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    EXPECT_EQ(out[0], 4000);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], -32768);

    // Three little-endian samples: the largest value, the smallest, and 16. Doubling leaves the
    // first two at their limits and turns 16 into 32, or 0x20.
    std::vector<std::uint8_t> s24 = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x10, 0x00, 0x00};
    ApplyReplayGain(s24.data(), 3, 24, 2.0);
    EXPECT_EQ(s24, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x20, 0, 0}));

    // 8-bit PCM is unsigned with silence at 128, so the distance from 128 is scaled: 228 is +100
    // and becomes 178, 28 is -100 and becomes 78, and 255 is +127, whose half 63.5 rounds to 64
    // and gives 192.
    std::vector<std::uint8_t> s8 = {128, 228, 28, 255};
    ApplyReplayGain(s8.data(), 4, 8, 0.5);
    EXPECT_EQ(s8, (std::vector<std::uint8_t>{128, 178, 78, 192}));

    std::vector<float> f = {0.5f, -1.0f};
    ApplyReplayGain(f.data(), 2, 0.5);
    EXPECT_EQ(f, (std::vector<float>{0.25f, -0.5f}));
}

} // namespace
} // namespace velmor
