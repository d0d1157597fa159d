// The numeric displays' cell choices: the time in both modes, the bit-rate and sample rate
// fields, and the channel marks.
#include "ui/MainDisplays.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor::ui {
namespace {

// Cells as text: a digit, "_" for the numeric blank, "C"/"H" for the suffix letters.
std::string Cells(std::span<const SmallCell> cells) {
    std::string out;
    // Kinds other than NumericBlank are written through their ch, so a suffix letter shows up as
    // itself.
    for (const SmallCell &c : cells)
        out += c.kind == SmallCellKind::NumericBlank ? '_' : static_cast<char>(c.ch);
    return out;
}

TEST(MainDisplays, BitrateAndSampleRateFields) {
    struct Case {
        int kbps;
        const char *cells;
    };
    // Three cells. Below 1000 the number stands right-aligned. From 1000 it is hundreds plus H:
    // 1411 / 100 = 14, "14H". From 10000 it is ten-thousands plus C: 320000 / 10000 = 32, "32C".
    // The division cuts off, so 99999 gives "_9C", and a negative rate reads as 0.
    constexpr Case kCases[] = {
        {0, "__0"},     {9, "__9"},      {64, "_64"},     {128, "128"},   {999, "999"},
        {1000, "10H"},  {1411, "14H"},   {9999, "99H"},   {10000, "_1C"}, {12000, "_1C"},
        {99999, "_9C"}, {100000, "10C"}, {320000, "32C"}, {-5, "__0"},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Cells(BitrateCells(c.kbps)), c.cells) << c.kbps;
    struct Rate {
        int khz;
        const char *cells;
    };
    // Two cells hold the last two digits, so 192 reads "92"; a single digit gets a blank in front.
    constexpr Rate kRates[] = {{0, "_0"}, {8, "_8"}, {11, "11"}, {44, "44"}, {96, "96"},
                               {192, "92"}};
    for (const Rate &r : kRates)
        EXPECT_EQ(Cells(SampleRateCells(r.khz)), r.cells) << r.khz;
}

TEST(MainDisplays, ChannelMarks) {
    // Zero channels set neither flag, one sets the first, and two or more, as the 6 shows, set the
    // second.
    EXPECT_EQ(ChannelMarksFor(0), (ChannelMarks{false, false}));
    EXPECT_EQ(ChannelMarksFor(1), (ChannelMarks{true, false}));
    EXPECT_EQ(ChannelMarksFor(2), (ChannelMarks{false, true}));
    EXPECT_EQ(ChannelMarksFor(6), (ChannelMarks{false, true}));
}

// Large cells as "x:d" for a digit, "x:-" for the minus, "x:_" for the blank.
std::string Large(const std::vector<LargeCell> &cells) {
    std::string out;
    // Each cell ends in a space, the last one too, hence the trailing space in the expected
    // strings. Cell order counts in the comparison.
    for (const LargeCell &c : cells) {
        out += std::to_string(c.x) + ":";
        out += c.kind == LargeCellKind::Digit   ? static_cast<char>('0' + c.digit)
               : c.kind == LargeCellKind::Minus ? '-'
                                                : '_';
        out += ' ';
    }
    return out;
}

TEST(MainDisplays, NormalTimeCells) {
    struct Case {
        TimeFace time;
        const char *cells;
    };
    // The time is two flags, minutes and seconds. A blank at 36 always comes first; a hundreds
    // digit and then the minus may follow at the same x, so 123:45 with the minus lists 36 three
    // times. The first flag blanks all digits and also drops the minus and the hundreds digit, as
    // the last case shows.
    const Case kCases[] = {
        {{false, false, 3, 7}, "36:_ 48:0 60:3 78:0 90:7 "},
        {{false, true, 3, 7}, "36:_ 36:- 48:0 60:3 78:0 90:7 "},
        {{false, false, 123, 45}, "36:_ 36:1 48:2 60:3 78:4 90:5 "},
        {{false, true, 123, 45}, "36:_ 36:1 36:- 48:2 60:3 78:4 90:5 "},
        {{true, true, 123, 45}, "36:_ 48:_ 60:_ 78:_ 90:_ "},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Large(NormalTimeCells(c.time)), c.cells);
}

// Here "_" is a Char cell holding a space, while the numeric blank is "#"; in Cells above "_"
// stands for the numeric blank.
std::string Small(const std::vector<PlacedSmallCell> &cells) {
    std::string out;
    for (const PlacedSmallCell &c : cells) {
        out += std::to_string(c.x) + ":";
        // There is no default: a kind without a case here would leave just "x:" in the text.
        switch (c.cell.kind) {
        case SmallCellKind::Char:
            out += c.cell.ch == u' ' ? '_' : static_cast<char>(c.cell.ch);
            break;
        case SmallCellKind::NumericBlank:
            out += '#';
            break;
        case SmallCellKind::SignBlank:
            out += 'b';
            break;
        case SmallCellKind::SignMinus:
            out += 'm';
            break;
        }
        out += ' ';
    }
    return out;
}

TEST(MainDisplays, WindowshadeTimeCells) {
    struct Case {
        TimeFace time;
        const char *cells;
    };
    // With minutes of up to two digits the sign sits at 130, as "b" or "m". At 123 minutes the
    // hundreds digit takes 129, no cell is placed at 130, and the minus goes to 126 after the
    // blank there. With the first flag set the digits become spaces but the layout stays: 100
    // minutes still has its cell at 129, unlike in the normal display.
    const Case kCases[] = {
        {{false, false, 3, 7}, "126:b 130:b 134:0 139:3 147:0 152:7 "},
        {{false, true, 3, 7}, "126:b 130:m 134:0 139:3 147:0 152:7 "},
        {{false, false, 123, 45}, "126:b 129:1 134:2 139:3 147:4 152:5 "},
        {{false, true, 123, 45}, "126:b 126:m 129:1 134:2 139:3 147:4 152:5 "},
        {{true, false, 3, 7}, "126:b 130:b 134:_ 139:_ 147:_ 152:_ "},
        {{true, false, 100, 0}, "126:b 129:_ 134:_ 139:_ 147:_ 152:_ "},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Small(ShadeTimeCells(c.time)), c.cells);
}

} // namespace
} // namespace velmor::ui
