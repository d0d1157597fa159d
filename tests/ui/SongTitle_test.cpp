// The song title: the text for each kind of item, the scroll period and its offsets, and the
// bitmap-font layout with its cut edges and padding.
#include "ui/SongTitle.h"

#include "base/Product.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmor::ui {
namespace {

TEST(SongTitle, TextForEachKindOfItem) {
    struct Case {
        const char16_t *title;
        int length, index;
        bool current, numbered;
        const char16_t *text;
    };
    const Case kCases[] = {
        {u"", 200, 3, true, true, u"Velmor 5.5"},
        {u"Radio", -1, 3, true, true, u"4. Radio"},
        {u"Radio", -1, 3, false, true, u"Radio"},
        {u"Radio", -1, 3, true, false, u"4. Radio"},
        {u"Song", 200, 3, true, true, u"4. Song (3:20)"},
        {u"Song", 200, 3, true, false, u"Song (3:20)"},
        {u"Song", 0, 0, true, true, u"1. Song (0:00)"},
        {u"Long", 6005, 9, true, true, u"10. Long (100:05)"},
        {u"Песня", 61, 0, false, true, u"1. Песня (1:01)"},
    };
    for (const Case &c : kCases) {
        SongTitleInput in;
        in.title = c.title;
        in.lengthSeconds = c.length;
        in.playlistIndex = c.index;
        in.isCurrentItemTitle = c.current;
        in.numbered = c.numbered;
        in.productName = u"Velmor";
        in.version = u"5.5";
        EXPECT_EQ(BuildSongTitle(in), c.text);
    }
}

TEST(SongTitle, EmptyTitleNamesTheProductAsTheBuildVersionsIt) {
    EXPECT_EQ(kVersionText, VELMOR_PROJECT_VERSION) << "the version resource says otherwise";
    SongTitleInput in;
    in.productName = kProductName;
    const std::u16string version(kVersionText.begin(), kVersionText.end());
    in.version = version;
    EXPECT_EQ(BuildSongTitle(in), kAppTitle);
}

TEST(SongTitle, ScrollPeriodAndOffsets) {
    const TitleScroll still(u"abc", 146, 35);
    EXPECT_FALSE(still.Scrolls());
    EXPECT_EQ(still.Drawn(), u"abc");
    EXPECT_EQ(still.Normalize(40), 0) << "a still title ignores every offset";

    const TitleScroll scroll(u"abc", 147, 35);
    ASSERT_TRUE(scroll.Scrolls());
    EXPECT_EQ(scroll.Drawn(), u"abc  ***  abc");
    EXPECT_EQ(scroll.Period(), 182);
    struct Case {
        long long offset;
        int normalized;
    };
    constexpr Case kCases[] = {{0, 0},      {181, 181}, {182, 0},    {200, 18},
                               {-1, 181},   {-182, 0},  {-365, 181}, {1LL << 40, (1LL << 40) % 182}};
    for (const Case &c : kCases)
        EXPECT_EQ(scroll.Normalize(c.offset), c.normalized) << c.offset;
    // A separator that measures nothing still gives a period.
    EXPECT_EQ(TitleScroll(u"x", 150, 0).Period(), 150);
}

TEST(SongTitle, BitmapLayoutCutsAtBothEdgesAndPads) {
    const std::u16string full(40, u'x');
    const BitmapTitleLayout a = LayoutBitmapTitle(full, 0);
    ASSERT_EQ(a.glyphs.size(), 31u);
    EXPECT_EQ(a.glyphs.front(), (BitmapGlyph{111, 0, 0, 5}));
    EXPECT_EQ(a.glyphs.back(), (BitmapGlyph{261, 30, 0, 4})) << "cut at x 265";
    EXPECT_EQ(a.padFrom, 265);

    const BitmapTitleLayout b = LayoutBitmapTitle(full, 13);
    EXPECT_EQ(b.glyphs.front(), (BitmapGlyph{111, 2, 3, 2})) << "index 13 / 5, 13 % 5 columns cut";
    EXPECT_EQ(b.glyphs[1], (BitmapGlyph{113, 3, 0, 5}));
    EXPECT_EQ(b.glyphs.back().x + b.glyphs.back().width, 265);
    EXPECT_EQ(b.padFrom, 265);

    // A short string leaves the rest to the padding column.
    const BitmapTitleLayout c = LayoutBitmapTitle(u"abc", 0);
    ASSERT_EQ(c.glyphs.size(), 3u);
    EXPECT_EQ(c.padFrom, 126);
    // Offsets past the end draw nothing and pad the whole area.
    const BitmapTitleLayout d = LayoutBitmapTitle(u"abc", 500);
    EXPECT_TRUE(d.glyphs.empty());
    EXPECT_EQ(d.padFrom, 111);
    for (const BitmapGlyph &g : LayoutBitmapTitle(u"abcd", 9).glyphs)
        EXPECT_LT(g.index, 4u);
}

TEST(SongTitle, ScrollingAlwaysFillsTheArea) {
    // For every scrolling width and every offset of its period, at least a whole text width
    // is drawn (or the whole area): the padding never shows in the middle of a title.
    for (int chars = 30; chars <= 40; ++chars) {
        const std::u16string text(static_cast<std::size_t>(chars), u'm');
        const TitleScroll scroll(text, BitmapTitleWidth(text), BitmapTitleWidth(kTitleSeparator));
        ASSERT_TRUE(scroll.Scrolls());
        for (int offset = 0; offset < scroll.Period(); ++offset) {
            const BitmapTitleLayout layout = LayoutBitmapTitle(scroll.Drawn(), offset);
            ASSERT_FALSE(layout.glyphs.empty());
            EXPECT_GE(layout.padFrom - kTitleLeft,
                      std::min(kTitleRight - kTitleLeft, BitmapTitleWidth(text) + 1))
                << chars << " characters at offset " << offset;
            EXPECT_LT(layout.glyphs.back().index, scroll.Drawn().size());
        }
    }
}

} // namespace
} // namespace velmor::ui
