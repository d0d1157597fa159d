// The skin's bitmap fonts: the 5x6 cells of text.bmp (MapTextChar), the 9x13 digits of
// numbers.bmp / nums_ex.bmp, the letters of gen.bmp, and the colours derived from text.bmp.
#pragma once

#include "skin/Image.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmor {

// ---- text.bmp ----

inline constexpr int kTextCellWidth = 5;
inline constexpr int kTextCellHeight = 6;

struct CellPos {
    int x = 0, y = 0;
    friend bool operator==(const CellPos &, const CellPos &) = default;
};

// The cell of text.bmp that draws the character (a UTF-16 code unit).
CellPos MapTextChar(char16_t c);
// The blank the numeric displays use for suppressed leading digits.
inline constexpr CellPos kNumericBlankCell = {100, 12};
// What every other character maps to (the blank itself, too).
inline constexpr CellPos kTextBlankCell = {150, 0};
// The character that asks for the ellipsis cell.
inline constexpr char16_t kEllipsisMarker = 1;

// Colours of the song title when it is drawn with a TrueType font: the background is the pixel
// at (150,4); the text is the pixel of x 0-19, y 0-5 farthest from it (squared RGB distance,
// first in row order on a tie). Pixels outside the bitmap are not read: black background and
// white text when nothing can be read.
struct TitleColours {
    Rgb background{0, 0, 0};
    Rgb text{255, 255, 255};
    friend bool operator==(const TitleColours &, const TitleColours &) = default;
};
TitleColours DeriveTitleColours(const Image *text);

// ---- numbers.bmp / nums_ex.bmp ----

inline constexpr int kDigitWidth = 9;
inline constexpr int kDigitHeight = 13;
inline constexpr int kDigitBlankCell = 10;
inline constexpr int kDigitMinusCell = 11; // nums_ex.bmp only
// Without nums_ex.bmp the minus is the middle bar of the "2", copied to (2,6) of the position.
inline constexpr Rect kDigitTwoBar = {20, 6, 5, 1};
inline constexpr int kMinusBarDx = 2, kMinusBarDy = 6;

// ---- gen.bmp letters ----

inline constexpr int kGenLetterScanRow = 90;
inline constexpr int kGenLetterActiveY = 88;
inline constexpr int kGenLetterInactiveY = 96;
inline constexpr int kGenLetterHeight = 7;
inline constexpr int kGenNoLetterAdvance = 5;

struct GenLetter {
    int x = 0;
    int width = 0; // 0: not found
    friend bool operator==(const GenLetter &, const GenLetter &) = default;
};
using GenLetterTable = std::array<GenLetter, 26>;

// Measures "A" to "Z" on row 90: the colour at (0,90) separates; each letter starts at the
// next pixel of another colour and runs to the next separator pixel; the scan stops at the
// bitmap's edge (letters not reached have width 0). A bitmap without row 90 gives no letters.
GenLetterTable ScanGenLetters(const Image *gen);

// One letter to copy: from (sourceX, row 88 or 96) sourceWidth x 7 to x.
struct GenGlyph {
    int x = 0;
    int sourceX = 0;
    int width = 0;
    friend bool operator==(const GenGlyph &, const GenGlyph &) = default;
};
// DrawGenLetters' layout: letters upper-cased; a letter of width 0 and every other character
// advances 5 pixels without drawing; stops before a letter that would not fit in maxWidth.
std::vector<GenGlyph> LayoutGenLetters(const GenLetterTable &letters, int x, int maxWidth,
                                       std::u16string_view text);
// The width the text takes in letters (5 for a character without a letter), without a limit.
int GenTextWidth(const GenLetterTable &letters, std::u16string_view text);

} // namespace velmor
