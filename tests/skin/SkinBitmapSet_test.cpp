// The bitmap set's fall-backs (file by file, balance from volume, nums_ex over numbers), the
// equalizer skin level, bitmaps of the wrong size or depth, and the plug-in colours.
#include "skin/SkinBitmapSet.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

using testing::From;
using testing::MemorySkinSource;
using testing::OriginImage;
using testing::OriginOf;

// Built-in bitmaps whose pixels name their origin, and skin files that are plain colours.
MemorySkinSource OriginBuiltIns() {
    MemorySkinSource source;
    for (const SkinBitmapRow &row : kSkinBitmapTable) {
        // Rows with resource 0 have no built-in bitmap, so they get no entry in the source.
        if (row.resource != 0)
            source.builtIn[row.resource] = EncodeBmp24(OriginImage(row.id, row.width, row.height));
    }
    return source;
}

// The result is a mutable byte vector, so a test can patch single header fields afterwards to turn
// a good file into one the loader must refuse.
std::vector<std::uint8_t> Plain(int w, int h, std::uint32_t colour) {
    return EncodeBmp24(Image(w, h, colour));
}

TEST(SkinBitmapSet, EachFileFallsBackOnItsOwn) {
    MemorySkinSource source = OriginBuiltIns();
    source.skinFiles["main.bmp"] = Plain(275, 116, 0x123456);
    source.skinFiles["text.bmp"] = {};                             // empty file
    source.skinFiles["cbuttons.bmp"] = {'B', 'M', 1, 2, 3};       // broken
    std::vector<std::uint8_t> twoBit = Plain(4, 4, 0);
    // The file header takes 14 bytes and the depth sits at offset 14 of the info header, so byte
    // 28 is its low byte: 24 becomes 2 while the high byte stays 0.
    twoBit[28] = 2; // bits per pixel
    source.skinFiles["posbar.bmp"] = twoBit;                      // a depth nobody draws
    std::vector<std::uint8_t> jpeg = Plain(4, 4, 0);
    // The compression field starts at 14 + 16 = 30, and 4 is BI_JPEG. The depth stays 24, so only
    // the compression can make the loader refuse this file.
    jpeg[30] = 4; // compression
    source.skinFiles["playpaus.bmp"] = jpeg;
    source.skinFiles["titlebar.bmp"] = Plain(10, 5, 0x654321);    // wrong size: used as it is
    const SkinBitmapSet set = SkinBitmapSet::Load(source, false);

    EXPECT_TRUE(set.FromSkin(SkinBitmap::Main));
    EXPECT_EQ(set.Get(SkinBitmap::Main)->Raw(100, 100), 0x123456u);
    EXPECT_TRUE(set.FromSkin(SkinBitmap::Titlebar));
    EXPECT_EQ(set.Get(SkinBitmap::Titlebar)->Width(), 10);
    // Four of these have an unusable file and EqMain has none; both must end at the built-in
    // bitmap. The origin pixel also proves that it is the right built-in bitmap, read at the right
    // place.
    for (const SkinBitmap id : {SkinBitmap::Text, SkinBitmap::CButtons, SkinBitmap::Posbar,
                                SkinBitmap::PlayPaus, SkinBitmap::EqMain}) {
        EXPECT_FALSE(set.FromSkin(id)) << static_cast<int>(id);
        EXPECT_EQ(OriginOf(set.Get(id)->Raw(3, 2)), From(id, 3, 2)) << static_cast<int>(id);
    }
}

TEST(SkinBitmapSet, BalanceAndDigitFallBacks) {
    struct Case {
        const char *name;
        bool builtInSkin;
        std::vector<std::string> files;
        bool balanceIsVolume;   // the balance slider shows the volume bitmap
        bool volumeFromSkin;
        bool minusCell;
    };
    // A skin without balance.bmp shows the volume bitmap for balance even though a built-in
    // balance exists: the skin's own volume if it has one, otherwise the built-in volume. Only the
    // built-in skin keeps the built-in balance.
    const Case kCases[] = {
        {"built-in skin", true, {}, false, false, false},
        {"skin without balance", false, {"volume.bmp"}, true, true, false},
        {"skin without balance or volume", false, {}, true, false, false},
        {"skin with balance", false, {"volume.bmp", "balance.bmp"}, false, true, false},
        {"skin with nums_ex", false, {"nums_ex.bmp"}, true, false, true},
        {"skin with numbers and nums_ex", false, {"numbers.bmp", "nums_ex.bmp"}, true, false, true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        MemorySkinSource source = OriginBuiltIns();
        for (const std::string &f : c.files)
            source.skinFiles[f] = Plain(120, 433, f == "balance.bmp" ? 0xBA1 : 0x70);
        const SkinBitmapSet set = SkinBitmapSet::Load(source, c.builtInSkin);
        const Image *balance = set.Get(SkinBitmap::Balance);
        const Image *volume = set.Get(SkinBitmap::Volume);
        ASSERT_TRUE(balance && volume);
        // The pictures are compared by their pixels. The built-in ones name their own bitmap in
        // each pixel, and the skin files use 0xBA1 against 0x70, so two different sources cannot
        // look equal by chance.
        EXPECT_EQ(*balance == *volume, c.balanceIsVolume);
        EXPECT_EQ(set.FromSkin(SkinBitmap::Volume), c.volumeFromSkin);
        EXPECT_EQ(set.HasMinusCell(), c.minusCell);
        // This compares pointers: the digits must be the stored nums_ex bitmap itself exactly when
        // there is a minus cell, also when numbers.bmp is present.
        EXPECT_EQ(set.Digits() == set.Get(SkinBitmap::NumsEx), c.minusCell);
        if (c.builtInSkin) {
            EXPECT_EQ(OriginOf(balance->Raw(9, 15)), From(SkinBitmap::Balance, 9, 15));
        }
    }
}

TEST(SkinBitmapSet, EqualizerSkinLevel) {
    struct Case {
        bool builtInSkin;
        bool eqmain, eqex;
        EqSkinLevel level;
    };
    // eq_ex.bmp alone is enough for Full; eqmain.bmp alone gives MainOnly. The built-in skin is
    // Full without a single skin file.
    const Case kCases[] = {
        {true, false, false, EqSkinLevel::Full},
        {false, true, false, EqSkinLevel::MainOnly},
        {false, true, true, EqSkinLevel::Full},
        {false, false, true, EqSkinLevel::Full},
        {false, false, false, EqSkinLevel::Neither},
    };
    for (const Case &c : kCases) {
        MemorySkinSource source = OriginBuiltIns();
        if (c.eqmain)
            source.skinFiles["eqmain.bmp"] = Plain(275, 315, 1);
        if (c.eqex)
            source.skinFiles["eq_ex.bmp"] = Plain(275, 82, 2);
        EXPECT_EQ(SkinBitmapSet::Load(source, c.builtInSkin).EqLevel(), c.level)
            << c.builtInSkin << c.eqmain << c.eqex;
    }
}

TEST(SkinBitmapSet, VisColoursOnlyFromASkin) {
    MemorySkinSource source = OriginBuiltIns();
    const std::string vis = "1,2,3\n";
    source.skinFiles["viscolor.txt"] = std::vector<std::uint8_t>(vis.begin(), vis.end());
    EXPECT_EQ(SkinBitmapSet::Load(source, false).Vis()[0], (Rgb{1, 2, 3}));
    // The file is still in the source here; only the built-in flag differs, and it alone must keep
    // viscolor.txt from being used.
    EXPECT_EQ(SkinBitmapSet::Load(source, true).Vis(), kDefaultVisColours);
}

TEST(SkinBitmapSet, PluginColoursFromGenex) {
    Image genex(130, 75, 0x000000);
    genex.SetRaw(111, 0, 0x0A0B0C); // the "unused" marker
    // Colour i is read from x = 48 + 2 * i in the top row, so 22 colours span x 48 to 90. Each
    // gets the grey i + 1, which makes a colour taken from the wrong column visible.
    for (int i = 0; i < 22; ++i)
        genex.SetRaw(48 + 2 * i, 0, 0x010101u * static_cast<std::uint32_t>(i + 1));
    genex.SetRaw(48 + 2 * 4, 0, 0x0A0B0C);   // colour 4: the marker -> default
    genex.SetRaw(48 + 2 * 7, 0, 0x00C6FF);   // colour 7: (0,198,255) -> default
    genex.SetRaw(48 + 2 * 18, 0, 0x0A0B0C);  // 18 takes colour 4
    genex.SetRaw(48 + 2 * 19, 0, 0x0A0B0C);  // 19 takes colour 6
    genex.SetRaw(48 + 2 * 21, 0, 0x0A0B0C);  // 21: halves of 2 and 6
    const PluginColours c = ReadPluginColours(&genex);
    EXPECT_EQ(c[0], (Rgb{1, 1, 1}));
    EXPECT_EQ(c[4], kDefaultPluginColours[4]);
    EXPECT_EQ(c[7], kDefaultPluginColours[7]);
    // Colour 4 was itself the marker, so 18 must receive the default that replaced it. The
    // defaults therefore have to be filled in before the substitutes are taken.
    EXPECT_EQ(c[18], kDefaultPluginColours[4]);
    EXPECT_EQ(c[19], (Rgb{7, 7, 7}));
    EXPECT_EQ(c[20], (Rgb{21, 21, 21}));
    // Each half is rounded down before adding: 1 + 3 = 4, where halving the sum 3 + 7 would give
    // 5.
    EXPECT_EQ(c[21], (Rgb{1 + 3, 1 + 3, 1 + 3})); // 3/2 + 7/2
    // A genex.bmp too small to hold the colours gives the defaults and the substitutes.
    const Image tiny(40, 1);
    // At 40 pixels wide the bitmap ends before the first colour at x 48 and the marker at x 111.
    const PluginColours t = ReadPluginColours(&tiny);
    EXPECT_EQ(t[0], kDefaultPluginColours[0]);
    EXPECT_EQ(t[18], kDefaultPluginColours[4]);
    EXPECT_EQ(ReadPluginColours(nullptr)[1], kDefaultPluginColours[1]);
}

} // namespace
} // namespace velmor
