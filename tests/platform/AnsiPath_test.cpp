// ANSI paths for modules that take ANSI text: code page, URLs, the short-path fall-back.
#include "platform/AnsiPath.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(AnsiPath, ConvertsOrFallsBackToShortForm) {
    int lookups = 0;
    const ShortPathLookup shortPath = [&](std::u16string_view) -> std::optional<std::u16string> {
        ++lookups;
        return u"C:\\MUSIC\\SONG~1.MP3";
    };
    struct Case {
        std::u16string_view path;
        std::string_view ansi;
        int lookups;
    };
    static constexpr Case kCases[] = {
        {u"C:\\music\\a.mp3", "C:\\music\\a.mp3", 0},
        {u"C:\\\u043C\\\u0436.mp3", "C:\\\xEC\\\xE6.mp3", 0}, // representable in 1251
        {u"C:\\music\\\u65E5\u672C.mp3", "C:\\MUSIC\\SONG~1.MP3", 1},
        {u"http://h/\u65E5.mp3", "http://h/?.mp3", 0}, // URLs are never shortened
    };
    for (const Case &c : kCases) {
        lookups = 0;
        EXPECT_EQ(ToAnsiPath(c.path, shortPath), c.ansi);
        EXPECT_EQ(lookups, c.lookups);
    }
    // No short form: the lossy conversion is better than nothing.
    EXPECT_EQ(ToAnsiPath(u"C:\\\u65E5.mp3", [](std::u16string_view) { return std::nullopt; }),
              "C:\\?.mp3");
    EXPECT_EQ(ToAnsiPath(std::u16string(3000, u'a'), nullptr).size(), kAnsiPathBuffer - 1);
}

TEST(AnsiPath, AddressesAreConvertedAsTheyAre) {
    int lookups = 0;
    const ShortPathLookup shortPath = [&](std::u16string_view) {
        ++lookups;
        return std::optional<std::u16string>(u"C:\\SHORT~1");
    };
    // An address is never a file: no short form is asked for, even when it does not survive
    // the code page.
    EXPECT_EQ(ToAnsiPath(u"http://h/\u65E5", shortPath), "http://h/?");
    EXPECT_EQ(lookups, 0);
    // One letter before "://" is a drive: the file rule applies.
    EXPECT_EQ(ToAnsiPath(u"C://\u65E5", shortPath), "C:\\SHORT~1");
    EXPECT_EQ(lookups, 1);
}

} // namespace
} // namespace velmor
