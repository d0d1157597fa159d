// The bitmap fonts: MapTextChar over every class of character it names, the title colours
// derived from text.bmp, and the gen.bmp letter scan and layout.
#include "skin/SkinFonts.h"

#include "skin/Compositor.h"
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(SkinFonts, MapTextChar) {
    struct Case {
        char16_t c;
        CellPos cell;
    };
    static constexpr Case kCases[] = {
        // Letters of both cases, digits.
        {u'A', {0, 0}}, {u'M', {60, 0}}, {u'Z', {125, 0}}, {u'a', {0, 0}}, {u'z', {125, 0}},
        {u'0', {0, 6}}, {u'9', {45, 6}},
        // Marked letters that fold onto plain ones.
        {198, {0, 0}}, {224, {0, 0}}, {226, {0, 0}}, {230, {0, 0}}, {199, {10, 0}}, {231, {10, 0}},
        {201, {20, 0}}, {232, {20, 0}}, {233, {20, 0}}, {235, {20, 0}}, {236, {40, 0}},
        {239, {40, 0}}, {209, {65, 0}}, {241, {65, 0}}, {242, {70, 0}}, {244, {70, 0}},
        {220, {100, 0}}, {249, {100, 0}}, {252, {100, 0}}, {255, {120, 0}}, {402, {25, 0}},
        // The degree sign is a zero.
        {176, {0, 6}},
        // Signs with cells of their own.
        {1, {50, 6}}, {u'.', {55, 6}}, {u':', {60, 6}}, {u'(', {65, 6}}, {u')', {70, 6}},
        {u'-', {75, 6}}, {u'\'', {80, 6}}, {u'`', {80, 6}}, {u'!', {85, 6}}, {u'_', {90, 6}},
        {u'+', {95, 6}}, {u'\\', {100, 6}}, {u'/', {105, 6}}, {u'[', {110, 6}}, {u'{', {110, 6}},
        {u'<', {110, 6}}, {u']', {115, 6}}, {u'}', {115, 6}}, {u'>', {115, 6}}, {u'^', {120, 6}},
        {u'~', {120, 6}}, {u'&', {125, 6}}, {u'%', {130, 6}}, {u',', {135, 6}}, {u'=', {140, 6}},
        {u'$', {145, 6}}, {u'#', {150, 6}}, {u'"', {130, 0}}, {u'@', {135, 0}}, {u'?', {15, 12}},
        {u'*', {20, 12}}, {197, {0, 12}}, {229, {0, 12}}, {214, {5, 12}}, {246, {5, 12}},
        {196, {10, 12}}, {228, {10, 12}},
        // Everything else is the blank: the blank itself, marked letters not named, the euro
        // sign, Cyrillic, control characters.
        {u' ', {150, 0}}, {227, {150, 0}}, {245, {150, 0}}, {193, {150, 0}}, {0x20AC, {150, 0}},
        {0x0416, {150, 0}}, {0, {150, 0}}, {u'\t', {150, 0}}, {0xFFFF, {150, 0}},
    };
    for (const Case &c : kCases) {
        const CellPos cell = MapTextChar(c.c);
        EXPECT_EQ(cell, c.cell) << "character " << static_cast<int>(c.c) << " gave (" << cell.x
                                << "," << cell.y << ")";
    }
}

TEST(SkinFonts, TitleColoursFromTextBmp) {
    Image text(155, 74, 0x101010);
    text.SetRaw(150, 4, 0x000000);
    text.SetRaw(3, 2, 0x808080);
    text.SetRaw(7, 1, 0x00FF00); // farthest from black
    text.SetRaw(19, 5, 0x00FF00); // as far, later: the first wins
    text.SetRaw(20, 0, 0xFFFFFF); // outside the searched rectangle
    const TitleColours c = DeriveTitleColours(&text);
    EXPECT_EQ(c.background, (Rgb{0, 0, 0}));
    EXPECT_EQ(c.text, (Rgb{0, 255, 0}));

    // A bitmap too small for (150,4) is read only inside its edges.
    const Image tiny(3, 2, 0x204060);
    const TitleColours t = DeriveTitleColours(&tiny);
    EXPECT_EQ(t.background, (Rgb{0, 0, 0}));
    EXPECT_EQ(t.text, (Rgb{0x20, 0x40, 0x60}));
    EXPECT_EQ(DeriveTitleColours(nullptr), TitleColours{});
}

// A letter row: separator at x 0, then letters of the given widths with one separator pixel
// between them.
Image LetterRow(const std::vector<int> &widths, int imageWidth = 194) {
    Image gen(imageWidth, 109, 0x222222);
    constexpr std::uint32_t kSeparator = 0xFF00FF;
    for (int x = 0; x < imageWidth; ++x)
        gen.SetRaw(x, kGenLetterScanRow, kSeparator);
    int x = 1;
    for (const int w : widths) {
        for (int i = 0; i < w && x + i < imageWidth; ++i)
            gen.SetRaw(x + i, kGenLetterScanRow, 0x333333 + static_cast<std::uint32_t>(i));
        x += w + 1;
    }
    return gen;
}

TEST(SkinFonts, GenLetterScan) {
    std::vector<int> widths(26, 5);
    widths[8] = 3; // I
    EXPECT_EQ(ScanGenLetters(nullptr)[0], GenLetter{});
    const Image gen = LetterRow(widths);
    const GenLetterTable scanned = ScanGenLetters(&gen);
    int x = 1;
    for (std::size_t i = 0; i < 26; ++i) {
        EXPECT_EQ(scanned[i], (GenLetter{x, widths[i]})) << i;
        x += widths[i] + 1;
    }
    // Fewer than 26 letters before the edge: the rest have width 0; a bitmap without row 90
    // has no letters at all.
    const Image narrow = LetterRow(widths, 40);
    const GenLetterTable cut = ScanGenLetters(&narrow);
    EXPECT_GT(cut[5].width, 0);
    EXPECT_EQ(cut[7].width, 0);
    const Image flat(194, 60);
    for (const GenLetter &l : ScanGenLetters(&flat))
        EXPECT_EQ(l.width, 0);
}

TEST(SkinFonts, GenLetterLayout) {
    GenLetterTable letters{};
    letters[0] = {1, 4};  // A
    letters[1] = {6, 5};  // B
    letters[25] = {0, 0}; // Z missing
    // Lower case is upper-cased; a blank and a missing letter advance 5 without drawing.
    EXPECT_EQ(LayoutGenLetters(letters, 100, 50, u"ab z!b"),
              (std::vector<GenGlyph>{{100, 1, 4}, {104, 6, 5}, {124, 6, 5}}));
    EXPECT_EQ(GenTextWidth(letters, u"ab z!b"), 4 + 5 + 5 + 5 + 5 + 5);
    // Drawing stops before a letter that would not fit.
    EXPECT_EQ(LayoutGenLetters(letters, 0, 8, u"AAB"), (std::vector<GenGlyph>{{0, 1, 4}, {4, 1, 4}}));
    EXPECT_TRUE(LayoutGenLetters(letters, 0, 3, u"A").empty());
}

TEST(SkinFonts, FrameTitleOfTwoWordsRoundsUpToTiles) {
    // With the built-in letters: "AB CD" measures A + B + 5 + C + D, raised to a multiple of 25.
    const SkinBitmapSet skin = testing::LoadBuiltInSkin();
    const GenLetterTable &l = skin.Letters();
    for (const GenLetter &letter : l)
        ASSERT_GT(letter.width, 0);
    const int text = l[0].width + l[1].width + 5 + l[2].width + l[3].width;
    EXPECT_EQ(GenTextWidth(l, u"AB CD"), text);
    EXPECT_EQ(compose::GenericTitleWidth(skin, u"AB CD", 400), (text + 24) / 25 * 25);
    // Only the first 31 characters count, and the title never takes more than W - 100.
    EXPECT_EQ(compose::GenericTitleWidth(skin, std::u16string(40, u' '), 400), 175);
    EXPECT_EQ(compose::GenericTitleWidth(skin, std::u16string(60, u'M'), 250), 150);
}

} // namespace
} // namespace velmor
