// The idle animation of the analyser: one bar bouncing over the 75 bands and a sine of
// amplitude 7 moving over the oscilloscope.
#include "playback/AnalyzerIdleAnimation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace velmor {
namespace {

using Frame = std::array<std::uint8_t, kAnalyzerFrameBytes>;

Frame Next(AnalyzerIdleAnimation &idle) {
    Frame frame;
    frame.fill(0xee); // every byte must be written
    idle.Next(frame.data());
    return frame;
}

TEST(AnalyzerIdleAnimation, OneBouncingBarAndAMovingSine) {
    AnalyzerIdleAnimation idle;
    std::vector<int> bars;
    Frame first{};
    for (int counter = 0; counter < 302; ++counter) {
        const Frame frame = Next(idle);
        if (counter == 0)
            first = frame;
        int at = -1;
        int count = 0;
        for (int i = 0; i < 75; ++i) {
            if (frame[static_cast<std::size_t>(i)] != 0) {
                EXPECT_EQ(frame[static_cast<std::size_t>(i)], 15);
                at = i;
                ++count;
            }
        }
        EXPECT_EQ(count, 1);
        bars.push_back(at);
    }
    const std::vector<int> turns = {bars[0], bars[1], bars[74], bars[75], bars[76], bars[149],
                                    bars[150], bars[301]};
    EXPECT_EQ(turns, (std::vector<int>{0, 1, 74, 74, 73, 0, 0, 1}));
    // trunc(7 sin((counter + i) / 10)) as signed bytes: toward zero on both sides.
    struct Case {
        int i, value;
    };
    constexpr Case kCases[] = {{0, 0}, {5, 3}, {16, 6}, {32, 0}, {47, -6}};
    for (const Case &c : kCases)
        EXPECT_EQ(static_cast<std::int8_t>(first[static_cast<std::size_t>(75 + c.i)]), c.value)
            << c.i;
    for (int i = 75; i < 150; ++i)
        EXPECT_LE(std::abs(static_cast<std::int8_t>(first[static_cast<std::size_t>(i)])), 7);
    idle.Reset();
    EXPECT_EQ(Next(idle), first);

}

} // namespace
} // namespace velmor
