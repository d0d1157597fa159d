// UTF-8/UTF-16 conversion and case folding.
#include "base/Text.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// Checks the text helpers against literal tables: first each conversion direction, then the ASCII
// case-insensitive comparisons and the length cut. Neither conversion reports an error; ill-formed
// input turns into U+FFFD and the text around it survives, which is what the lower rows of both
// tables pin down.
TEST(Text, Utf8ToUtf16) {
    struct Case {
        std::string_view utf8;
        std::u16string_view utf16;
    };
    // The number of replacement marks matters as much as their presence. A cut-off but plausible
    // start such as E2 82 becomes one mark and the z after it is kept, ED A0 80 also becomes one,
    // while C0 AF becomes two, one per byte.
    static constexpr Case kCases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xD0\xA1\xD0\xBA", u"\u0421\u043A"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
        {"a\x80z", u"a\uFFFDz"},         // stray continuation byte
        {"a\xC3", u"a\uFFFD"},           // truncated at the end
        {"\xE2\x82z", u"\uFFFDz"},       // truncated mid-text
        {"\xC0\xAF", u"\uFFFD\uFFFD"},   // overlong form
        {"\xED\xA0\x80", u"\uFFFD"},     // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // above U+10FFFF
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
}

TEST(Text, Utf16ToUtf8) {
    struct Case {
        std::u16string_view utf16;
        std::string_view utf8;
    };
    const Case kCases[] = {
        {u"abc", "abc"},
        {u"\u0421\u20AC", "\xD0\xA1\xE2\x82\xAC"},
        {u"\U0001F3B5", "\xF0\x9F\x8E\xB5"},
        {std::u16string_view(u"\xD83Cz", 2), "\xEF\xBF\xBDz"}, // lone high surrogate
        {std::u16string_view(u"\xDF35", 1), "\xEF\xBF\xBD"},   // lone low surrogate
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
}

TEST(Text, CaseFoldingIsAsciiOnly) {
    EXPECT_TRUE(EqualsNoCase(u"/Config=", u"/CONFIG="));
    EXPECT_TRUE(EqualsNoCase(std::string_view("Velmor"), std::string_view("vELMOR")));
    EXPECT_FALSE(EqualsNoCase(u"\u0444", u"\u0424")); // Cyrillic letters are not folded
    EXPECT_FALSE(EqualsNoCase(u"ab", u"abc"));
    EXPECT_TRUE(StartsWithNoCase(u"/newfile", u"/NEW"));
    EXPECT_FALSE(StartsWithNoCase(u"/NE", u"/NEW"));
    EXPECT_TRUE(EndsWithNoCase(u"skin.VSZ", u".vsz"));
    // The text is three UTF-16 units long, and a cut at two would split the surrogate pair, so the
    // whole pair goes and one unit remains.
    EXPECT_EQ(CutUtf16(u"a\U0001F3B5", 2), u"a");
    EXPECT_EQ(CutUtf16(u"ab", 5), u"ab");
}

} // namespace
} // namespace velmor
