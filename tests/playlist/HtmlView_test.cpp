// The HTML view: its statistics lines and the escaping of titles and of its own path (the
// markup check in tests/playlist/peers parses whole pages for real).
#include "playlist/HtmlView.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

bool Has(const std::string &page, std::string_view text) {
    return page.find(text) != std::string::npos;
}

TEST(HtmlView, StatisticsAndEntryLines) {
    const HtmlEntry entries[] = {{u"R&B <live>", 100}, {u"Two", 200}, {u"Unknown", -1}};
    const HtmlStatistics s = ComputeHtmlStatistics(entries);
    // The unknown length is left out of the average, (100 + 200) / 2 = 150, but its entry counts
    // in the estimate, 150 * 3 = 450 seconds. The page shows that as 7 minutes and 30 seconds with
    // no hour part.
    EXPECT_EQ(s.average, 150);
    EXPECT_EQ(s.estimate, 450);
    const std::string page = FormatHtmlView(entries, u"C:\\Temp\\VHT1.tmp.html");
    EXPECT_TRUE(Has(page, "3</font><font color=\"#409FFF\" face=\"Arial\"> треков <!--s--> в плей-листе, "));
    EXPECT_TRUE(Has(page, "среднее время трека:  </font><font face=\"Arial\" color=\"#FFBF00\">2:30"));
    EXPECT_TRUE(Has(page, ">Примерное время  списка:   </font>"));
    EXPECT_FALSE(Has(page, " час."));
    EXPECT_TRUE(Has(page, ">7</font><font color=\"#409FFF\" face=\"Arial\"> мин.<!--s--> </font>"));
    EXPECT_TRUE(Has(page, ">30</font><font color=\"#409FFF\" face=\"Arial\"> сек.<!--s--> <BR>(</font>"));
    EXPECT_TRUE(Has(page, ">1</font><font color=\"#409FFF\" face=\"Arial\"> треков<!----> неизвестной длины)</font><BR>\r\n"));
    EXPECT_TRUE(Has(page, "1. R&amp;B &lt;live&gt; (1:40)<BR>\r\n2. Two (3:20)<BR>\r\n3. Unknown<BR>\r\n"));
    EXPECT_TRUE(Has(page, "<a href=\"file://C:\\Temp\\VHT1.tmp.html\">"));
    // Text mode: no bare line feed anywhere.
    for (std::size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1))
        ASSERT_EQ(page[at - 1], '\r');
    // One hour, no unknown lengths: "В" and no bracket line.
    const HtmlEntry hour[] = {{u"Long", 3661}};
    // The 3661 seconds are one hour, one minute and one second. The path needs two kinds of
    // escaping inside a link: the ampersand becomes an HTML entity, while # and % become %23 and
    // %25, since a browser would read them as the start of a fragment or of an escape.
    const std::string one = FormatHtmlView(hour, u"C:\\a&b#1%.html");
    EXPECT_TRUE(Has(one, ">Время  списка:"));
    EXPECT_TRUE(Has(one, ">1</font><font color=\"#409FFF\" face=\"Arial\"> час.<!----> </font>"));
    EXPECT_TRUE(Has(one, "> сек.<!----> </font><BR>"));
    EXPECT_FALSE(Has(one, "неизвестной"));
    EXPECT_TRUE(Has(one, "href=\"file://C:\\a&amp;b%231%25.html\""));
    // No known length at all.
    const HtmlEntry none[] = {{u"?", -1}};
    EXPECT_TRUE(Has(FormatHtmlView(none, u"x"), "неизвестен</font><BR>"));
    // An empty list has nothing to average either and gets the same wording.
    EXPECT_TRUE(Has(FormatHtmlView({}, u"x"), "неизвестен</font><BR>"));
}

TEST(HtmlView, EscapesHostileText) {
    EXPECT_EQ(EscapeHtml(u"<script>alert('x')</script> & \"q\""),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
    // A control code below the blank, the one at U+0085 and a lone surrogate each turn into
    // U+FFFD, which is EF BF BD in UTF-8. The literal is split before d because the hex escape
    // would take that letter as one more digit.
    EXPECT_EQ(EscapeHtml(std::u16string(u"a\u0001b\u0085c\xD800" u"d")), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d");
    EXPECT_EQ(EscapeHtml(u"Песня \U0001F3B5"), "\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F \xF0\x9F\x8E\xB5");
}

} // namespace
} // namespace velmor
