// Entries handed to a running player are resolved in the start that hands them over.
#include "core/win32/HandOver.h"

#include "ipc/MessageCodes.h"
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
    // Beyond MAX_PATH but within the playlist's limit, and beyond that limit.
    const std::u16string longName = u"a\\" + std::u16string(300, u'b');
    const std::u16string tooLong = u"a\\" + std::u16string(kMaxEntryChars, u'b');
    struct Case {
        std::u16string token;
        std::optional<std::u16string> expected;
    };
    const Case kCases[] = {
        {u"song.mp3", base + u"song.mp3"},
        {u"sub\\..\\song.mp3", base + u"song.mp3"},
        {u"C:\\Music\\a.mp3", u"C:\\Music\\a.mp3"},
        {u"http://host/stream.mp3", u"http://host/stream.mp3"},
        {u"", u""},
        {longName, base + longName},
        {tooLong, std::nullopt},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(FullEntryPath(c.token), c.expected) << c.token.size();
}

} // namespace
} // namespace velmor
