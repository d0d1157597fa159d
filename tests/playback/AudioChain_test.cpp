// The audio chain's order and conditions, against a fake input module and a recording DSP stage.
#include "playback/AudioChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace velmor {
namespace {

// Plays the input module's part. A test sets `current` and `flags` directly, and each EqSet call
// is kept in `pushed`, so a test can check both that the module was told and what it was told.
struct FakeInput : AudioChainInput {
    bool current = true;
    std::int32_t flags = 0;
    std::vector<EqSettings> pushed;
    bool HasCurrent() const override { return current; }
    std::int32_t Flags() const override { return flags; }
    void EqSet(const EqSettings &s) override { pushed.push_back(s); }
};

// Records what it sees and drops the last frame of each block.
struct RecordingDsp : DspStage {
    std::vector<std::vector<std::uint8_t>> blocks;
    int ModifySamples(void *samples, int count, int bits, int channels, int) override {
        const auto *p = static_cast<const std::uint8_t *>(samples);
        // Copies the raw bytes at the moment of the call, so later writes to the caller's buffer
        // do not reach the record. The size is multiplied out in size_t: 576 frames x 2 channels x
        // 16 bits / 8 = 2304 bytes.
        blocks.emplace_back(p, p + std::size_t(count) * channels * bits / 8);
        // One frame fewer than it was given, so a test can tell the stage's answer from the
        // caller's own count: 575 for a block of 576.
        return count - 1;
    }
};

// Band value 31 is neutral, lower values boost and higher ones cut. This set mixes all three and
// moves the preamp too, so the equalizer counts as active.
EqSettings Boost() {
    EqSettings s;
    s.enabled = true;
    s.bands = {0, 10, 20, 31, 40, 50, 63, 31, 5, 31};
    s.preamp = 25;
    return s;
}

// The index runs over interleaved samples, not frames, so in stereo the left and right values of a
// frame are neighbouring points of the same sine.
std::vector<std::uint8_t> Pcm16(int frames, int channels) {
    std::vector<std::uint8_t> pcm(std::size_t(frames) * channels * 2);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        const std::int16_t s = std::int16_t(std::lround(12000 * std::sin(0.05 * double(i))));
        std::memcpy(pcm.data() + 2 * i, &s, 2);
    }
    return pcm;
}

TEST(AudioChain, DspActiveAnswers) {
    struct Case {
        const char *name;
        bool eq, dsp, current, replayGain;
        float nonRgDb;
        std::int32_t flags;
        int expected;
    };
    // The rows pin three answers: 2 wherever the equalizer is on, 1 where only a DSP stage or a
    // nonzero playback gain has a current playback to work on, and 0 otherwise.
    const Case kCases[] = {
        {"nothing", false, false, true, false, -6, 0, 0},
        {"equalizer", true, false, true, false, -6, 0, 2},
        {"dsp", false, true, true, false, -6, 0, 1},
        {"dsp without a playback", false, true, false, false, -6, 0, 0},
        {"dsp without a playback, equalizer", true, true, false, false, -6, 0, 2},
        {"playback gain", false, false, true, true, -6, 0, 1},
        {"playback gain of 0 dB", false, false, true, true, 0, 0, 0},
        {"module applies the gain", true, false, true, true, -6, kInputOwnGain, 2},
        {"gain without a playback", false, false, false, true, -6, 0, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        FakeInput input;
        input.current = c.current;
        input.flags = c.flags;
        AudioChain chain(input);
        RecordingDsp dsp;
        // The channel count has to come before the settings take effect: until it is reported the
        // equalizer has no state and would not count as active, which would turn the expected 2
        // into 0.
        chain.SetChannels(2);
        if (c.eq)
            chain.ApplyEqSettings(Boost());
        if (c.dsp)
            chain.SetDsp(&dsp);
        chain.SetPlaybackGain({c.replayGain, c.nonRgDb});
        EXPECT_EQ(chain.DspActive(), c.expected);
    }
}

TEST(AudioChain, EqualizesThenHandsTheBlockToTheDsp) {
    FakeInput input;
    AudioChain chain(input);
    RecordingDsp dsp;
    chain.SetChannels(2);
    chain.ApplyEqSettings(Boost());
    chain.SetDsp(&dsp);
    chain.SetPlaybackGain({true, -3.5f});

    // A second filter with the same settings and no history gives the expected bytes. The playback
    // gain reaches it as a linear factor: 10^(-3.5 x 0.05) is about 0.668.
    EqualizerFilter reference;
    reference.Apply(Boost());
    std::vector<std::uint8_t> block = Pcm16(576, 2), expected = block;
    ASSERT_TRUE(
        reference.Process(expected.data(), 576, 16, 2, 44100, float(std::pow(10.0, -3.5 * 0.05))));
    // The returned count is the DSP stage's, while the comparison below covers all 576 frames,
    // since the stage changes only the count and not the samples.
    EXPECT_EQ(chain.DspProcess(block.data(), 576, 16, 2, 44100), 575);
    EXPECT_EQ(block, expected);
    ASSERT_EQ(dsp.blocks.size(), 1u);
    EXPECT_EQ(dsp.blocks[0], expected); // the DSP sees the equalized block
    EXPECT_EQ(chain.CurrentRate(), 44100);

    // With the stage removed nothing shortens the block, so the count passed in comes back.
    chain.SetDsp(nullptr);
    EXPECT_EQ(chain.DspProcess(block.data(), 576, 16, 2, 44100), 576);
}

TEST(AudioChain, BlocksTheHostLeavesAlone) {
    struct Case {
        const char *name;
        std::int32_t flags;
        int bits;
    };
    const Case kCases[] = {
        {"module equalizes itself", kInputOwnEq, 16},
        {"8-bit samples", 0, 8},
        {"32-bit samples", 0, 32},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        FakeInput input;
        // The module also claims the gain in each case, which leaves equalizing as the one host
        // step the cases are about.
        input.flags = c.flags | kInputOwnGain;
        AudioChain chain(input);
        RecordingDsp dsp;
        chain.SetChannels(2);
        chain.ApplyEqSettings(Boost());
        chain.SetDsp(&dsp);
        std::vector<std::uint8_t> block(std::size_t(100) * 2 * c.bits / 8, 0x41), before = block;
        EXPECT_EQ(chain.DspProcess(block.data(), 100, c.bits, 2, 44100), 99);
        EXPECT_EQ(block, before);
        EXPECT_EQ(dsp.blocks.size(), 1u);             // the DSP module still gets it
        EXPECT_EQ(chain.Equalizer().FilterRate(), 0); // re-initialised when it next runs
    }
}

TEST(AudioChain, PlaybackGainAloneHalvesAt602Decibels) {
    FakeInput input;
    AudioChain chain(input);
    chain.SetPlaybackGain({true, -6.0206f});
    std::vector<std::uint8_t> block = Pcm16(300, 2), before = block;
    EXPECT_EQ(chain.DspProcess(block.data(), 300, 16, 2, 48000), 300);
    for (std::size_t i = 0; i < block.size(); i += 2) {
        std::int16_t in, out;
        std::memcpy(&in, before.data() + i, 2);
        std::memcpy(&out, block.data() + i, 2);
        // The tolerance of 1 covers rounding: an input of 101 halves to 50.5, which no integer
        // sample can hold.
        ASSERT_NEAR(out, in / 2.0, 1.0) << i;
    }
    // 24-bit too.
    std::vector<std::uint8_t> wide = {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}; // +2^22, -2^22
    EXPECT_EQ(chain.DspProcess(wide.data(), 1, 24, 2, 48000), 1);
    // Only the top byte is taken as signed, so it carries the sign: 0xC0 becomes -64, and -64 x
    // 65536 is -2^22. The lower bytes must stay unsigned or they would borrow from it.
    std::int32_t a = wide[0] | wide[1] << 8 | std::int8_t(wide[2]) << 16;
    std::int32_t b = wide[3] | wide[4] << 8 | std::int8_t(wide[5]) << 16;
    EXPECT_NEAR(a, 1 << 21, 2);
    EXPECT_NEAR(b, -(1 << 21), 2);
}

TEST(AudioChain, SettingsWaitForTheChannelReport) {
    FakeInput input;
    AudioChain chain(input);
    chain.ApplyEqSettings(Boost());
    ASSERT_EQ(input.pushed.size(), 1u); // the module's eqSet comes first, always
    EXPECT_EQ(input.pushed[0].bands, Boost().bands);
    EXPECT_FALSE(chain.Equalizer().Active()); // no state yet: the host side waits
    EXPECT_EQ(chain.DspActive(), 0);
    chain.SetChannels(2); // re-applies the current settings
    EXPECT_TRUE(chain.Equalizer().Active());
    EXPECT_EQ(chain.DspActive(), 2);

    EqSettings flat;
    flat.enabled = true;
    chain.ApplyEqSettings(flat);
    EXPECT_EQ(chain.DspActive(), 0); // everything at 31: nothing to do
    std::vector<std::uint8_t> block = Pcm16(64, 2), before = block;
    chain.DspProcess(block.data(), 64, 16, 2, 44100);
    EXPECT_EQ(block, before);

    chain.Release();
    EXPECT_FALSE(chain.Equalizer().HasState());
}

} // namespace
} // namespace velmor
