// Sample conversion to the output module's PCM.
#include "media/SampleConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace velmor {
namespace {

// Pins down how decoded samples become output PCM, first for one float value and then for whole
// frames. ConvertFrames picks its path from the container width and encoding in WaveFormat and
// returns the number of bytes written. Integer and float 32-bit input both come out as packed
// 24-bit samples, while 16-bit input passes through unchanged.
TEST(SampleConverter, FloatToInt24RoundsAndClamps) {
    struct Case {
        float in;
        std::int32_t out;
    };
    // The scale is 8388608, so 0.5 gives 4194304. Full scale 1.0 would land one above the largest
    // 24-bit value and is clamped, whereas -1.0 fits exactly.
    const Case kCases[] = {
        {0.0f, 0},
        {1.0f, 8388607},
        {-1.0f, -8388608},
        {2.5f, 8388607},
        {-7.0f, -8388608},
        {0.5f, 4194304},
        {1.5f / 8388608.0f, 2}, // half away from zero
        {-1.5f / 8388608.0f, -2},
        {std::numeric_limits<float>::infinity(), 8388607},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FloatToInt24(c.in), c.out);
    }
}

TEST(SampleConverter, ConvertsEachContainerToItsOutputWidth) {
    WaveFormat f;
    f.channels = 2;

    f.containerBits = 16;
    f.blockAlign = 4;
    const std::uint8_t pcm16[] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t out[16] = {};
    EXPECT_EQ(OutputBitsFor(f), 16);
    EXPECT_EQ(ConvertFrames(f, pcm16, 2, out), 8u);
    EXPECT_EQ(std::memcmp(out, pcm16, 8), 0);

    f.containerBits = 32;
    f.blockAlign = 8;
    // Each little-endian sample loses its lowest byte, 0xAA and 0xBB here, and keeps the upper
    // three.
    const std::uint8_t pcm32[] = {0xAA, 1, 2, 3, 0xBB, 4, 5, 0x86};
    EXPECT_EQ(OutputBitsFor(f), 24);
    EXPECT_EQ(ConvertFrames(f, pcm32, 1, out), 6u);
    const std::uint8_t want32[] = {1, 2, 3, 4, 5, 0x86};
    EXPECT_EQ(std::memcmp(out, want32, 6), 0);

    // Width and block size carry over from the step above; only the encoding changes. 0.5 becomes
    // 0x400000, stored low byte first.
    f.encoding = SampleEncoding::Float;
    const float floats[] = {0.5f, -1.0f};
    EXPECT_EQ(ConvertFrames(f, reinterpret_cast<const std::uint8_t *>(floats), 1, out), 6u);
    const std::uint8_t wantFloat[] = {0x00, 0x00, 0x40, 0x00, 0x00, 0x80};
    EXPECT_EQ(std::memcmp(out, wantFloat, 6), 0);
}

} // namespace
} // namespace velmor
