// The written form of a list path: short only where it reads back as the same path.
#include "playlist/ListLinePath.h"

#include "base/Text.h"
#include "playlist/M3u8Minimal.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(ListLinePath, RelativeOnlyWhereItResolvesToTheSamePath) {
    struct Case {
        std::u16string_view path;
        std::u16string_view base;
        std::u16string_view written;
    };
    static constexpr Case kCases[] = {
        {u"C:\\Velmor\\Music\\a.mp3", u"C:\\Velmor", u"Music\\a.mp3"},
        {u"C:\\Velmor\\a.mp3", u"C:\\Velmor\\", u"a.mp3"},
        // Another letter case reads back as the base's: the same file, but not the same entry.
        {u"c:\\velmor\\a.mp3", u"C:\\Velmor", u"c:\\velmor\\a.mp3"},
        {u"c:\\Other\\a.mp3", u"C:\\Velmor", u"c:\\Other\\a.mp3"},
        {u"C:\\Other\\a.mp3", u"C:\\Velmor", u"\\Other\\a.mp3"},
        {u"D:\\a.mp3", u"C:\\Velmor", u"D:\\a.mp3"},
        {u"http://h/a.mp3", u"C:\\Velmor", u"http://h/a.mp3"},
        {u"C:\\Velmor\\a.mp3", u"", u"C:\\Velmor\\a.mp3"},
        // A doubled separator after the base would read back on the base's drive root.
        {u"C:\\Velmor\\\\Music\\a.mp3", u"C:\\Velmor", u"C:\\Velmor\\\\Music\\a.mp3"},
        {u"C:\\Velmor\\/Music\\a.mp3", u"C:\\Velmor", u"C:\\Velmor\\/Music\\a.mp3"},
        // A drive colon after the base would read back as a path on drive M:.
        {u"C:\\Velmor\\M:stream.mp3", u"C:\\Velmor", u"C:\\Velmor\\M:stream.mp3"},
        // Blanks alone would be a blank line, which names no entry.
        {u"C:\\Velmor\\   ", u"C:\\Velmor", u"C:\\Velmor\\   "},
        {u"C:\\Velmor\\\t", u"C:\\Velmor", u"C:\\Velmor\\\t"},
        {u"C:\\Velmor\\ a.mp3", u"C:\\Velmor", u" a.mp3"},
    };
    for (const Case &c : kCases) {
        const std::u16string written = ListLinePath(c.path, c.base);
        EXPECT_EQ(Utf16ToUtf8(written), Utf16ToUtf8(c.written)) << Utf16ToUtf8(c.path);
        EXPECT_EQ(Utf16ToUtf8(ResolveListPath(written, c.base)), Utf16ToUtf8(c.path));
    }
}

} // namespace
} // namespace velmor
