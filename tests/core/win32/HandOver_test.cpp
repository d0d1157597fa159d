// Entries handed to a running player are resolved in the start that hands them over.
#include "core/win32/HandOver.h"

#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

std::u16string CurrentDirectory() {
    wchar_t dir[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, dir);
    return U(std::wstring_view(dir, length));
}

TEST(FullEntryPath, FileNamesBecomeFullAddressesStayAsGiven) {
    std::u16string base = CurrentDirectory();
    if (base.back() != u'\\')
        base += u'\\';
    const std::u16string tooLong = u"a\\" + std::u16string(300, u'b');
    struct Case {
        std::u16string token;
        std::u16string expected;
    };
    const Case kCases[] = {
        {u"song.mp3", base + u"song.mp3"},
        {u"sub\\..\\song.mp3", base + u"song.mp3"},
        {u"C:\\Music\\a.mp3", u"C:\\Music\\a.mp3"},
        {u"http://host/stream.mp3", u"http://host/stream.mp3"},
        {u"", u""},
        {tooLong, tooLong}, // more than a path holds: sent unchanged
    };
    for (const Case &c : kCases)
        EXPECT_EQ(FullEntryPath(c.token), c.expected);
}

} // namespace
} // namespace velmor
