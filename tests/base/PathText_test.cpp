// The path tests every layer shares: addresses, drive letters, network paths.
#include "base/PathText.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

TEST(PathText, TellsAddressesDrivesAndSharesApart) {
    struct Case {
        std::u16string_view path;
        bool url, drive, network;
    };
    static constexpr Case kCases[] = {
        {u"http://host/x.mp3", true, false, false},
        {u"cda+x://1", true, false, false},
        {u"1x://y", true, false, false},    // scheme characters in any place
        {u"C://x", false, true, false},     // one letter before "://": a drive
        {u"C:\\x://y", false, true, false}, // ':' and '\' are no scheme characters
        {u"a b://x", false, false, false},  // nor is a blank
        {u"://x", false, false, false},
        {u"C:\\music\\a.mp3", false, true, false},
        {u"c:a.mp3", false, true, false}, // drive-relative
        {u"1:\\a.mp3", false, false, false},
        {u"\\\\server\\share\\a.mp3", false, false, true},
        {u"//server/share", false, false, true},
        {u"\\a.mp3", false, false, false},
        {u"", false, false, false},
    };
    for (const Case &c : kCases) {
        const std::string name(c.path.begin(), c.path.end());
        EXPECT_EQ(IsUrlPath(c.path), c.url) << name;
        EXPECT_EQ(HasDriveLetter(c.path), c.drive) << name;
        EXPECT_EQ(IsNetworkPath(c.path), c.network) << name;
    }
}

} // namespace
} // namespace velmor
