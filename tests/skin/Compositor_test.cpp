// The compositor against the rules of the element tables, with a skin whose every pixel names
// the bitmap and position it lies at: a rendered pixel tells exactly what was copied there.
#include "skin/Compositor.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

using testing::From;
using testing::Origin;
using testing::OriginOf;

// Built on the first call and shared by the tests that call it, so it stays const; tests that need
// other bitmaps load a set of their own.
const SkinBitmapSet &Skin() {
    static const SkinBitmapSet skin = testing::OriginSkin();
    return skin;
}

Origin At(const Image &image, int x, int y) {
    return OriginOf(image.Raw(x, y));
}

Image Main(const MainLook &look) {
    return RenderWindow(Skin(), {}, {look, 1}).image;
}

TEST(Compositor, Sliders) {
    struct Case {
        int volume;
        int balance;
        bool pressed;
    };
    // Both ends of each slider, the middle and values next to a rounding step: volume 254 gives
    // frame 254 * 27 / 255 = 26, and only 255 reaches 27.
    for (const Case c : {Case{0, -127, false}, Case{128, 0, true}, Case{255, 127, false},
                         Case{9, -5, true}, Case{254, 60, false}}) {
        MainLook look;
        look.volume = c.volume;
        look.balance = c.balance;
        look.volumePressed = look.balancePressed = c.pressed;
        const Image image = Main(look);
        SCOPED_TRACE(::testing::Message() << c.volume << " " << c.balance);
        const int vk = c.volume * 27 / 255;
        const int vx = 107 + c.volume * 51 / 255;
        EXPECT_EQ(At(image, 107, 57), From(SkinBitmap::Volume, 0, 15 * vk));
        EXPECT_EQ(At(image, vx, 58), From(SkinBitmap::Volume, c.pressed ? 0 : 15, 422));
        // The far corner of the knob, 13 columns and 10 rows from its first pixel. Together the
        // two samples catch a copy that is too small or shifted.
        EXPECT_EQ(At(image, vx + 13, 68), From(SkinBitmap::Volume, (c.pressed ? 0 : 15) + 13, 432));
        // The frame follows the distance from the centre, the knob the signed value. Division
        // truncates toward zero, so balance -5 gives frame 135 / 127 = 1 while the knob stays in
        // the centre: -60 / 127 = 0, x 189.
        const int bk = std::abs(c.balance) * 27 / 127;
        const int bx = 177 + c.balance * 12 / 127 + 12;
        EXPECT_EQ(At(image, 177, 57), From(SkinBitmap::Balance, 9, 15 * bk));
        EXPECT_EQ(At(image, bx, 58), From(SkinBitmap::Balance, c.pressed ? 0 : 15, 422));
    }
}

// The bar is 248 columns wide and the knob 29. On both sides of the knob the bitmap column is the
// window column minus 16, so the bar's picture must not shift as the knob moves.
TEST(Compositor, PositionBarSplitsAroundTheKnob) {
    for (const int position : {0, 1, 100, 255}) {
        MainLook look;
        look.position = position;
        const Image image = Main(look);
        // Position 100 gives 21900 / 256 = 85. Positions 0 and 1 both give 0, where no bar lies
        // left of the knob, and 255 gives 218, which leaves a single column of bar to its right.
        const int p = position * 219 / 256;
        SCOPED_TRACE(position);
        if (p > 0) {
            EXPECT_EQ(At(image, 16 + p - 1, 72), From(SkinBitmap::Posbar, p - 1, 0));
        }
        EXPECT_EQ(At(image, 16 + p, 72), From(SkinBitmap::Posbar, 248, 0));
        EXPECT_EQ(At(image, 16 + p + 28, 81), From(SkinBitmap::Posbar, 248 + 28, 9));
        EXPECT_EQ(At(image, 45 + p, 72), From(SkinBitmap::Posbar, 29 + p, 0));
        EXPECT_EQ(At(image, 263, 75), From(SkinBitmap::Posbar, 247, 3));
    }
    // Without a position the background shows.
    EXPECT_EQ(At(Main({}), 100, 75), From(SkinBitmap::Main, 100, 75));
}

// Shuffle is on and pressed, repeat off and pressed, the equalizer open and released. Each state
// has a cell of its own in the bitmap, so mixing up the two flags would show as another origin.
TEST(Compositor, ButtonsAndTheirPressedLooks) {
    MainLook look;
    look.pressedTransport = 1; // play
    look.shuffle = true;
    look.shufflePressed = true;
    look.repeat = false;
    look.repeatPressed = true;
    look.equalizerOpen = true;
    look.pressedToggle = MainToggle::Playlist;
    look.ejectPressed = true;
    look.pressedTitleButton = TitleButton::Close;
    const Image image = Main(look);
    // Transport buttons are 23 pixels wide and their pressed looks lie 18 rows lower. The samples
    // on both sides of the edges at 23 and 46 show that the neighbours of the pressed button stay
    // released.
    EXPECT_EQ(At(image, 16 + 22, 88), From(SkinBitmap::CButtons, 22, 0));
    EXPECT_EQ(At(image, 16 + 23, 88), From(SkinBitmap::CButtons, 23, 18));
    EXPECT_EQ(At(image, 16 + 45, 105), From(SkinBitmap::CButtons, 45, 35));
    EXPECT_EQ(At(image, 16 + 46, 88), From(SkinBitmap::CButtons, 46, 0));
    EXPECT_EQ(At(image, 136, 89), From(SkinBitmap::CButtons, 114, 16));
    EXPECT_EQ(At(image, 164, 89), From(SkinBitmap::ShufRep, 28, 45));
    EXPECT_EQ(At(image, 211, 89), From(SkinBitmap::ShufRep, 1, 15));
    EXPECT_EQ(At(image, 219, 58), From(SkinBitmap::ShufRep, 0, 73));
    EXPECT_EQ(At(image, 242, 58), From(SkinBitmap::ShufRep, 69, 61));
    EXPECT_EQ(At(image, 264, 3), From(SkinBitmap::Titlebar, 18, 9));
    EXPECT_EQ(At(image, 6, 3), From(SkinBitmap::Titlebar, 0, 0));
    EXPECT_EQ(At(image, 100, 1), From(SkinBitmap::Titlebar, 127, 1)); // active title bar
}

TEST(Compositor, ClutterBarMarks) {
    struct Case {
        int pressed;
        bool hidden, aot, dsize;
        Origin bar, aotMark, dsizeMark;
    };
    // An expected origin is the strip's corner plus the offset in the window: (11,33) is (1,11)
    // from the bar's corner, (11,49) is (1,27). The strip for pressed button n starts at 304 + 8 *
    // (n - 1) in row 44. The marks are cut from strips 2 and 4: (312,44) + (1,11) = (313,55) and
    // (328,44) + (1,27) = (329,71).
    const Case kCases[] = {
        {0, false, false, false, From(SkinBitmap::Titlebar, 304, 0), From(SkinBitmap::Titlebar, 305, 11),
         From(SkinBitmap::Titlebar, 305, 27)},
        {0, false, true, true, From(SkinBitmap::Titlebar, 304, 0), From(SkinBitmap::Titlebar, 313, 55),
         From(SkinBitmap::Titlebar, 329, 71)},
        // The mark is not drawn over its own pressed button.
        {2, false, true, true, From(SkinBitmap::Titlebar, 312, 44), From(SkinBitmap::Titlebar, 313, 55),
         From(SkinBitmap::Titlebar, 329, 71)},
        {4, false, false, true, From(SkinBitmap::Titlebar, 328, 44), From(SkinBitmap::Titlebar, 305, 11),
         From(SkinBitmap::Titlebar, 329, 71)},
        // Hidden: the plain strip, no marks.
        {0, true, true, true, From(SkinBitmap::Titlebar, 312, 0), From(SkinBitmap::Titlebar, 313, 11),
         From(SkinBitmap::Titlebar, 313, 27)},
    };
    for (const Case &c : kCases) {
        MainLook look;
        look.clutterPressed = c.pressed;
        look.clutterHidden = c.hidden;
        look.alwaysOnTop = c.aot;
        look.doubleSize = c.dsize;
        const Image image = Main(look);
        SCOPED_TRACE(c.pressed);
        EXPECT_EQ(At(image, 10, 22), c.bar);
        // With button 4 pressed and always-on-top off, the bar's corner comes from the pressed
        // strip, yet this pixel is still expected from the plain one at 304. The expected cells
        // therefore cannot be read off one strip alone.
        EXPECT_EQ(At(image, 11, 33), c.aotMark);
        EXPECT_EQ(At(image, 11, 49), c.dsizeMark);
    }
}

TEST(Compositor, TimeDigitsAndTheMinus) {
    MainLook look;
    look.time = TimeLook{123, 45, true, false};
    Image image = Main(look);
    // 123:45 remaining: hundreds 1 with the minus bar over it, then 2 3 : 4 5.
    EXPECT_EQ(At(image, 36, 26), From(SkinBitmap::Numbers, 9, 0));
    // The minus is cut from the middle of the digit 2: its cell begins at 18, and columns 20 to 24
    // of row 6 go to x 38 to 42. At x 43 the digit 1 underneath shows again, in its column 7.
    EXPECT_EQ(At(image, 38, 32), From(SkinBitmap::Numbers, 20, 6));
    EXPECT_EQ(At(image, 42, 32), From(SkinBitmap::Numbers, 24, 6));
    EXPECT_EQ(At(image, 43, 32), From(SkinBitmap::Numbers, 9 + 7, 6));
    EXPECT_EQ(At(image, 48, 26), From(SkinBitmap::Numbers, 18, 0));
    EXPECT_EQ(At(image, 60, 26), From(SkinBitmap::Numbers, 27, 0));
    EXPECT_EQ(At(image, 78, 26), From(SkinBitmap::Numbers, 36, 0));
    EXPECT_EQ(At(image, 98, 38), From(SkinBitmap::Numbers, 45 + 8, 12));
    // Below 100 minutes the first position is the blank cell; blinking blanks all five.
    look.time = TimeLook{7, 5, false, false};
    image = Main(look);
    EXPECT_EQ(At(image, 36, 26), From(SkinBitmap::Numbers, 90, 0));
    EXPECT_EQ(At(image, 48, 26), From(SkinBitmap::Numbers, 0, 0));
    look.time->blank = true;
    image = Main(look);
    for (const int x : kTimeDigitX)
        EXPECT_EQ(At(image, x, 26), From(SkinBitmap::Numbers, 90, 0)) << x;
}

TEST(Compositor, MinusCellOfNumsEx) {
    testing::MemorySkinSource source;
    // At 108 pixels the bitmap holds twelve cells of 9, the last of them, at 99, being the minus.
    // The sign is then a whole cell in the first position and needs no bar cut from a digit.
    source.skinFiles["nums_ex.bmp"] = EncodeBmp24(testing::OriginImage(SkinBitmap::NumsEx, 108, 13));
    const SkinBitmapSet skin = SkinBitmapSet::Load(source, false);
    MainLook look;
    look.time = TimeLook{3, 0, true, false};
    const Image image = RenderWindow(skin, {}, {look, 1}).image;
    EXPECT_EQ(At(image, 36, 26), From(SkinBitmap::NumsEx, 99, 0));
    EXPECT_EQ(At(image, 44, 38), From(SkinBitmap::NumsEx, 107, 12));
    EXPECT_EQ(At(image, 60, 26), From(SkinBitmap::NumsEx, 27, 0));
}

TEST(Compositor, RateDigits) {
    struct Case {
        int kbps;
        std::array<Origin, 3> cells;
    };
    const Origin blank = From(SkinBitmap::Text, 100, 12);
    auto digit = [](int d) { return From(SkinBitmap::Text, 5 * d, 6); };
    auto letter = [](char c) { return From(SkinBitmap::Text, 5 * (c - 'A'), 0); };
    // Three positions hold at most 999. Above that the value is shown in hundreds with an H, 1411
    // / 100 = 14, and where that is still too long in ten-thousands with a C: 12345 / 10000 = 1,
    // 123456 / 10000 = 12. Short numbers are padded on the left.
    const Case kCases[] = {
        {192, {digit(1), digit(9), digit(2)}},
        {64, {blank, digit(6), digit(4)}},
        {5, {blank, blank, digit(5)}},
        {1411, {digit(1), digit(4), letter('H')}},
        {12345, {blank, digit(1), letter('C')}},
        {123456, {digit(1), digit(2), letter('C')}},
    };
    for (const Case &c : kCases) {
        MainLook look;
        look.kbps = c.kbps;
        look.khz = 8;
        const Image image = Main(look);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(At(image, kBitrateDigitX[i], 43), c.cells[i]) << c.kbps << " cell " << i;
        EXPECT_EQ(At(image, 156, 43), blank);
        EXPECT_EQ(At(image, 161, 43), digit(8));
    }
}

TEST(Compositor, SongTitleInTheSmallFont) {
    MainLook look;
    look.title = u"AB";
    look.titleOffset = 7; // starts inside "B", two columns cut
    Image image = Main(look);
    // Offset 7 passes the five columns of A and two of B; the three columns left of B fill x 111
    // to 113.
    EXPECT_EQ(At(image, 111, 27), From(SkinBitmap::Text, 5 + 2, 0));
    EXPECT_EQ(At(image, 113, 32), From(SkinBitmap::Text, 5 + 4, 5));
    // The string ended: the rest to x 265 is text.bmp's column (4,0).
    EXPECT_EQ(At(image, 114, 27), From(SkinBitmap::Text, 4, 0));
    EXPECT_EQ(At(image, 264, 32), From(SkinBitmap::Text, 4, 5));
    EXPECT_EQ(At(image, 265, 27), From(SkinBitmap::Main, 265, 27));

    // A long title is cut at x 265: with three columns cut from the first character the others
    // start at 113, 118, ..., 263, and the one at 263 keeps two columns.
    look.title = std::u16string(40, u'Z');
    look.titleOffset = 3;
    image = Main(look);
    EXPECT_EQ(At(image, 111, 27), From(SkinBitmap::Text, 125 + 3, 0));
    EXPECT_EQ(At(image, 113, 27), From(SkinBitmap::Text, 125, 0));
    EXPECT_EQ(At(image, 263, 27), From(SkinBitmap::Text, 125, 0));
    EXPECT_EQ(At(image, 264, 27), From(SkinBitmap::Text, 126, 0));
    EXPECT_EQ(At(image, 265, 27), From(SkinBitmap::Main, 265, 27));
}

TEST(Compositor, WindowshadeMainWindow) {
    MainLook look;
    look.windowshade = true;
    look.active = false;
    look.time = TimeLook{4, 9, true, false};
    look.position = 200;
    const RenderResult r = RenderWindow(Skin(), {}, {look, 1});
    ASSERT_EQ(r.image.Height(), 14);
    EXPECT_EQ(At(r.image, 30, 1), From(SkinBitmap::Titlebar, 57, 43));
    EXPECT_EQ(At(r.image, 254, 3), From(SkinBitmap::Titlebar, 0, 27));
    // Below 100 minutes the minus stands at 130, the digits at 134, 139, 147, 152.
    EXPECT_EQ(At(r.image, 130, 4), From(SkinBitmap::Text, 75, 6));
    EXPECT_EQ(At(r.image, 126, 4), From(SkinBitmap::Text, 142, 0));
    EXPECT_EQ(At(r.image, 134, 4), From(SkinBitmap::Text, 0, 6));
    EXPECT_EQ(At(r.image, 139, 4), From(SkinBitmap::Text, 20, 6));
    EXPECT_EQ(At(r.image, 147, 4), From(SkinBitmap::Text, 0, 6));
    EXPECT_EQ(At(r.image, 152, 4), From(SkinBitmap::Text, 45, 6));
    // b = 200 * 12 / 256 + 1 = 10: the third knob look at 236.
    EXPECT_EQ(At(r.image, 236, 4), From(SkinBitmap::Titlebar, 23, 36));
    EXPECT_EQ(At(r.image, 226, 4), From(SkinBitmap::Titlebar, 0, 36));
    // No visualization pixels were given, so their area is reported as masked.
    ASSERT_EQ(r.masked.size(), 1u);
    EXPECT_EQ(r.masked[0].rect, kMainShadeVisArea);
}

TEST(Compositor, DoubleSizeIsExactPixelDoubling) {
    MainLook look;
    look.time = TimeLook{1, 2, false, false};
    look.trueTypeTitle = true;
    const RenderResult one = RenderWindow(Skin(), {}, {look, 1});
    const RenderResult two = RenderWindow(Skin(), {}, {look, 2});
    ASSERT_EQ(two.image.Width(), 550);
    ASSERT_EQ(two.image.Height(), 232);
    // ASSERT stops at the first wrong pixel; with EXPECT a wrong scale could report up to 550 *
    // 232 = 127600 of them.
    for (int y = 0; y < 232; ++y)
        for (int x = 0; x < 550; ++x)
            ASSERT_EQ(two.image.Raw(x, y), one.image.Raw(x / 2, y / 2)) << x << "," << y;
    // The TrueType title and the visualization child are masked, doubled with the picture.
    ASSERT_EQ(two.masked.size(), 2u);
    EXPECT_EQ(two.masked[0].kind, MaskKind::TrueTypeText);
    EXPECT_EQ(two.masked[0].rect, (Rect{222, 48, 308, 24}));
    EXPECT_EQ(two.masked[1].kind, MaskKind::ChildWindow);
    EXPECT_EQ(two.masked[1].rect, kMainVisAreaDouble);
}

TEST(Compositor, VisualizationPixelsAtTheirOwnResolution) {
    MainLook look;
    // At scale 2 the visualization has one index for each window pixel, 152 by 32, and is not
    // doubled like the rest. Index 0 and index 1 must therefore show as different colours at x 48
    // and 49; doubling would give both the peak colour.
    look.vis = VisPixels{152, 32, std::vector<std::uint8_t>(152 * 32, 0)};
    look.vis->index[0] = 23;      // top-left pixel: the peak colour
    look.vis->index[151] = 99;    // beyond the table: black
    const RenderResult two = RenderWindow(Skin(), {}, {look, 2});
    EXPECT_TRUE(two.masked.empty());
    EXPECT_EQ(UnpackRgb(two.image.Raw(48, 86)), Skin().Vis()[23]);
    EXPECT_EQ(UnpackRgb(two.image.Raw(49, 86)), Skin().Vis()[0]);
    EXPECT_EQ(two.image.Raw(48 + 151, 86), 0u);
}

TEST(Compositor, EqualizerSlidersAndButtons) {
    EqLook look;
    look.preamp = 0;
    // Value 0 is the top of a slider and 63 the bottom. 31 and 32 stand on both sides of the
    // change between the two rows of background frames, 13 and 14 on both sides of an ordinary
    // frame step.
    look.bands = {63, 31, 32, 14, 13, 0, 0, 0, 0, 40};
    look.pressedSlider = 1;
    look.on = true;
    look.autoPressed = true;
    const Image image = RenderWindow(Skin(), {}, {look, 1}).image;
    // The 28 frames lie in two rows of 14, each running from right to left. Value 31 gives k = 13,
    // at x 13 of row 229; value 32 gives k = 14, at x 13 + 15 * 13 = 208 of row 164.
    auto bg = [](int v) {
        const int k = v * 28 / 64;
        return k <= 13 ? From(SkinBitmap::EqMain, 13 + 15 * (13 - k), 229)
                       : From(SkinBitmap::EqMain, 13 + 15 * (27 - k), 164);
    };
    EXPECT_EQ(At(image, 21, 38), bg(0));
    EXPECT_EQ(At(image, 22, 38), From(SkinBitmap::EqMain, 0, 164)); // knob at the top
    for (int band = 1; band <= 10; ++band) {
        const int v = look.bands[static_cast<std::size_t>(band - 1)];
        const int x = 60 + 18 * band;
        SCOPED_TRACE(band);
        // The difference v - 63 is zero or negative and the division truncates toward zero: 63
        // gives 89, 40 gives 89 - 18 = 71 and 0 gives 89 - 51 = 38, the highest place.
        const int knobY = 89 + (v - 63) * 52 / 64;
        // Above the knob the background frame shows.
        if (knobY > 38) {
            EXPECT_EQ(At(image, x, 38), bg(v));
        }
        EXPECT_EQ(At(image, x + 1, knobY), From(SkinBitmap::EqMain, 0, band == 1 ? 176 : 164));
    }
    EXPECT_EQ(At(image, 14, 18), From(SkinBitmap::EqMain, 69, 119));
    EXPECT_EQ(At(image, 39, 18), From(SkinBitmap::EqMain, 153, 119));
}

TEST(Compositor, EqualizerCurve) {
    // Flat bands: a straight curve at trunc(v * 0.296875), and the preamplifier line at
    // 35 - floor(preamp * 0.296875).
    const std::array<int, 10> flat = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
    // The factor is 19 / 64: 31 * 19 / 64 = 9.2, cut to 9. The largest value, 63, gives 18, so
    // flat curves lie on one of 19 rows.
    for (const int h : compose::EqCurveHeights(flat))
        EXPECT_EQ(h, 9);
    EqLook look;
    look.preamp = 50;
    look.bands = flat;
    Image image = RenderWindow(Skin(), {}, {look, 1}).image;
    EXPECT_EQ(At(image, 86, 35 - 14), From(SkinBitmap::EqMain, 0, 314));
    // The graph covers x 88 to 196. Each height takes its colour from column 115 of the bitmap,
    // row 294 plus the height. At x 197 the graph's background shows again, column 197 - 86 = 111.
    EXPECT_EQ(At(image, 88, 17 + 9), From(SkinBitmap::EqMain, 115, 294 + 9));
    EXPECT_EQ(At(image, 196, 17 + 9), From(SkinBitmap::EqMain, 115, 294 + 9));
    EXPECT_EQ(At(image, 197, 17 + 9), From(SkinBitmap::EqMain, 111, 294 + 9));

    // A step: where the height jumps the whole run between the two heights is drawn, each row
    // in its own colour.
    look.bands = {0, 0, 0, 0, 0, 63, 63, 63, 63, 63};
    image = RenderWindow(Skin(), {}, {look, 1}).image;
    const auto heights = compose::EqCurveHeights(look.bands);
    EXPECT_EQ(heights.front(), 0);
    EXPECT_EQ(heights.back(), 18);
    for (std::size_t i = 1; i < heights.size(); ++i) {
        const int x = 88 + static_cast<int>(i);
        // Both ends belong to the run, so where the height does not change exactly one row is
        // checked.
        for (int h = std::min(heights[i - 1], heights[i]); h <= std::max(heights[i - 1], heights[i]); ++h)
            EXPECT_EQ(At(image, x, 17 + h), From(SkinBitmap::EqMain, 115, 294 + h)) << x << " " << h;
    }
}

TEST(Compositor, EqualizerWindowshade) {
    EqLook look;
    look.windowshade = true;
    look.volume = 255;
    look.balance = -127;
    look.shadePressed = true;
    const Image image = RenderWindow(Skin(), {}, {look, 1}).image;
    EXPECT_EQ(At(image, 61 + 94, 4), From(SkinBitmap::EqEx, 1 + 3 * 2, 30));
    // In integers 39 / 255 is 0, so at the far left the knob stands at 164 itself.
    EXPECT_EQ(At(image, 164 + 39 / 255, 4), From(SkinBitmap::EqEx, 11, 30));
    EXPECT_EQ(At(image, 254, 3), From(SkinBitmap::EqEx, 1, 47));
    EXPECT_EQ(At(image, 264, 3), From(SkinBitmap::EqEx, 11, 38));
}

// The skin brings only the main equalizer bitmap, and EqEx comes from the built-in set. At that
// level a pressed shade button gets no cell of its own: the expected pixel is EqMain's at the same
// column, 254. With the full skin the pressed look comes from EqEx.
TEST(Compositor, EqualizerShadeButtonAtSkinLevelZero) {
    testing::MemorySkinSource source;
    source.skinFiles["eqmain.bmp"] = EncodeBmp24(testing::OriginImage(SkinBitmap::EqMain, 275, 315));
    source.builtIn[231] = EncodeBmp24(testing::OriginImage(SkinBitmap::EqEx, 275, 82));
    const SkinBitmapSet levelZero = SkinBitmapSet::Load(source, false);
    ASSERT_EQ(levelZero.EqLevel(), EqSkinLevel::MainOnly);
    EqLook look;
    look.shadePressed = true;
    EXPECT_EQ(At(RenderWindow(levelZero, {}, {look, 1}).image, 254, 3),
              From(SkinBitmap::EqMain, 254, 137));
    EXPECT_EQ(At(RenderWindow(Skin(), {}, {look, 1}).image, 254, 3), From(SkinBitmap::EqEx, 1, 38));
}

TEST(Compositor, GenericFrameTiles) {
    // W 290, title width 0: 190 pixels of filler are 7 tiles and 15 left over: the left side
    // starts with 12 pixels and 3 tiles, the right with 13 pixels, 3 tiles and 15 stretched.
    FrameLook look;
    // Along the top the left corner ends at 25, 12 + 75 of filler at 112, the two title ends at
    // 162, 13 + 75 more at 250 and the stretched 15 at 265, where the right corner takes the last
    // 25.
    look.width = 290;
    look.height = 116 + 29 + 10;
    look.active = false;
    look.resizable = false;
    const RenderResult r = RenderWindow(Skin(), {}, {look, 1});
    const Image &image = r.image;
    EXPECT_EQ(At(image, 24, 5), From(SkinBitmap::Gen, 24, 26));
    EXPECT_EQ(At(image, 25, 5), From(SkinBitmap::Gen, 104, 26));
    EXPECT_EQ(At(image, 36, 5), From(SkinBitmap::Gen, 115, 26));
    EXPECT_EQ(At(image, 37, 5), From(SkinBitmap::Gen, 104, 26));
    EXPECT_EQ(At(image, 112, 5), From(SkinBitmap::Gen, 26, 26));  // title left end at 112
    EXPECT_EQ(At(image, 137, 5), From(SkinBitmap::Gen, 78, 26));  // right end right after
    EXPECT_EQ(At(image, 162, 5), From(SkinBitmap::Gen, 104, 26)); // right filler: 13 pixels
    EXPECT_EQ(At(image, 175, 5), From(SkinBitmap::Gen, 104, 26)); // then whole tiles
    EXPECT_EQ(At(image, 250, 5), From(SkinBitmap::Gen, 104, 26)); // the stretched rest
    // Stretching picks the source column by integer division: the last of the 15 columns, 14,
    // takes 14 * 25 / 15 = 23.
    EXPECT_EQ(At(image, 264, 5), From(SkinBitmap::Gen, 104 + 14 * 25 / 15, 26));
    EXPECT_EQ(At(image, 265, 5), From(SkinBitmap::Gen, 130, 26));
    // Borders: three tiles of 29 and 10 rows stretched from one; the feet at H - 38.
    const int H = look.height;
    EXPECT_EQ(At(image, 0, 20), From(SkinBitmap::Gen, 127, 42));
    EXPECT_EQ(At(image, 0, 49), From(SkinBitmap::Gen, 127, 42));
    EXPECT_EQ(At(image, 0, 107), From(SkinBitmap::Gen, 127, 42));
    EXPECT_EQ(At(image, 0, 116), From(SkinBitmap::Gen, 127, 42 + 9 * 29 / 10));
    EXPECT_EQ(At(image, 0, H - 38), From(SkinBitmap::Gen, 158, 42));
    EXPECT_EQ(At(image, 289 - 7, H - 38), From(SkinBitmap::Gen, 170, 42));
    EXPECT_EQ(At(image, 0, H - 14), From(SkinBitmap::Gen, 0, 42));
    EXPECT_EQ(At(image, 290 - 125, H - 14), From(SkinBitmap::Gen, 0, 57));
    EXPECT_EQ(At(image, 290 - 13, H - 12), From(SkinBitmap::Gen, 118, 72)); // fixed size
    EXPECT_EQ(image.Raw(11, 20), 0u);                                       // client area black
    ASSERT_EQ(r.masked.size(), 1u);
    EXPECT_EQ(r.masked[0].rect, (Rect{11, 20, 290 - 19, H - 34}));
}

TEST(Compositor, GenericFrameTitleLetters) {
    // With the built-in letters the text is centred in the title middle.
    const SkinBitmapSet skin = testing::LoadBuiltInSkin();
    FrameLook look;
    look.width = 300;
    look.title = u"Ab";
    const Image image = RenderWindow(skin, {}, {look, 1}).image;
    const GenLetterTable &l = skin.Letters();
    // The title width is asked of the compositor itself, so this test checks where the letters go
    // and not how T is chosen. The 100 below stands for two corners and two title ends of 25 each.
    const int T = compose::GenericTitleWidth(skin, look.title, look.width);
    const int textWidth = l[0].width + l[1].width;
    const int fillerWidth = 300 - T - 100;
    const int n = fillerWidth / 25;
    // When the number of filler tiles is odd, the left side gets 12 pixels more. With the numbers
    // of the tile test, T = 0 and W 290, n = 7 puts the middle at 25 + 75 + 12 + 25 = 137.
    const int middle = 25 + (n / 2) * 25 + (n % 2 ? 12 : 0) + 25;
    const int x = middle + (T - textWidth) / 2 + 1;
    const Image *gen = skin.Get(SkinBitmap::Gen);
    for (int i = 0; i < textWidth; ++i) {
        const int sx = i < l[0].width ? l[0].x + i : l[1].x + i - l[0].width;
        for (int row = 0; row < 7; ++row)
            ASSERT_EQ(image.Raw(x + i, 4 + row), gen->Raw(sx, 88 + row)) << i << "," << row;
    }
}

TEST(Compositor, PlaylistEditorFrame) {
    struct Case {
        int width;
        bool visPiece;
        int fillerTiles;
        int rest;
    };
    // The left and right bottom parts take 125 + 150 = 275 pixels, the first width. In the cases
    // from 350 up the visualization piece takes another 75, so 362 leaves a rest of 12 and 425
    // leaves 75, three tiles. At 300 that piece is absent and the 25 extra pixels are one tile.
    for (const Case c : {Case{275, false, 0, 0}, Case{300, false, 1, 0}, Case{350, true, 0, 0},
                         Case{362, true, 0, 12}, Case{425, true, 3, 0}}) {
        PlaylistLook look;
        look.width = c.width;
        look.height = 145;
        look.openGroup = 1;
        look.highlightedItem = 0;
        look.scrollThumb = 5;
        const RenderResult r = RenderWindow(Skin(), {}, {look, 1});
        const Image &image = r.image;
        const int W = c.width, H = 145;
        SCOPED_TRACE(W);
        EXPECT_EQ(At(image, 0, H - 38), From(SkinBitmap::Pledit, 0, 72));
        for (int t = 0; t < c.fillerTiles; ++t)
            EXPECT_EQ(At(image, 125 + 25 * t, H - 38), From(SkinBitmap::Pledit, 179, 0));
        if (c.rest > 0) {
            EXPECT_EQ(At(image, 125 + 25 * c.fillerTiles, H - 38), From(SkinBitmap::Pledit, 179, 0));
        }
        if (c.visPiece) {
            EXPECT_EQ(At(image, W - 225, H - 38), From(SkinBitmap::Pledit, 205, 0));
        }
        EXPECT_EQ(At(image, W - 150, H - 38), From(SkinBitmap::Pledit, 126, 72));
        EXPECT_EQ(At(image, W - 15, 25), From(SkinBitmap::Pledit, 52, 53)); // thumb at t = 5
        EXPECT_EQ(At(image, W - 11, 3), From(SkinBitmap::Pledit, 167, 3));
        // REM open, top item highlighted: bar from (100,111), items from y 168 (lit), 111...
        EXPECT_EQ(At(image, 40, H - 84), From(SkinBitmap::Pledit, 100, 111));
        // Menu items are 18 rows apart in the window, and the lit one lies 23 columns further
        // right in the bitmap: 54 + 23 = 77.
        EXPECT_EQ(At(image, 43, H - 84), From(SkinBitmap::Pledit, 77, 168));
        EXPECT_EQ(At(image, 43, H - 66), From(SkinBitmap::Pledit, 54, 111));
        EXPECT_EQ(At(image, 43, H - 30), From(SkinBitmap::Pledit, 54, 149));
        // Nothing plays: blank cells in the clock; the list-time cells padded with blanks.
        EXPECT_EQ(At(image, W - 77, H - 15), From(SkinBitmap::Text, 150, 0));
        EXPECT_EQ(At(image, W - 143, H - 28), From(SkinBitmap::Text, 150, 0));
        ASSERT_EQ(r.masked.size(), 1u);
        EXPECT_EQ(r.masked[0].rect, (Rect{12, 20, W - 32, H - 58}));
    }
}

TEST(Compositor, PlaylistWindowshadeAndVideoFrame) {
    PlaylistLook shade;
    shade.width = 300;
    shade.windowshade = true;
    shade.active = false;
    Image image = RenderWindow(Skin(), {}, {shade, 1}).image;
    ASSERT_EQ(image.Height(), 14);
    EXPECT_EQ(At(image, 0, 0), From(SkinBitmap::Pledit, 72, 42));
    EXPECT_EQ(At(image, 25, 0), From(SkinBitmap::Pledit, 72, 57));
    EXPECT_EQ(At(image, 250, 0), From(SkinBitmap::Pledit, 99, 57));
    EXPECT_EQ(At(image, 280, 3), From(SkinBitmap::Pledit, 128, 45));

    VideoLook video;
    video.width = 300;
    video.height = 250;
    video.litButton = 2;
    video.closePressed = true;
    const RenderResult r = RenderWindow(Skin(), {}, {video, 1});
    EXPECT_EQ(At(r.image, 289, 3), From(SkinBitmap::Video, 148, 42));
    EXPECT_EQ(At(r.image, 9, 250 - 29), From(SkinBitmap::Video, 9, 51));
    // Buttons are 15 pixels apart from x 9, so index 2 stands at 39. Button 0, sampled above,
    // keeps the unlit look.
    EXPECT_EQ(At(r.image, 39, 250 - 29), From(SkinBitmap::Video, 188, 42));
    EXPECT_EQ(At(r.image, 300 - 125, 250 - 38), From(SkinBitmap::Video, 0, 81));
    EXPECT_EQ(At(r.image, 125, 250 - 38), From(SkinBitmap::Video, 127, 81));
    EXPECT_EQ(r.masked.size(), 2u);
}

TEST(Compositor, BitmapsOfTheWrongSizeAreNeverReadPastTheirEdge) {
    testing::MemorySkinSource source;
    // Every bitmap becomes 3 by 2 pixels, smaller than even one 9 by 13 digit cell, so copies from
    // the usual positions lie partly or wholly outside their source.
    for (const SkinBitmapRow &row : kSkinBitmapTable)
        source.skinFiles[std::string(row.file)] = EncodeBmp24(Image(3, 2, 0x010203));
    const SkinBitmapSet tiny = SkinBitmapSet::Load(source, false);
    MainLook main;
    main.time = TimeLook{100, 0, true, false};
    main.position = 100;
    main.kbps = 128;
    main.title = u"TITLE";
    EqLook eq;
    PlaylistLook pl;
    pl.openGroup = 4;
    FrameLook frame;
    frame.title = u"A FRAME";
    VideoLook video;
    // Under the sanitizers a read past an edge fails the test; what lies outside the small
    // bitmaps stays as the target was.
    const Image m = RenderWindow(tiny, {}, {main, 2}).image;
    EXPECT_EQ(m.Raw(0, 0), 0x010203u);
    EXPECT_EQ(m.Raw(200, 200), 0u);
    // For the other four windows it is enough that a picture comes back, since the reads made on
    // the way are what is being tested.
    for (const WindowLook &look : {WindowLook(eq), WindowLook(pl), WindowLook(frame), WindowLook(video)})
        EXPECT_FALSE(RenderWindow(tiny, {}, {look, 1}).image.Empty());
}

} // namespace
} // namespace velmor
