// The two markups' escapes side by side, at the characters where they part: what XML must
// write as references, what HTML keeps or shows as U+FFFD, and surrogates in every order.
#include "playlist/MarkupEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

TEST(MarkupEscape, XmlAndHtmlSets) {
    struct Case {
        std::u16string text;
        std::u16string xml;
        std::u16string html;
    };
    const Case kCases[] = {
        {u"", u"", u""},
        {u"a&b<c>d\"e", u"a&amp;b&lt;c&gt;d&quot;e", u"a&amp;b&lt;c&gt;d&quot;e"},
        {u"'", u"&apos;", u"&#39;"},
        {u"\t\n\r", u"&#9;&#10;&#13;", u"\t\n\r"},
        {std::u16string{0x00, 0x08, 0x0B, 0x0C, 0x0E, 0x1F},
         u"&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;",
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {u" ~", u" ~", u" ~"},
        {u"\u007F\u0085\u009F", u"\u007F\u0085\u009F", u"\uFFFD\uFFFD\uFFFD"},
        {u"\u00A0Ж\uFFFD", u"\u00A0Ж\uFFFD", u"\u00A0Ж\uFFFD"},
        {std::u16string{0xFFFE, 0xFFFF}, u"&#xFFFD;&#xFFFD;", std::u16string{0xFFFE, 0xFFFF}},
        {u"\U0001F3B5", u"\U0001F3B5", u"\U0001F3B5"},
        // A lone half, at either end and in the middle, and a pair in the wrong order.
        {std::u16string{0xD83C}, u"&#xFFFD;", u"\uFFFD"},
        {std::u16string{u'x', 0xDFB5, u'y'}, u"x&#xFFFD;y", u"x\uFFFDy"},
        {std::u16string{0xDFB5, 0xD83C}, u"&#xFFFD;&#xFFFD;", u"\uFFFD\uFFFD"},
        {std::u16string{0xD83C, 0xD83C, 0xDFB5}, u"&#xFFFD;\U0001F3B5", u"\uFFFD\U0001F3B5"},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case &c = kCases[i];
        EXPECT_EQ(EscapeMarkup(c.text, kXmlEscapes), c.xml);
        EXPECT_EQ(EscapeMarkup(c.text, kHtmlEscapes), c.html);
    }
}

TEST(MarkupEscape, EntityWinsOverARangeThatHoldsItsCharacter) {
    constexpr MarkupEntity kEntities[] = {{u'\n', u"<br>"}};
    constexpr MarkupRange kReplaced[] = {{0x00, 0x1F}};
    const MarkupEscapes escapes{kEntities, kReplaced, u"?"};
    EXPECT_EQ(EscapeMarkup(u"a\nb\tc", escapes), u"a<br>b?c");
}

} // namespace
} // namespace velmor
