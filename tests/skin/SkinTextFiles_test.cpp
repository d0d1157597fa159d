// region.txt, pledit.txt and viscolor.txt: the number lists, the consistency rules of the
// regions, the colour conversions and the line-by-line colour reading with its stops.
#include "skin/SkinTextFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

std::optional<std::span<const std::uint8_t>> File(const std::string &text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(text.data()),
                                         text.size());
}

TEST(SkinTextFiles, ParseNumberList) {
    struct Case {
        std::string_view value;
        std::vector<std::int32_t> numbers;
    };
    const Case kCases[] = {
        {"1,2", {1, 2}},
        {"1 2", {1, 2}},
        {"1\t2", {1, 2}},
        {" ,, 1 ,\t, 2 , ", {1, 2}},
        {"1;2", {1}},
        {"-5, -0, 7", {-5, 0, 7}},
        {"3 - 5", {3}},
        {"3 -", {3}},
        {"-", {}},
        {"x1", {}},
        {"", {}},
        {"12a 4", {12}},
        {"0,0 275,0 275,116 0,116", {0, 0, 275, 0, 275, 116, 0, 116}},
        // Saturated, never wrapped.
        {"99999999999 -99999999999", {2147483647, -2147483647 - 1}},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(ParseNumberList(c.value), c.numbers) << c.value;
}

TEST(SkinTextFiles, RegionsKeepOnlyConsistentSections) {
    const std::string file = "[Normal]\r\n"
                             "NumPoints=4\r\n"
                             "PointList=0,0 275,0 275,116 0,116\r\n"
                             "[WindowShade]\r\n"
                             "NumPoints=4\r\n"
                             "PointList=0,0 275,0 275,14 0\r\n" // seven coordinates
                             "[equalizer]\r\n"                  // sections ignore case
                             "NumPoints = 3, 3\r\n"
                             "PointList = 0,0, 10,0, 0,10; 5,5 9,9 5,9\r\n" // ';' ends the list
                             "[EqualizerWS]\r\n"
                             "NumPoints=3,3\r\n"
                             "PointList=0,0 10,0 0,10 20,0 30,0 20,10\r\n";
    const auto regions = ReadRegions(File(file));
    EXPECT_EQ(regions[0].pointCounts, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(regions[0].coordinates, (std::vector<std::int32_t>{0, 0, 275, 0, 275, 116, 0, 116}));
    EXPECT_EQ(regions[1].PolygonCount(), 0);
    EXPECT_TRUE(regions[1].coordinates.empty());
    EXPECT_EQ(regions[2].PolygonCount(), 0);
    EXPECT_EQ(regions[3].pointCounts, (std::vector<std::int32_t>{3, 3}));
    EXPECT_EQ(regions[3].coordinates.size(), 12u);
}

TEST(SkinTextFiles, RegionPointCountsAreChecked) {
    struct Case {
        const char *numPoints;
        const char *pointList;
        bool kept;
    };
    const Case kCases[] = {
        {"3", "0,0 1,0 0,1", true},
        {"2", "0,0 1,0", false},       // a polygon needs three points
        {"5,-2", "0,0 1,0 0,1", false}, // a negative count cannot balance a longer one
        {"0", "", false},
        {"3", "", false},
        // Counts whose sum overflows 32 bits must not pass the balance check by wrapping.
        {"2147483647,2147483647,2", "0,0 1,0 0,1", false},
        {"4294967299", "0,0 1,0 0,1", false}, // saturates, so it is not 3
    };
    for (const Case &c : kCases) {
        const std::string file =
            std::string("[Normal]\nNumPoints=") + c.numPoints + "\nPointList=" + c.pointList + "\n";
        EXPECT_EQ(ReadRegions(File(file))[0].PolygonCount() != 0, c.kept) << c.numPoints;
    }
}

TEST(SkinTextFiles, RegionsWithoutAFileOrWithoutLineEnds) {
    for (const auto &regions : {ReadRegions(std::nullopt), ReadRegions(File("")),
                                ReadRegions(File(std::string(200000, '[')))}) {
        for (const SkinRegion &r : regions)
            EXPECT_EQ(r.PolygonCount(), 0);
    }
    // One line, no line break: still the section.
    EXPECT_EQ(ReadRegions(File("[Normal]"))[0].PolygonCount(), 0);
}

TEST(SkinTextFiles, PlaylistColours) {
    const std::string file = "[Text]\r\n"
                             "Normal=#00FF00\r\n"
                             "Current=FFFFFF\r\n"
                             "NormalBG=#102030\r\n"
                             "SelectedBG=\r\n"      // empty: the default stays
                             "mbFG=#0xABCDEF\r\n"   // C's %x takes the 0x
                             "mbBG=#12zz\r\n"       // stops at the first non-hex digit
                             "Font=Tahoma\r\n";
    const PlaylistColours c = ReadPlaylistColours(File(file));
    EXPECT_EQ(c.normal, MakeColourRef(0, 255, 0));
    EXPECT_EQ(c.current, MakeColourRef(255, 255, 255));
    EXPECT_EQ(c.normalBg, MakeColourRef(0x10, 0x20, 0x30));
    EXPECT_EQ(c.selectedBg, PlaylistColours{}.selectedBg);
    EXPECT_EQ(c.mbFg, MakeColourRef(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(c.mbBg, MakeColourRef(0, 0, 0x12));
    EXPECT_EQ(c.font, u"Tahoma");

    // With or without '#' the same colour; a missing file or section gives the defaults.
    EXPECT_EQ(ReadPlaylistColours(File("[Text]\nNormal=#A0B0C0\n")).normal,
              ReadPlaylistColours(File("[Text]\nNormal=A0B0C0\n")).normal);
    EXPECT_EQ(ReadPlaylistColours(std::nullopt), PlaylistColours{});
    EXPECT_EQ(ReadPlaylistColours(File("[Other]\nNormal=#123456\n")), PlaylistColours{});
    // The face name is cut at 127 characters.
    EXPECT_EQ(ReadPlaylistColours(File("[Text]\nFont=" + std::string(300, 'F'))).font.size(), 127u);
}

TEST(SkinTextFiles, VisColours) {
    const Rgb d0 = kDefaultVisColours[0], d1 = kDefaultVisColours[1], d2 = kDefaultVisColours[2];
    struct Case {
        const char *name;
        std::string file;
        std::array<Rgb, 3> first; // colours 0-2 after reading
    };
    const Case kCases[] = {
        {"a comment after the numbers", "1,2,3 // first\n4 5 6\n7,8,9,\n", {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}},
        {"CR LF line ends", "1,2,3\r\n4,5,6\r\n", {{{1, 2, 3}, {4, 5, 6}, d2}}},
        {"two numbers stop the reading", "10,20\n4,5,6\n", {{{10, 20, d0.b}, d1, d2}}},
        {"modulo 256", "256,257,1000\n", {{{0, 1, 232}, d1, d2}}},
        {"a last line without a break is not used", "1,2,3\n4,5,6", {{{1, 2, 3}, d1, d2}}},
        {"Ctrl+Z ends a text file", "1,2,3\n\x1A" "4,5,6\n", {{{1, 2, 3}, d1, d2}}},
        {"a leading letter stops", "x1,2,3\n", {{d0, d1, d2}}},
        {"empty", "", {{d0, d1, d2}}},
        // A line longer than 89 characters is read in pieces: its tail is the next line.
        {"long line", "1,2,3" + std::string(84, ' ') + "4,5,6\n7,8,9\n", {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const VisColours v = ReadVisColours(File(c.file));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(v[i], c.first[i]) << i;
        for (std::size_t i = 3; i < kVisColourCount; ++i)
            EXPECT_EQ(v[i], kDefaultVisColours[i]) << i;
    }
}

TEST(SkinTextFiles, VisColoursStopAfterTwentyFourLines) {
    std::string file;
    for (int i = 0; i < 30; ++i)
        file += std::to_string(i) + "," + std::to_string(i) + "," + std::to_string(i) + "\n";
    const VisColours v = ReadVisColours(File(file));
    for (std::size_t i = 0; i < kVisColourCount; ++i) {
        const auto n = static_cast<std::uint8_t>(i);
        EXPECT_EQ(v[i], (Rgb{n, n, n}));
    }
    EXPECT_EQ(ReadVisColours(std::nullopt), kDefaultVisColours);
}

} // namespace
} // namespace velmor
