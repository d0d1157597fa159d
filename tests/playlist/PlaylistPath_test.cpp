// The path rules of the loader and the writers: what a path is, its extension and type hint,
// sniffing, resolving list entries (file addresses included) and reducing paths for writing.
#include "playlist/PlaylistPath.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

std::string U8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

TEST(PlaylistPath, ClassifiesThePathText) {
    struct Case {
        std::u16string_view path;
        PathForm form;
    };
    constexpr Case kCases[] = {
        {u"C:\\Music\\Link.LNK", PathForm::Shortcut},
        {u"cda://E", PathForm::CdDrive},
        {u"CDA://e", PathForm::CdDrive},
        {u"cda://E,3", PathForm::CdTrack},
        {u"cda://", PathForm::CdTrack},
        {u"http://radio.example/list.pls", PathForm::Url},
        {u"http://host/x.lnk", PathForm::Url},
        {u"C:\\", PathForm::DriveRoot},
        {u"d:/", PathForm::DriveRoot},
        {u"C:", PathForm::Other},
        {u"C://x", PathForm::Other},
        {u"C:\\Music", PathForm::Other},
        {u"\\\\server\\share\\a.mp3", PathForm::Other},
        {u"", PathForm::Other},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(ClassifyPathText(c.path), c.form) << U8(c.path);
}

TEST(PlaylistPath, ExtensionAndTypeHint) {
    struct Case {
        std::u16string_view path;
        std::u16string_view extension;
    };
    constexpr Case kCases[] = {
        {u"C:\\Music\\list.M3U", u"M3U"},
        {u"C:\\Music.d\\noext", u""},
        {u"C:\\Music\\a.b.pls", u"pls"},
        {u"noext", u""},
        // Addresses: a query is cut away until an extension without '?', '&' or '=' is found.
        {u"http://host/list.pls?sid=1", u"pls"},
        {u"http://host/get.php?file=a.m3u&x=1", u"php"},
        {u"http://host/a/b?c", u""},
        {u"http://host/list.pls?x=1?y=2", u"pls"},
        {u"http://host/stream", u""},
        {u"http://host.example", u"example"},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(PathExtension(c.path), c.extension) << U8(c.path);
    EXPECT_EQ(TypeHintOf(u"C:\\x\\list.m3u8"), u".m3u8");
    EXPECT_EQ(TypeHintOf(u"C:\\x\\list"), u"");
    // A hint is at most 63 characters.
    const std::u16string longName = u"C:\\a." + std::u16string(100, u'x');
    EXPECT_EQ(PathExtension(longName).size(), kTypeHintChars);
}

TEST(PlaylistPath, SniffsTheFirstBytes) {
    struct Case {
        std::string_view head;
        SniffedType type;
    };
    constexpr Case kCases[] = {
        {"[Reference]\r\nRef1=", SniffedType::Reference},
        {"[REFERENCE]", SniffedType::Reference},
        {"[playlist]\r\n", SniffedType::Pls},
        {"#extm3u\r\n", SniffedType::M3u},
        {"<asx version", SniffedType::Asx},
        {"<?WPL version", SniffedType::Wpl},
        {"RIFF\x10\0\0\0WAVE", SniffedType::None},
        {"#EXTM", SniffedType::None},
        {"", SniffedType::None},
    };
    for (const Case &c : kCases) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(c.head.data());
        EXPECT_EQ(SniffPlaylist({bytes, c.head.size()}), c.type) << c.head;
    }
    EXPECT_EQ(SniffedTypeHint(SniffedType::Wpl), u".wpl");
    EXPECT_EQ(SniffedTypeHint(SniffedType::Reference), u"");
}

TEST(PlaylistPath, ResolvesListEntries) {
    struct Case {
        std::u16string_view entry;
        std::u16string_view base;
        std::u16string_view resolved;
    };
    constexpr Case kCases[] = {
        {u"a.mp3", u"C:\\Music", u"C:\\Music\\a.mp3"},
        {u"sub\\a.mp3", u"C:\\Music\\", u"C:\\Music\\sub\\a.mp3"},
        {u"\\Other\\a.mp3", u"C:\\Music", u"C:\\Other\\a.mp3"},
        {u"D:\\x.mp3", u"C:\\Music", u"D:\\x.mp3"},
        {u"\\\\srv\\share\\x.mp3", u"C:\\Music", u"\\\\srv\\share\\x.mp3"},
        {u"http://host/a b.mp3", u"C:\\Music", u"http://host/a b.mp3"},
        {u"a.mp3", u"", u"a.mp3"},
        {u"a.mp3", u"C:\\", u"C:\\a.mp3"},
        {u"sub/a.wav", u"/tmp/lists", u"/tmp/lists/sub/a.wav"},
        // File addresses become the paths they name, percent escapes decoded (UTF-8).
        {u"file:///C:/My%20Music/%D0%9F%D0%B5%D1%81%D0%BD%D1%8F.mp3", u"D:\\",
         u"C:\\My Music\\Песня.mp3"},
        {u"file:///c|/a%23b%25.mp3", u"", u"c:\\a#b%.mp3"},
        {u"file://server/share/a.mp3", u"", u"\\\\server\\share\\a.mp3"},
        {u"file://localhost/C:/a.mp3", u"", u"C:\\a.mp3"},
        {u"file:///tmp/a%20b.wav", u"", u"/tmp/a b.wav"},
        // Escapes that are not UTF-8 are ANSI bytes; a broken escape stays as it is.
        {u"file:///C:/%CF%E5%F1%ED%FF.mp3", u"", u"C:\\Песня.mp3"},
        {u"file:///C:/100%.mp3", u"", u"C:\\100%.mp3"},
        // An escape for a control character names no file: the address stays as it is.
        {u"file:///C:/a%0Ab.mp3", u"C:\\", u"file:///C:/a%0Ab.mp3"},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(ResolveEntryPath(c.entry, c.base), c.resolved) << U8(c.entry);
    EXPECT_FALSE(FileUrlToPath(u"http://host/a.mp3"));
    EXPECT_FALSE(FileUrlToPath(u"file://"));
}

TEST(PlaylistPath, ReducesPathsForWriting) {
    struct Case {
        std::u16string_view path;
        std::u16string_view base;
        std::u16string_view written;
    };
    constexpr Case kCases[] = {
        {u"C:\\Music\\a.mp3", u"C:\\Music", u"a.mp3"},
        {u"C:\\Music\\a.mp3", u"C:\\Other", u"\\Music\\a.mp3"},
        {u"C:\\Music\\a.mp3", u"D:\\Lists", u"C:\\Music\\a.mp3"},
        {u"C:\\Music\\Sub\\a.mp3", u"C:\\Music\\", u"Sub\\a.mp3"},
        // Another letter case reads back as the base's: the same file, but not the same entry.
        {u"c:\\music\\Sub\\a.mp3", u"C:\\MUSIC\\", u"c:\\music\\Sub\\a.mp3"},
        {u"c:\\Other\\a.mp3", u"C:\\Music", u"c:\\Other\\a.mp3"},
        {u"C:\\\u041C\u0423\u0417\\a.mp3", u"c:\\\u043C\u0443\u0437", u"C:\\\u041C\u0423\u0417\\a.mp3"},
        // A doubled separator after the base would read back on the drive's root, a colon
        // after it as a path on another drive.
        {u"C:\\Music\\\\Sub\\a.mp3", u"C:\\Music", u"C:\\Music\\\\Sub\\a.mp3"},
        {u"C:\\Music\\/Sub\\a.mp3", u"C:\\Music", u"C:\\Music\\/Sub\\a.mp3"},
        {u"C:\\Music\\\t", u"C:\\Music", u"C:\\Music\\\t"},
        {u"C:\\Music\\ a.mp3", u"C:\\Music", u" a.mp3"},
        // Whole components only: "C:\Musical" is not below "C:\Music".
        {u"C:\\Musical\\a.mp3", u"C:\\Music", u"\\Musical\\a.mp3"},
        {u"\\\\srv\\share\\a.mp3", u"\\\\srv\\share", u"\\\\srv\\share\\a.mp3"},
        {u"http://host/a.mp3", u"C:\\Music", u"http://host/a.mp3"},
        // The reduced form must resolve back to the same path and not be blank.
        {u"C:\\Music\\ ", u"C:\\Music", u"C:\\Music\\ "},
        {u"C:\\Music\\D:x.mp3", u"C:\\Music", u"C:\\Music\\D:x.mp3"},
        {u"C:\\Music\\http://x", u"C:\\Music", u"C:\\Music\\http://x"},
        {u"/tmp/lists/sub/a.wav", u"/tmp/lists", u"sub/a.wav"},
        {u"/tmp/other/a.wav", u"/tmp/lists", u"/tmp/other/a.wav"},
        {u"C:\\a.mp3", u"", u"C:\\a.mp3"},
    };
    for (const Case &c : kCases) {
        const std::u16string written = ReduceEntryPath(c.path, c.base);
        EXPECT_EQ(written, c.written) << U8(c.path);
        // What is written reads back as the very path.
        EXPECT_EQ(U8(ResolveEntryPath(written, c.base)), U8(c.path));
    }
    EXPECT_TRUE(SamePath(u"C:/Музыка/", u"c:\\музыка"));
    EXPECT_FALSE(SamePath(u"C:\\a", u"C:\\b"));
}

TEST(PlaylistPath, FolderAndJoin) {
    EXPECT_EQ(FolderOf(u"C:\\a\\b.m3u"), u"C:\\a");
    EXPECT_EQ(FolderOf(u"C:\\b.m3u"), u"C:\\");
    EXPECT_EQ(FolderOf(u"b.m3u"), u"");
    EXPECT_EQ(FolderOf(u"/tmp/b.m3u"), u"/tmp");
    EXPECT_EQ(JoinEntryPath(u"C:\\", u"a"), u"C:\\a");
    EXPECT_EQ(JoinEntryPath(u"C:\\x", u"a"), u"C:\\x\\a");
    EXPECT_EQ(JoinEntryPath(u"/tmp/x", u"a"), u"/tmp/x/a");
}

} // namespace
} // namespace velmor
