// The character-to-cell table of text.bmp, the title colours and the gen.bmp letter scan.
#include "skin/SkinFonts.h"

#include <algorithm>
#include <iterator>

namespace velmor {
namespace {

// Finds where characters lie in the two skin fonts and which colours suit the title. For text.bmp,
// letters and digits are computed and other characters are looked up in a sorted table. For
// gen.bmp, whose letters vary in width, ScanGenLetters must run first; its table then feeds both
// the layout and the width measurement. The functions keep no state between calls.
struct CharCell {
    char16_t code;
    std::uint8_t cell; // x = 5 * cell
    std::uint8_t row;  // y
};

// Letters with marks that fold onto plain letters, and every other character with a cell of
// its own; sorted by code (the lookup relies on it, and a test checks it).
constexpr CharCell kCharCells[] = {
    {1, 10, 6},     {u'!', 17, 6},  {u'"', 26, 0},  {u'#', 30, 6},  {u'$', 29, 6},
    {u'%', 26, 6},  {u'&', 25, 6},  {u'\'', 16, 6}, {u'(', 13, 6},  {u')', 14, 6},
    {u'*', 4, 12},  {u'+', 19, 6},  {u',', 27, 6},  {u'-', 15, 6},  {u'.', 11, 6},
    {u'/', 21, 6},  {u':', 12, 6},  {u'<', 22, 6},  {u'=', 28, 6},  {u'>', 23, 6},
    {u'?', 3, 12},  {u'@', 27, 0},  {u'[', 22, 6},  {u'\\', 20, 6}, {u']', 23, 6},
    {u'^', 24, 6},  {u'_', 18, 6},  {u'`', 16, 6},  {u'{', 22, 6},  {u'}', 23, 6},
    {u'~', 24, 6},  {176, 0, 6},    {196, 2, 12},   {197, 0, 12},   {198, 0, 0},
    {199, 2, 0},    {201, 4, 0},    {209, 13, 0},   {214, 1, 12},   {220, 20, 0},
    {224, 0, 0},    {225, 0, 0},    {226, 0, 0},    {228, 2, 12},   {229, 0, 12},
    {230, 0, 0},    {231, 2, 0},    {232, 4, 0},    {233, 4, 0},    {234, 4, 0},
    {235, 4, 0},    {236, 8, 0},    {237, 8, 0},    {238, 8, 0},    {239, 8, 0},
    {241, 13, 0},   {242, 14, 0},   {243, 14, 0},   {244, 14, 0},   {246, 1, 12},
    {249, 20, 0},   {250, 20, 0},   {251, 20, 0},   {252, 20, 0},   {255, 24, 0},
    {402, 5, 0},
};

// Requires strictly rising codes, so a duplicate fails the build as well as a misplaced row.
constexpr bool SortedByCode() {
    for (std::size_t i = 1; i < std::size(kCharCells); ++i) {
        if (kCharCells[i - 1].code >= kCharCells[i].code)
            return false;
    }
    return true;
}
static_assert(SortedByCode(), "kCharCells must be sorted by code, without duplicates");

int SquaredDistance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Folds lower case onto upper case, so 'c' and 'C' both give 2; other characters have no index.
std::optional<int> LetterIndex(char16_t c) {
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    return std::nullopt;
}

} // namespace

CellPos MapTextChar(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return {kTextCellWidth * (c - u'A'), 0};
    if (c >= u'a' && c <= u'z')
        return {kTextCellWidth * (c - u'a'), 0};
    if (c >= u'0' && c <= u'9')
        return {kTextCellWidth * (c - u'0'), 6};
    // The binary search yields the first code not below c, so equality must still be checked. Code
    // 233 finds cell 4, row 0, the same cell as 'E'.
    const auto *it = std::lower_bound(std::begin(kCharCells), std::end(kCharCells), c,
                                      [](const CharCell &cell, char16_t code) { return cell.code < code; });
    if (it != std::end(kCharCells) && it->code == c)
        return {kTextCellWidth * it->cell, it->row};
    return kTextBlankCell;
}

TitleColours DeriveTitleColours(const Image *text) {
    TitleColours colours;
    if (!text)
        return colours;
    if (const auto bg = text->PixelAt(150, 4))
        colours.background = *bg;
    // Starting below zero lets the first readable pixel win even at distance 0, so a uniform area
    // yields its own colour. On ties the earlier pixel stays.
    int best = -1;
    for (int y = 0; y <= 5; ++y) {
        for (int x = 0; x <= 19; ++x) {
            const auto p = text->PixelAt(x, y);
            if (!p)
                continue;
            const int d = SquaredDistance(*p, colours.background);
            if (d > best) {
                best = d;
                colours.text = *p;
            }
        }
    }
    return colours;
}

// Column 0 of the scan row supplies the separator colour, and each run of other colours becomes
// the next letter from A on. With separators at 0 and 6, A gets x 1 and width 5. Letters not
// reached keep width 0.
GenLetterTable ScanGenLetters(const Image *gen) {
    GenLetterTable letters{};
    if (!gen)
        return letters;
    const auto separator = gen->PixelAt(0, kGenLetterScanRow);
    if (!separator)
        return letters;
    int x = 0;
    const int width = gen->Width();
    for (GenLetter &letter : letters) {
        // The bound must be tested first, because the pixel is dereferenced unchecked.
        while (x < width && *gen->PixelAt(x, kGenLetterScanRow) == *separator)
            ++x;
        if (x >= width)
            break;
        letter.x = x;
        while (x < width && *gen->PixelAt(x, kGenLetterScanRow) != *separator)
            ++x;
        letter.width = x - letter.x;
    }
    return letters;
}

// Stops at the first letter that would pass maxWidth, so the text is cut, not thinned out. With x
// 10, maxWidth 12 and letters 5 wide, two are placed, at 10 and 15.
std::vector<GenGlyph> LayoutGenLetters(const GenLetterTable &letters, int x, int maxWidth,
                                       std::u16string_view text) {
    std::vector<GenGlyph> glyphs;
    int used = 0;
    for (const char16_t c : text) {
        const std::optional<int> index = LetterIndex(c);
        const GenLetter letter = index ? letters[static_cast<std::size_t>(*index)] : GenLetter{};
        // Characters without a letter only move the position; they produce no glyph and are not
        // checked against maxWidth.
        if (letter.width == 0) {
            used += kGenNoLetterAdvance;
            continue;
        }
        if (used + letter.width > maxWidth)
            break;
        glyphs.push_back({x + used, letter.x, letter.width});
        used += letter.width;
    }
    return glyphs;
}

// Must advance exactly as LayoutGenLetters does, or measured and drawn widths would differ; here
// no limit cuts the text.
int GenTextWidth(const GenLetterTable &letters, std::u16string_view text) {
    int width = 0;
    for (const char16_t c : text) {
        const std::optional<int> index = LetterIndex(c);
        const int w = index ? letters[static_cast<std::size_t>(*index)].width : 0;
        width += w == 0 ? kGenNoLetterAdvance : w;
    }
    return width;
}

} // namespace velmor
