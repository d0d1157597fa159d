// The built-in visualization against hand-made inputs whose pixels the drawing rules fix:
// the grid, the analyser styles and bands, falloff and peaks, the oscilloscope styles, the
// four area sizes, and the first frame of the idle animation that stands in for missing
// analyser frames.
#include "ui/VisDrawer.h"

#include "playback/AnalyzerIdleAnimation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace velmor::ui {
namespace {

// Colour indices as characters: 0-9, then a (10) to n (23); '?' for anything else.
char Ch(std::uint8_t c) {
    // Colour 17, the bottom of a normal analyser bar, becomes 'h' and the peak colour 23 becomes
    // 'n'. A value beyond 23, such as a leftover 0xee fill, becomes '?', which no expected string
    // contains, so a stray pixel shows up as a mismatch.
    if (c < 10)
        return static_cast<char>('0' + c);
    if (c < 24)
        return static_cast<char>('a' + c - 10);
    return '?';
}

// One column of an area, from its bottom row up.
std::string Column(const VisSurface &s, VisArea area, int x) {
    // The surface is larger than most areas, so At needs the height of the area to find its bottom
    // row. Strings built here therefore start with the bottom pixel whatever the size.
    const PixelSize size = VisAreaSize(area);
    std::string out;
    for (int row = 0; row < size.height; ++row)
        out += Ch(s.At(x, row, size.height));
    return out;
}

// One row of an area, left to right.
std::string Row(const VisSurface &s, VisArea area, int row) {
    const PixelSize size = VisAreaSize(area);
    std::string out;
    for (int x = 0; x < size.width; ++x)
        out += Ch(s.At(x, row, size.height));
    return out;
}

// The cast wraps negative numbers modulo 256, so -8 is stored as 248. The oscilloscope cases rely
// on the drawer reading such a byte back as a signed sample.
std::vector<std::uint8_t> Data(std::initializer_list<int> values) {
    std::vector<std::uint8_t> d;
    for (int v : values)
        d.push_back(static_cast<std::uint8_t>(v));
    return d;
}

// The values are positional: mode (1 analyser, 2 oscilloscope), style flags, bar falloff index,
// peaks on, peak falloff index. Tests that vary the falloff spell out the whole list instead of
// using these helpers.
VisStyle Analyser(int fire) { return {1, fire, 2, true, 1}; }
VisStyle Scope(int fire) { return {2, fire, 2, true, 1}; }
// Flag for one bar per column; without it the analyser draws thick bands. It is combined with the
// low bits that choose the bar colouring, 1 for fire and 2 for line.
constexpr int kThin = 32;

TEST(VisDrawer, ClearingDrawsTheGridAndResetsTheBars) {
    VisSurface s;
    VisDrawer vis;
    vis.DrawVisualization(Data({15}), true, VisArea::Normal, Analyser(kThin), s);
    // Bar levels are in sixteenths of a row, so 15 gives 15 x 16 = 240. This has to hold first, or
    // the zero expected after the clear would prove nothing.
    ASSERT_EQ(vis.BarLevel(0), 240);
    // Empty data is the clearing request: it repaints the bare grid and drops the bar to 0 at
    // once, where a frame of zeros would lower it only by the falloff step.
    vis.DrawVisualization({}, true, VisArea::Normal, Analyser(kThin), s);
    EXPECT_EQ(vis.BarLevel(0), 0);
    std::string dots;
    for (int x = 0; x < 76; ++x)
        dots += x % 2 == 0 ? '1' : '0';
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(Row(s, VisArea::Normal, row), row % 2 == 0 ? dots : std::string(76, '0')) << row;
}

TEST(VisDrawer, AnalyserBarsAndPeaksInEachStyle) {
    struct Case {
        const char *what;
        int fire;
        std::vector<std::uint8_t> data;
        std::vector<std::string> columns; // 0, 1, 2, 3 from the bottom up
    };
    // A normal bar takes its colour from the row, 17 - row, so 5 gives h g f e d with the peak dot
    // on row 5. Fire counts from the tip instead, which keeps colour 3 on top: height 3 gives 5,
    // 4, 3. Line paints the whole bar in 17 - height, so height 3 is all 14 ('e'). The value 20 is
    // limited to 15 rows, which leaves row 15 for the dot.
    const Case kCases[] = {
        {"normal, thin", kThin, Data({5, 15, 20, 0}),
         {"hgfedn1010101010", "hgfedcba9876543n", "hgfedcba9876543n", "n000000000000000"}},
        {"fire", kThin | 1, Data({3, 1, 0, 0}),
         {"543n101010101010", "3n00000000000000", "n010101010101010", "n000000000000000"}},
        {"line", kThin | 2, Data({3, 1, 0, 0}),
         {"eeen101010101010", "gn00000000000000", "n010101010101010", "n000000000000000"}},
        // Thick bands: the mean of four bytes, and every fourth column a gap.
        {"normal, thick", 0, Data({4, 8, 12, 16}),
         {"hgfedcba98n01010", "hgfedcba98n00000", "hgfedcba98n01010", "0000000000000000"}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh drawer for each case, since levels and peaks carry over between calls and an
        // earlier, taller bar would still be falling.
        VisSurface s;
        VisDrawer vis;
        vis.DrawVisualization(c.data, true, VisArea::Normal, Analyser(c.fire), s);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Column(s, VisArea::Normal, x), c.columns[static_cast<std::size_t>(x)]) << x;
        // The grid leaves odd columns blank, so anything but background here would come from a
        // bar. The bars end at column 74.
        EXPECT_EQ(Column(s, VisArea::Normal, 75), std::string(16, '0')) << "no 76th column";
    }
}

TEST(VisDrawer, SilenceShowsPeakDotsExceptAtDoubleSize) {
    const std::vector<std::uint8_t> silence(75, 0);
    struct Case {
        VisArea area;
        int fire;
        std::string bottom; // the bottom row of the first 8 columns
    };
    // With zero input the peaks rest on row 0, so a dot appears under each bar, and thick bands
    // still leave their fourth column empty.
    const Case kCases[] = {
        {VisArea::Normal, kThin, "nnnnnnnn"},
        {VisArea::Normal, 0, "nnn0nnn0"},
        {VisArea::Shade, kThin, "nnnnnnnn"},
        {VisArea::Shade, 0, "nnn0nnn0"},
        {VisArea::ShadeDouble, kThin, "nnnnnnnn"},
        {VisArea::Double, kThin, "11001100"}, // the grid of the bottom rows, no dots
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.area));
        VisSurface s;
        VisDrawer vis;
        vis.DrawVisualization(silence, true, c.area, Analyser(c.fire), s);
        const std::string row = Row(s, c.area, 0);
        EXPECT_EQ(row.substr(0, 8), c.bottom);
        // Searches the full row, not just the eight columns above: a dot must be found at the
        // other three sizes and must be absent at double size.
        EXPECT_EQ(row.find('n') == std::string::npos, c.area == VisArea::Double);
    }
}

TEST(VisDrawer, PeakDotsOnlyWithPeaksOn) {
    for (const VisArea area : {VisArea::Normal, VisArea::Double, VisArea::Shade,
                               VisArea::ShadeDouble}) {
        VisSurface s;
        VisDrawer vis;
        VisStyle style = Analyser(kThin);
        style.peaks = false;
        // The values come in pairs because the 38-wide area builds a column from two bytes. Each
        // size thus gets full, medium and empty bars.
        vis.DrawVisualization(Data({15, 15, 7, 7, 0, 0}), true, area, style, s);
        for (std::uint8_t p : s.pixels)
            ASSERT_NE(p, kVisPeak) << static_cast<int>(area);
        EXPECT_EQ(vis.PeakLevel(0), 3837) << "the peaks are kept all the same";
    }
    VisSurface s;
    VisDrawer vis;
    VisStyle style = Analyser(kThin);
    style.peaks = false;
    vis.DrawVisualization(Data({5}), true, VisArea::Normal, style, s);
    // Row 5, where the dot would sit, shows the grid instead; it is blank there because the grid
    // has dots on even rows only.
    EXPECT_EQ(Column(s, VisArea::Normal, 0), "hgfed01010101010");
}

TEST(VisDrawer, BarsFallByTheFallSpeedAndPeaksFallEverFaster) {
    VisDrawer vis;
    VisSurface s;
    vis.DrawVisualization(Data({15}), true, VisArea::Normal, Analyser(kThin), s);
    // The call that raises a bar does not lower it as well. The peak, kept in 256ths of a row, has
    // already lost its first step: 15 x 256 = 3840, less 3, is 3837.
    EXPECT_EQ(vis.BarLevel(0), 240);
    EXPECT_EQ(Column(s, VisArea::Normal, 0).back(), 'n') << "the peak dot drawn at row 15";
    EXPECT_EQ(vis.PeakLevel(0), 3837);
    // "safalloff" 2: 12/16 of a row per call, also on calls that do not draw.
    const std::vector<int> peaks = {3834, 3831, 3828, 3824, 3820, 3815,
                                    3810, 3804, 3797, 3790, 3782, 3773};
    // The bar drops by a constant 12, while the peak drops by 3, 3, 3, 4, 4, 5 and so on up to 9.
    // A speed that starts at 3, grows by 1.1 per call and is truncated when subtracted reproduces
    // the list. Drawing on even steps only shows that the draw flag does not affect the falloff.
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        vis.DrawVisualization(Data({0}), k % 2 == 0, VisArea::Normal, Analyser(kThin), s);
        EXPECT_EQ(vis.BarLevel(0), 240 - 12 * static_cast<int>(k + 1));
        EXPECT_EQ(vis.PeakLevel(0), peaks[k]);
    }
    // "sa_peak_falloff" picks the acceleration: 1.05 and 1.6 at the ends of its table.
    struct Acceleration {
        int index;
        std::vector<int> peaks;
    };
    // With 1.6 the speeds are 3, 4.8, 7.68, 12.288, so the truncated drops are 3, 4, 7, 12. With
    // 1.05 the speed is still below 4 after six calls, hence the even steps of 3. Index 7 must
    // match index 4, the last entry.
    const Acceleration kAccelerations[] = {
        {0, {3837, 3834, 3831, 3828, 3825, 3822}},
        {4, {3837, 3833, 3826, 3814, 3795, 3764}},
        {7, {3837, 3833, 3826, 3814, 3795, 3764}},
    };
    for (const Acceleration &a : kAccelerations) {
        VisDrawer v;
        std::vector<int> seen;
        for (int k = 0; k < 6; ++k) {
            v.DrawVisualization(Data({k == 0 ? 15 : 0}), false, VisArea::Normal,
                                {1, kThin, 2, true, a.index}, s);
            seen.push_back(v.PeakLevel(0));
        }
        EXPECT_EQ(seen, a.peaks) << a.index;
    }
    // The other speeds, and out-of-range indices limited to the table.
    struct Case {
        int falloff, fall;
    };
    // Falls are in sixteenths of a row per call: 16 is one whole row, 32 is two. Index 9 behaves
    // as 4 and index -3 as 0.
    constexpr Case kCases[] = {{0, 3}, {1, 6}, {3, 16}, {4, 32}, {9, 32}, {-3, 3}};
    for (const Case &c : kCases) {
        VisDrawer v;
        // The first call raises the bar to 240 and the second, with zero input, takes off exactly
        // one step.
        v.DrawVisualization(Data({15}), false, VisArea::Normal, {1, kThin, c.falloff, true, 1}, s);
        v.DrawVisualization(Data({0}), false, VisArea::Normal, {1, kThin, c.falloff, true, 1}, s);
        EXPECT_EQ(v.BarLevel(0), 240 - c.fall) << c.falloff;
    }
}

TEST(VisDrawer, OscilloscopeStyles) {
    // Samples -8, 7, 0, 100, -100: rows 0, 15, 8, 15 (limited), 0.
    const auto data = Data({-8, 7, 0, 100, -100});
    struct Case {
        const char *what;
        int fire;
        std::vector<std::string> columns;
    };
    // The row is the sample plus 8, limited to 0 to 15, and its colour covers whatever the column
    // draws. Lines join a column to the previous one: falling from row 15 to 8 fills rows 8 to 14,
    // rising from 8 to 15 fills 8 to 15. Solid fills towards the middle, from row 8 up for samples
    // of zero or more, and from the sample's row up to row 7 for negative ones.
    const Case kCases[] = {
        {"dots", 0,
         {"m010101010101010", "000000000000000l", "10101010i0101010", "000000000000000l",
          "m010101010101010"}},
        {"lines", 4,
         {"m010101010101010", "llllllllllllllll", "10101010iiiiiii0", "00000000llllllll",
          "mmmmmmmmmmmmmmm0"}},
        {"solid", 8,
         {"mmmmmmmm10101010", "00000000llllllll", "10101010i0101010", "00000000llllllll",
          "mmmmmmmm10101010"}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        VisSurface s;
        VisDrawer vis;
        vis.DrawVisualization(data, true, VisArea::Normal, Scope(c.fire), s);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Column(s, VisArea::Normal, x), c.columns[static_cast<std::size_t>(x)]) << x;
        // The data holds five samples, so column 6 lies past its end and is drawn as a zero sample
        // on the middle row.
        EXPECT_EQ(Column(s, VisArea::Normal, 6), "10101010i0101010") << "zero samples";
        EXPECT_EQ(vis.BarLevel(0), 0) << "the oscilloscope leaves the bars alone";
    }
}

TEST(VisDrawer, DoubleSizeIsTheNormalPictureDoubled) {
    std::mt19937 random(7);
    // Both drawers live through all 40 frames, so their bars and peaks must fall in step; a
    // difference in state would show in a later frame.
    VisDrawer normal;
    VisDrawer doubled;
    VisSurface a;
    VisSurface b;
    for (int frame = 0; frame < 40; ++frame) {
        std::vector<std::uint8_t> data(75);
        // Values up to 23 go past the 15-row limit, so limiting is compared as well.
        for (std::uint8_t &v : data)
            v = static_cast<std::uint8_t>(random() % 24);
        // The first 30 frames alternate thick and thin analyser bars. The last ten cycle through
        // oscilloscope styles 0, 4 and 8: dots, lines and solid.
        const VisStyle style = frame < 30 ? Analyser(frame % 2 ? kThin : 0) : Scope(4 * (frame % 3));
        normal.DrawVisualization(data, true, VisArea::Normal, style, a);
        doubled.DrawVisualization(data, true, VisArea::Double, style, b);
        for (int row = 0; row < 16; ++row) {
            for (int x = 0; x < 76; ++x) {
                std::uint8_t want = a.At(x, row, 16);
                if (row == 0 && want == kVisPeak) // no dots on the bottom row at double size
                    want = x % 2 == 0 ? kVisGrid : kVisBackground;
                // The four steps of d visit the 2 x 2 block for one normal pixel: d % 2 picks the
                // column and d / 2 the row.
                for (int d = 0; d < 4; ++d)
                    ASSERT_EQ(b.At(2 * x + d % 2, 2 * row + d / 2, 32), want)
                        << "frame " << frame << " x " << x << " row " << row;
            }
        }
    }
    // The grid: dots in the third and fourth of every four rows from the top.
    VisSurface s;
    normal.DrawVisualization({}, true, VisArea::Double, Analyser(0), s);
    for (int top = 0; top < 32; ++top) {
        // At counts from the bottom, so the row is flipped to follow the pattern from the top. Top
        // rows 30 and 31 are dotted, which makes the two bottom rows dotted too.
        const int row = 31 - top;
        const bool dotted = top % 4 >= 2;
        EXPECT_EQ(Row(s, VisArea::Double, row).substr(0, 6), dotted ? "110011" : "000000") << top;
    }
}

TEST(VisDrawer, WindowshadeSizes) {
    struct Case {
        const char *what;
        VisArea area;
        VisStyle style;
        std::vector<std::uint8_t> data;
        std::vector<std::string> columns;
    };
    // A bar of 15 fills all five rows at 38x5 and the peak dot replaces its top pixel, leaving 17,
    // 14, 11, 8. The pair 6, 0 averages 3, and 3 x 5 / 15 is one row. At 76x10 the colour steps
    // truncate: row 3 gives 17 - 4 = 13, or 'd'.
    const Case kCases[] = {
        // 38x5: columns from byte pairs, heights x 5 / 15, colours 17 - 3 row.
        {"shade analyser", VisArea::Shade, Analyser(kThin), Data({15, 15, 6, 0}),
         {"heb8n", "hn000", "n0000"}},
        {"shade fire", VisArea::Shade, Analyser(kThin | 1), Data({15, 15}), {"heb8n"}},
        // Thick: the mean of bytes 2(i - i mod 4) .. +3; column 3 is the gap.
        {"shade thick", VisArea::Shade, Analyser(0), Data({15, 15, 15, 15}),
         {"heb8n", "heb8n", "heb8n", "00000"}},
        {"shade scope dots", VisArea::Shade, Scope(0), Data({-16, 0, 15, 0, 0}),
         {"i0000", "0000i", "00i00"}},
        {"shade scope solid", VisArea::Shade, Scope(8), Data({-16, 0, 15, 0, 0}),
         {"iii00", "00iii", "00i00"}},
        // 76x10: heights x 10 / 15, colours 17 - row x 15 / 10.
        {"shade double analyser", VisArea::ShadeDouble, Analyser(kThin), Data({15, 0}),
         {"hgedba875n", "n000000000"}},
        {"shade double scope", VisArea::ShadeDouble, Scope(8), Data({15, 0, -16}),
         {"0000iiiiii", "0000ii0000", "iiiii00000"}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        VisSurface s;
        VisDrawer vis;
        vis.DrawVisualization(c.data, true, c.area, c.style, s);
        for (std::size_t x = 0; x < c.columns.size(); ++x)
            EXPECT_EQ(Column(s, c.area, static_cast<int>(x)), c.columns[x]) << x;
    }
    // The 38-wide analyser keeps its levels in the arrays of every other column.
    VisSurface s;
    VisDrawer vis;
    vis.DrawVisualization(Data({15, 15, 6, 0}), true, VisArea::Shade, Analyser(kThin), s);
    EXPECT_EQ(vis.BarLevel(0), 240);
    EXPECT_EQ(vis.BarLevel(1), 0);
    // The second column stores its level at index 2: the mean of 6 and 0 is 3, times 16 is 48.
    EXPECT_EQ(vis.BarLevel(2), 48);
    EXPECT_EQ(Column(s, VisArea::Shade, 37), "00000") << "the 38th column stays clear";
}

TEST(VisDrawer, DrawsOnlyItsAreaAndOnlyWithTheDrawFlag) {
    VisSurface s;
    // 0xee lies outside the colour indices 0 to 23, so a pixel that still holds it has not been
    // drawn.
    s.pixels.fill(0xee);
    VisDrawer vis;
    vis.DrawVisualization(Data({15}), false, VisArea::Normal, Analyser(kThin), s);
    for (std::uint8_t p : s.pixels)
        ASSERT_EQ(p, 0xee) << "no draw flag, no pixels";
    EXPECT_EQ(vis.BarLevel(0), 240) << "but the falloff advances";

    for (const VisArea area : {VisArea::Normal, VisArea::Double, VisArea::Shade,
                               VisArea::ShadeDouble}) {
        SCOPED_TRACE(static_cast<int>(area));
        s.pixels.fill(0xee);
        vis.DrawVisualization(Data({15, 15, 15}), true, area, Analyser(kThin), s);
        const PixelSize size = VisAreaSize(area);
        // The area sits at the picture's top-left: memory rows 32 - height to 31.
        for (int row = 0; row < kVisSurfaceHeight; ++row) {
            for (int x = 0; x < kVisSurfaceWidth; ++x) {
                const bool inside = x < size.width && row >= kVisSurfaceHeight - size.height;
                const std::uint8_t p = s.pixels[static_cast<std::size_t>(row * kVisSurfaceWidth + x)];
                // Checks both directions: each pixel inside the area must be written, background
                // included, and none outside may change. Memory rows run bottom-up here, so an
                // area 16 high occupies rows 16 to 31.
                ASSERT_EQ(p != 0xee, inside) << "x " << x << " memory row " << row;
            }
        }
    }
}


TEST(VisDrawer, TheFirstIdleFrameDrawn) {
    // The analyser's idle frames come from playback; drawn, the first is one full bar over a
    // floor of peak dots.
    std::array<std::uint8_t, kAnalyzerFrameBytes> first{};
    // A new animation object is needed, as its first Next call yields the opening frame. Next
    // writes through a bare pointer, so the buffer is sized for a whole frame.
    AnalyzerIdleAnimation().Next(first.data());
    VisSurface s;
    VisDrawer vis;
    // Only the first 75 bytes go to the drawer, one for each thin bar.
    vis.DrawVisualization(std::span(first).first(75), true, VisArea::Normal, Analyser(kThin), s);
    EXPECT_EQ(Column(s, VisArea::Normal, 0), "hgfedcba9876543n");
    EXPECT_EQ(Column(s, VisArea::Normal, 1), "n000000000000000");
}

} // namespace
} // namespace velmor::ui
