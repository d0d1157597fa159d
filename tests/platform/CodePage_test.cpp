// The ANSI code page conversions; the same cases run natively (Windows-1251 table) and under
// Wine (CP_ACP pinned to 1251 by the rig), so both configurations agree.
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmor {
namespace {

struct MapCase {
    unsigned char byte;
    char16_t wide;
};

constexpr MapCase kMapCases[] = {
    {0x41, u'A'},      {0xC0, u'\u0410'}, {0xFF, u'\u044F'}, {0xA8, u'\u0401'}, {0xB8, u'\u0451'},
    {0x88, u'\u20AC'}, {0xB9, u'\u2116'}, {0x80, u'\u0402'}, {0xA0, u'\u00A0'}, {0x96, u'\u2013'},
};

TEST(CodePage, MapsWindows1251BothWays) {
    for (const MapCase &c : kMapCases) {
        const std::string ansi(1, static_cast<char>(c.byte));
        EXPECT_EQ(AnsiToWide(ansi), std::u16string(1, c.wide)) << int(c.byte);
        EXPECT_EQ(WideToAnsi(std::u16string(1, c.wide)), ansi) << int(c.byte);
    }
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string wide = AnsiToWide(all);
    EXPECT_EQ(wide.size(), all.size());
    EXPECT_EQ(WideToAnsi(wide), all);
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
    // No best-fit look-alikes: 'e' with an accent is not 'e'.
    EXPECT_EQ(WideToAnsi(u"a\u00E9\u65E5b"), "a??b");
    EXPECT_EQ(WideToAnsi(u"\U0001F600"), "??"); // one per UTF-16 unit, as the system does
    EXPECT_EQ(WideToAnsi(u""), "");
    EXPECT_EQ(AnsiToWide(""), u"");
}

// The table the long-list writer converts through gives, for every unit, what the conversion
// gives for that unit alone, and says truly whether the unit comes back.
TEST(CodePage, SingleByteTableIsTheConversionUnitByUnit) {
    const SingleByteAnsiTable *table = SingleByteAnsi();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(SingleByteAnsi(), table) << "made once";
    int exact = 0;
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        const std::u16string unit(1, static_cast<char16_t>(u));
        const std::string byte = WideToAnsi(unit);
        ASSERT_EQ(byte, std::string(1, table->byte[u])) << std::hex << u;
        ASSERT_EQ(table->exact[u], AnsiToWide(byte) == unit) << std::hex << u;
        exact += table->exact[u] ? 1 : 0;
    }
    // Every byte, the placeholder 0x98 included, comes back from exactly one unit.
    EXPECT_EQ(exact, 256);
    EXPECT_EQ(table->byte[u'Ж'], '\xC6');
    EXPECT_TRUE(table->exact[u'Ж']);
    EXPECT_EQ(table->byte[u'é'], '?');
    EXPECT_FALSE(table->exact[u'é']);
}

} // namespace
} // namespace velmor
