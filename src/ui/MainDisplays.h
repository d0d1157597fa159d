// The choices behind the main window's numeric displays: which large-digit cell goes where in
// the time display, which small-font cells show the bit-rate and sample rate, which
// mono/stereo mark is lit. The drawers turn these cells into copies from the skin.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ui/MainFace.h"

namespace velmor::ui {

// A cell of the large digits ("numbers.bmp", or "nums_ex.bmp" with its minus cell).
enum class LargeCellKind : std::uint8_t { Digit, Blank, Minus };
struct LargeCell {
    int x; // target x; y is 26
    LargeCellKind kind;
    int digit = 0;
    friend bool operator==(const LargeCell &, const LargeCell &) = default;
};

// A cell of the small font ("text.bmp").
enum class SmallCellKind : std::uint8_t {
    Char,         // the cell of a character (digits, the letters of the rate suffix, blank)
    NumericBlank, // the blank (100,12) of the numeric displays
    SignBlank,    // the 3x6 blank (142,0) of the windowshade time sign
    SignMinus,    // the 3x6 minus (75,6)
};
struct SmallCell {
    SmallCellKind kind = SmallCellKind::NumericBlank;
    char16_t ch = u' ';
    friend bool operator==(const SmallCell &, const SmallCell &) = default;
};
struct PlacedSmallCell {
    int x; // target x; y is 4 in windowshade mode
    SmallCell cell;
    friend bool operator==(const PlacedSmallCell &, const PlacedSmallCell &) = default;
};

// The time display in normal mode, in drawing order: the first position (x 36) gets a blank,
// then the hundreds of minutes when there are any, then the minus sign; then the four digits.
[[nodiscard]] std::vector<LargeCell> NormalTimeCells(const TimeFace &time);
// The time display in windowshade mode (y 4), in drawing order.
[[nodiscard]] std::vector<PlacedSmallCell> ShadeTimeCells(const TimeFace &time);

// The bit-rate field at x 111, 116, 121 and the sample-rate field at 156, 161 (y 43).
inline constexpr std::array<int, 3> kBitrateX = {111, 116, 121};
inline constexpr std::array<int, 2> kSampleRateX = {156, 161};
inline constexpr int kRatesY = 43;
[[nodiscard]] std::array<SmallCell, 3> BitrateCells(int kbps);
[[nodiscard]] std::array<SmallCell, 2> SampleRateCells(int khz);

struct ChannelMarks {
    bool monoLit = false;
    bool stereoLit = false;
    friend bool operator==(ChannelMarks, ChannelMarks) = default;
};
[[nodiscard]] ChannelMarks ChannelMarksFor(int channels);

} // namespace velmor::ui
