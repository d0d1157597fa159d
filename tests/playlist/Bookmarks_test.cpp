// The bookmark file and its XML export: pairs stay in step whatever the texts hold, and every
// text is escaped (the markup check in tests/playlist/peers parses the export for real).
#include "playlist/Bookmarks.h"

#include "PlaylistFilesTestSupport.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(Bookmarks, FileLinesStayInPairs) {
    std::string file = FormatBookmark("C:\\a.mp3", "Title\r\nwith a break");
    file += FormatBookmark("", "no path");
    file += FormatBookmark("C:\\b.mp3", "B");
    file += "C:\\half-written.mp3\n";
    EXPECT_EQ(file.substr(0, 31), "C:\\a.mp3\r\nTitle  with a break\r\n");
    const std::vector<Bookmark> read = ParseBookmarks(testing::Bytes(file));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].title, "Title  with a break");
    EXPECT_EQ(read[1].path, "C:\\b.mp3");
    // A line longer than its room is cut, and the next pair still starts on its path line.
    const std::string longTitle(5000, 't');
    const auto cut = ParseBookmarks(testing::Bytes("C:\\x\n" + longTitle + "\nC:\\y\nY\n"),
                                    kBookmarkMenuPathBytes, kBookmarkLineBytes);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].title.size(), kBookmarkLineBytes);
    EXPECT_EQ(cut[1].path, "C:\\y");
}

TEST(Bookmarks, XmlExportEscapesEveryText) {
    const std::vector<Bookmark> bookmarks = {
        {"C:\\R&B\\\"q\".mp3", "R&B <live> 'x' \"y\""},
        {"C:\\ctl.mp3", std::string("a\x01") + "b\tc"},
        {"C:\\\xCF\xE5\xF1\xED\xFF.mp3", "\xCF\xE5\xF1\xED\xFF"}, // Песня in the code page
    };
    EXPECT_EQ(FormatBookmarksXml(bookmarks, 1251),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?><bookmarks>\n"
              "<bookmark file=\"C:\\R&amp;B\\&quot;q&quot;.mp3\" title=\"R&amp;B &lt;live&gt; "
              "&apos;x&apos; &quot;y&quot;\"/>\n"
              "<bookmark file=\"C:\\ctl.mp3\" title=\"a&#xFFFD;b&#9;c\"/>\n"
              "<bookmark file=\"C:\\\xCF\xE5\xF1\xED\xFF.mp3\" title=\"\xCF\xE5\xF1\xED\xFF\"/>\n"
              "</bookmarks>");
    EXPECT_EQ(FormatBookmarksXml(bookmarks, 1251, 1).find("ctl"), std::string::npos);
    EXPECT_EQ(FormatBookmarksXml({}, 65001), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><bookmarks>\n</bookmarks>");
}

} // namespace
} // namespace velmor
