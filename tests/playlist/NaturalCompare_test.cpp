// The sort orders: natural comparison of names and titles, and the path order.
#include "playlist/NaturalCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(NaturalCompare, Table) {
    struct Case {
        std::u16string_view a, b;
        int sign;
    };
    static const Case kCases[] = {
        {u"track2.mp3", u"track10.mp3", -1}, // digit runs are numbers
        {u"007", u"7", 0},                   // leading zeros do not count
        {u"a007b", u"a7c", -1},              // the walk goes on after equal runs
        {u"abc", u"ABC", 0},                 // case ignored
        {u"abc", u"abcd", -1},               // the text that ends first is less
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"1", u"a", -1}, // a digit before a non-digit
        {u"a", u"1", 1},
        {u"\u0430", u"\u0410", 0}, // Cyrillic case
        {u"\uff12", u"10", -1},    // full-width digits are digits
        // Upper-cased units compare low byte first: U+0100 (00 01) sorts before 'A' (41 00).
        {u"\u0100", u"B", -1},
        {u"Z", u"\u0141", 1}, // 'Z' is 5A 00, U+0141 is 41 01
        // Runs far longer than any integer neither overflow nor wrap around.
        {std::u16string_view(u"99999999999999999999999999999999x"), u"1x", 1},
        {u"18446744073709551617", u"18446744073709551616", 1},
        {u"0000000000000000000000000000000000000001", u"2", -1},
    };
    for (const Case &c : kCases) {
        EXPECT_EQ(Sign(NaturalCompare(c.a, c.b)), c.sign)
            << std::string(c.a.begin(), c.a.end()) << " vs " << std::string(c.b.begin(), c.b.end());
        EXPECT_EQ(Sign(NaturalCompare(c.b, c.a)), -c.sign);
    }
}

TEST(NaturalCompare, HugeDigitRunsFinish) {
    const std::u16string a(100000, u'9');
    std::u16string b = a;
    b.back() = u'8';
    EXPECT_GT(NaturalCompare(a, b), 0);
    EXPECT_EQ(NaturalCompare(a, a), 0);
}

TEST(NaturalCompare, TitlesCompareTextRunsThroughTheCollator) {
    struct Case {
        std::u16string_view a, b;
        int sign;
    };
    static const Case kCases[] = {
        {u"Song 2", u"song 10", -1},
        {u"\uff21bc", u"abc", 0}, // full-width letters fold to ASCII
        {u"b", u"a", 1},
        {u"Disc 7", u"disc 007", 0},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Sign(NaturalCompareTitles(c.a, c.b, FoldedCompare)), c.sign);
    // The collator decides whole runs: a reversing one flips the text order only.
    const TextCollator reversed = [](std::u16string_view a, std::u16string_view b) {
        return -FoldedCompare(a, b);
    };
    EXPECT_GT(NaturalCompareTitles(u"a1", u"b1", reversed), 0);
    EXPECT_LT(NaturalCompareTitles(u"x2", u"x10", reversed), 0);
}

TEST(NaturalCompare, PathOrder) {
    struct Case {
        std::u16string_view a, b;
        bool less;
    };
    static const Case kCases[] = {
        {u"b.mp3", u"C:\\a\\a.mp3", true}, // no folder part first
        {u"C:\\a\\a.mp3", u"b.mp3", false},
        {u"\\z.mp3", u"C:\\a\\a.mp3", true}, // a leading backslash alone is no folder
        {u"a.mp3", u"b.mp3", true},
        {u"C:\\d2\\z.mp3", u"C:\\d10\\a.mp3", true}, // folders first, naturally
        {u"C:\\d\\2.mp3", u"C:\\d\\10.mp3", true},   // then file names
        {u"C:\\d\\10.mp3", u"C:\\d\\2.mp3", false},
        {u"C:\\d\\x.mp3", u"C:\\d\\x.mp3", false},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(PathLess(c.a, c.b), c.less) << std::string(c.a.begin(), c.a.end());
    EXPECT_EQ(PathFileName(u"C:\\a/b\\c.mp3"), u"c.mp3");
    EXPECT_EQ(PathFileName(u"plain"), u"plain");
}

} // namespace
} // namespace velmor

namespace velmor {
namespace {

// The sort keys order texts exactly as the comparisons do, over random texts built from the
// characters that matter (digits, zeros, letters of both cases, separators, Cyrillic, and the
// units whose keys reach 0xFEFF and above), with now and then a digit run too long for the
// short run header.
TEST(NaturalCompare, SortKeysAgreeWithTheComparisons) {
    static const char16_t kAlphabet[] = u"0017aAbZ\\\\/.\u0430\u0410\u0100\uff11 \u00ff\u01ff\u20ac"
                                        u"\uffe0\ufffe\ufeff\uff00";
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    const auto text = [&] {
        std::u16string s;
        const uint32_t n = next() % 9;
        for (uint32_t k = 0; k < n; ++k) {
            if (next() % 64 == 0)
                s.append(250 + next() % 10, next() % 2 ? u'9' : u'1');
            else
                s.push_back(kAlphabet[next() % (std::size(kAlphabet) - 1)]);
        }
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::u16string a = text();
        const std::u16string b = text();
        std::string ka, kb, ta, tb, pa, pb;
        AppendNaturalKey(ka, a);
        AppendNaturalKey(kb, b);
        AppendTitleKey(ta, a);
        AppendTitleKey(tb, b);
        AppendPathKey(pa, a);
        AppendPathKey(pb, b);
        ASSERT_EQ(Sign(ka.compare(kb)), Sign(NaturalCompare(a, b)));
        ASSERT_EQ(Sign(ta.compare(tb)), Sign(NaturalCompareTitles(a, b, FoldedCompare)));
        ASSERT_EQ(pa < pb, PathLess(a, b));
        const PathParts parts = SplitPath(a);
        ASSERT_EQ(parts.folder, PathFolderPart(a));
        ASSERT_EQ(parts.fileName, PathFileName(a));
    }
}

} // namespace
} // namespace velmor
