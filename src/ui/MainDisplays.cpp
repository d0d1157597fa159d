// The time, rate and channel displays as cell choices.
#include "ui/MainDisplays.h"

namespace velmor::ui {
namespace {

// Both the blank and whatever goes over it, hundreds digit or minus, share this x, so the order of
// the cells decides what stays visible.
constexpr int kFirstPositionX = 36;
constexpr std::array<int, 4> kLargeDigitX = {48, 60, 78, 90};
constexpr std::array<int, 4> kSmallDigitX = {134, 139, 147, 152};
constexpr int kShadeSignX = 126;
// The minus sits here while minutes stay below 100. From 100 on the hundreds digit takes x 129,
// and the minus moves left to 126.
constexpr int kShadeMinusX = 130;
constexpr int kShadeHundredsX = 129;

constexpr SmallCell Digit(int d) { return {SmallCellKind::Char, static_cast<char16_t>(u'0' + d)}; }
constexpr SmallCell Letter(char16_t c) { return {SmallCellKind::Char, c}; }
constexpr SmallCell NumericBlank() { return {SmallCellKind::NumericBlank, u' '}; }

// Hundreds of minutes are dropped here and added by the callers: 125 minutes 7 seconds gives 2, 5,
// 0, 7. Both fields must be non-negative, because the sign travels in time.negative and % would
// otherwise yield negative digits.
std::array<int, 4> TimeDigits(const TimeFace &time) {
    return {(time.minutes / 10) % 10, time.minutes % 10, (time.seconds / 10) % 10,
            time.seconds % 10};
}

} // namespace

std::vector<LargeCell> NormalTimeCells(const TimeFace &time) {
    std::vector<LargeCell> cells;
    cells.push_back({kFirstPositionX, LargeCellKind::Blank});
    if (time.blank) {
        for (int x : kLargeDigitX)
            cells.push_back({x, LargeCellKind::Blank});
        return cells;
    }
    if (time.minutes >= 100)
        cells.push_back({kFirstPositionX, LargeCellKind::Digit, (time.minutes / 100) % 10});
    if (time.negative)
        cells.push_back({kFirstPositionX, LargeCellKind::Minus});
    const std::array<int, 4> digits = TimeDigits(time);
    for (std::size_t i = 0; i < digits.size(); ++i)
        cells.push_back({kLargeDigitX[i], LargeCellKind::Digit, digits[i]});
    return cells;
}

std::vector<PlacedSmallCell> ShadeTimeCells(const TimeFace &time) {
    const SmallCell signBlank{SmallCellKind::SignBlank, u' '};
    std::vector<PlacedSmallCell> cells;
    // Emitted in every case, before any minus at the same x, so the sign position is covered even
    // when this time puts no sign there.
    cells.push_back({kShadeSignX, signBlank});
    const bool hundreds = time.minutes >= 100;
    if (time.blank) {
        // The blank phase clears the same position that the visible phase fills, hence the same
        // split on hundreds.
        if (hundreds)
            cells.push_back({kShadeHundredsX, Letter(u' ')});
        else
            cells.push_back({kShadeMinusX, signBlank});
        for (int x : kSmallDigitX)
            cells.push_back({x, Letter(u' ')});
        return cells;
    }
    const SmallCell minus{SmallCellKind::SignMinus, u'-'};
    if (hundreds) {
        if (time.negative)
            cells.push_back({kShadeSignX, minus});
        cells.push_back({kShadeHundredsX, Digit((time.minutes / 100) % 10)});
    } else {
        cells.push_back({kShadeMinusX, time.negative ? minus : signBlank});
    }
    const std::array<int, 4> digits = TimeDigits(time);
    for (std::size_t i = 0; i < digits.size(); ++i)
        cells.push_back({kSmallDigitX[i], Digit(digits[i])});
    return cells;
}

// Three cells hold any rate by cutting low digits, not rounding: 320 shows as 3 2 0, 1411 as 1 4
// H, 14110 as blank 1 C and 128000 as 1 2 C. Negative rates count as 0.
std::array<SmallCell, 3> BitrateCells(int kbps) {
    const int b = kbps < 0 ? 0 : kbps;
    if (b >= 10000) {
        const int first = (b / 100000) % 10;
        return {first == 0 ? NumericBlank() : Digit(first), Digit((b / 10000) % 10),
                Letter(u'C')};
    }
    if (b >= 1000)
        return {Digit((b / 1000) % 10), Digit((b / 100) % 10), Letter(u'H')};
    // Blanking tests the whole value, not the single digit, so 105 keeps its middle zero while 5
    // becomes blank blank 5. The last digit is never blanked, and 0 still shows.
    return {b < 100 ? NumericBlank() : Digit(b / 100), b < 10 ? NumericBlank() : Digit((b / 10) % 10),
            Digit(b % 10)};
}

// Only the last two digits fit: 8 gives blank 8, and 192 gives 9 2.
std::array<SmallCell, 2> SampleRateCells(int khz) {
    const int k = khz < 0 ? 0 : khz;
    return {k < 10 ? NumericBlank() : Digit((k / 10) % 10), Digit(k % 10)};
}

ChannelMarks ChannelMarksFor(int channels) {
    return {channels == 1, channels >= 2};
}

} // namespace velmor::ui
