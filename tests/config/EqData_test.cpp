// The `eq_data` band string: the reader's stop rules, clamping and bounds, and the format.
#include "config/EqData.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmor {
namespace {

constexpr std::uint8_t P = 5; // a previous band value the text does not reach

struct ParseCase {
    std::string_view text;
    int count;
    EqBands bands;
};

constexpr ParseCase kCases[] = {
    {"63,0,x,12", 2, {63, 0, P, P, P, P, P, P, P, P}},
    {"100,-5", 1, {63, P, P, P, P, P, P, P, P, P}},
    {"", 0, {P, P, P, P, P, P, P, P, P, P}},
    {" 7", 0, {P, P, P, P, P, P, P, P, P, P}},
    {"-7", 0, {P, P, P, P, P, P, P, P, P, P}},
    {"9", 1, {9, P, P, P, P, P, P, P, P, P}},
    {"9,", 1, {9, P, P, P, P, P, P, P, P, P}},
    {"9,,8", 1, {9, P, P, P, P, P, P, P, P, P}},
    {"1;2 3x4", 4, {1, 2, 3, 4, P, P, P, P, P, P}},
    {"1,2,3,4,5,6,7,8,9,10,11,12", 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"0000000000000000000000000000000000000063,1", 2, {63, 1, P, P, P, P, P, P, P, P}},
    {"9999999999999999999999999999999999999999,1", 2, {63, 1, P, P, P, P, P, P, P, P}},
    {"64,063,0064", 3, {63, 63, 63, P, P, P, P, P, P, P}},
};

TEST(EqData, ParsesUntilTheFirstNonNumber) {
    for (const ParseCase &c : kCases) {
        EqBands bands;
        bands.fill(P);
        EXPECT_EQ(ParseEqData(c.text, bands), c.count) << c.text;
        EXPECT_EQ(bands, c.bands) << c.text;
    }
}

TEST(EqData, NeverReadsPastTheEndOfItsText) {
    // No terminator after the view: the bytes beyond it belong to nobody (ASan checks).
    for (const std::string_view text : {"12,3", "12,", "12", "1,2,3,4,5,6,7,8,9,1"}) {
        const std::vector<char> exact(text.begin(), text.end());
        EqBands bands = kDefaultEqBands;
        ParseEqData(std::string_view(exact.data(), exact.size()), bands);
        EXPECT_EQ(bands[0], text == "1,2,3,4,5,6,7,8,9,1" ? 1 : 12) << text;
    }
    // A view that stops inside a longer buffer ends the last number where the view ends.
    EqBands bands = kDefaultEqBands;
    EXPECT_EQ(ParseEqData(std::string_view("12,34").substr(0, 4), bands), 2);
    EXPECT_EQ(bands[1], 3);
}

TEST(EqData, FormatsTenBandsAndReadsThemBack) {
    EXPECT_EQ(FormatEqData(kDefaultEqBands), "31,31,31,31,31,31,31,31,31,31");
    const EqBands bands = {0, 1, 9, 10, 31, 32, 50, 62, 63, 7};
    EXPECT_EQ(FormatEqData(bands), "0,1,9,10,31,32,50,62,63,7");
    EqBands back = kDefaultEqBands;
    EXPECT_EQ(ParseEqData(FormatEqData(bands), back), 10);
    EXPECT_EQ(back, bands);
}

} // namespace
} // namespace velmor
