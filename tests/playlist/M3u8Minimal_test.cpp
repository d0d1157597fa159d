// The player's own list files: what is written reads back as the same entries, in both
// encodings, and foreign files (other line ends, no header, odd lengths) are read whole.
#include "playlist/M3u8Minimal.h"

#include "../platform/MemoryFileSystem.h"
#include "PlaylistTestSupport.h"
#include "base/Text.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    // Goes byte by byte, so texts written with hex escapes, such as a byte order mark, reach the
    // parser unchanged.
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<std::uint8_t> &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(M3u8Minimal, EncodingFollowsTheExtension) {
    EXPECT_EQ(EncodingForListFile(u"C:\\x\\Velmor.m3u8"), M3uEncoding::Utf8);
    EXPECT_EQ(EncodingForListFile(u"C:\\x\\LIST.M3U8"), M3uEncoding::Utf8);
    EXPECT_EQ(EncodingForListFile(u"C:\\x\\Velmor.m3u"), M3uEncoding::Ansi);
    // The extension is taken from the last component: here .m3u8 belongs to a folder and the file
    // name has none, so the list counts as ANSI.
    EXPECT_EQ(EncodingForListFile(u"C:\\x.m3u8\\list"), M3uEncoding::Ansi);
}

TEST(M3u8Minimal, WritesTheFileLayout) {
    // The flag at the end decides about the info line: b.wav has it false and is written as a bare
    // path, while the stream has it true and gets a line with length -1. Paths below the base lose
    // it, and the URL stays whole.
    const M3uEntry entries[] = {
        {u"C:\\Music\\a.wav", u"Песня, первая", 12, true},
        {u"C:\\Music\\sub\\b.wav", u"", -1, false},
        {u"http://radio.example/stream", u"Radio", -1, true},
    };
    EXPECT_EQ(Text(FormatM3u(entries, M3uEncoding::Utf8, u"C:\\Music")),
              "\xEF\xBB\xBF#EXTM3U\r\n"
              "#EXTINF:12,\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F, "
              "\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB0\xD1\x8F\r\n"
              "a.wav\r\n"
              "sub\\b.wav\r\n"
              "#EXTINF:-1,Radio\r\n"
              "http://radio.example/stream\r\n");
    // The ANSI form has no byte order mark; Cyrillic goes through the code page (1251 here).
    const M3uEntry ansi[] = {{u"C:\\Музыка\\a.wav", u"", -1, false}};
    EXPECT_EQ(Text(FormatM3u(ansi, M3uEncoding::Ansi, u"")),
              "#EXTM3U\r\nC:\\\xCC\xF3\xE7\xFB\xEA\xE0\\a.wav\r\n");
}

TEST(M3u8Minimal, RoundTripKeepsEveryEntry) {
    const std::vector<M3uEntry> entries = {
        {u"C:\\Music\\a.wav", u"A", 3, true},
        {u"C:\\Music\\#hash.wav", u"starts with a hash", 1, true},
        {u"C:\\Other\\b.wav", u"", -1, false},
        {u"D:\\c.wav", u"line\r\nbreak", 7, true},
        {u"\\\\server\\share\\d.wav", u"", -1, false},
        {u"C:\\Music\\\u97F3\u697D \U0001F3B5.wav", u"\u97F3", 200, true},
        {u"cda://e,3", u"", -1, false},
        {u"C:\\Music\\a.wav", u"duplicate", 3, true},
        // Below the base, but their short forms would read back as other paths or as nothing.
        {u"C:\\Music\\\\Other\\a.wav", u"", -1, false},
        {u"C:\\Music\\M:stream.wav", u"", -1, false},
        {u"C:\\Music\\   ", u"", -1, false},
    };
    // The base is given with a closing separator for writing and without one for reading, so the
    // two forms must mean the same folder.
    const std::vector<std::uint8_t> bytes = FormatM3u(entries, M3uEncoding::Utf8, u"C:\\Music\\");
    const std::vector<M3uEntry> back = ParseM3u(bytes, M3uEncoding::Utf8, u"C:\\Music");
    // A path whose written form read as a blank line or a comment would make the list shorter, so
    // the count is checked before the entries are compared by index.
    ASSERT_EQ(back.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].path, entries[i].path);
        EXPECT_EQ(back[i].infoKnown, entries[i].infoKnown);
        // Nothing but the path is written for such an entry, so there is no title or length to
        // compare.
        if (!entries[i].infoKnown)
            continue;
        EXPECT_EQ(back[i].lengthSeconds, entries[i].lengthSeconds);
    }
    // CR and LF each become one blank, so the break reads back as two; left in, it would split the
    // info line.
    EXPECT_EQ(back[3].title, u"line  break");
    EXPECT_EQ(back[5].title, u"\u97F3");
    // A relative line that would read as a comment is written whole.
    EXPECT_NE(Text(bytes).find("\r\nC:\\Music\\#hash.wav\r\n"), std::string::npos);
}

TEST(M3u8Minimal, ReadsForeignFiles) {
    struct Case {
        const char *name;
        std::string_view text;
        std::vector<M3uEntry> expected;
    };
    // Entries given by path alone stand for lines with no info. A length that cannot be used, such
    // as abc, -77 or 99999999999, becomes -1 but its title is kept. \root\c takes the drive of the
    // base C:\L, while E:rel names its own drive and stays as written.
    const Case kCases[] = {
        {"LF only, no header", "a.wav\nb.wav", {{u"C:\\L\\a.wav"}, {u"C:\\L\\b.wav"}}},
        {"CR only", "#EXTM3U\r#EXTINF:5,T\rx.wav\r", {{u"C:\\L\\x.wav", u"T", 5, true}}},
        {"blank lines and other comments",
         "#EXTM3U\r\n\r\n  \r\n#PLAYLIST:x\r\nx.wav\r\n",
         {{u"C:\\L\\x.wav"}}},
        {"info only applies to the next path",
         "#EXTINF:5,T\r\nx.wav\r\ny.wav\r\n",
         {{u"C:\\L\\x.wav", u"T", 5, true}, {u"C:\\L\\y.wav"}}},
        {"later info wins",
         "#EXTINF:5,A\n#EXTINF:6,B\nx.wav\n",
         {{u"C:\\L\\x.wav", u"B", 6, true}}},
        {"bad lengths",
         "#EXTINF:abc,T\nx\n#EXTINF:-77,U\ny\n#EXTINF:99999999999,V\nz\n",
         {{u"C:\\L\\x", u"T", -1, true},
          {u"C:\\L\\y", u"U", -1, true},
          {u"C:\\L\\z", u"V", -1, true}}},
        {"no comma, title with commas",
         "#EXTINF:5\nx\n#EXTINF: 4,a,b\ny\n",
         {{u"C:\\L\\x", u"", 5, true}, {u"C:\\L\\y", u"a,b", 4, true}}},
        {"dangling info", "x\n#EXTINF:1,T", {{u"C:\\L\\x"}}},
        {"byte order mark in an ANSI-named file",
         "\xEF\xBB\xBF\xD0\xAF.wav\n",
         {{u"C:\\L\\\u042F.wav"}}},
        {"absolute forms",
         "D:\\a\n\\\\s\\h\\b\n\\root\\c\nhttp://h/x\nE:rel\n",
         {{u"D:\\a"}, {u"\\\\s\\h\\b"}, {u"C:\\root\\c"}, {u"http://h/x"}, {u"E:rel"}}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = Bytes(c.text);
        // Each case is read as ANSI; the one with a byte order mark must be decoded as UTF-8 all
        // the same, turning D0 AF into U+042F.
        const std::vector<M3uEntry> got = ParseM3u(bytes, M3uEncoding::Ansi, u"C:\\L");
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].path, c.expected[i].path) << i;
            EXPECT_EQ(got[i].title, c.expected[i].title) << i;
            EXPECT_EQ(got[i].lengthSeconds, c.expected[i].lengthSeconds) << i;
            EXPECT_EQ(got[i].infoKnown, c.expected[i].infoKnown) << i;
        }
    }
}

TEST(M3u8Minimal, RelativePaths) {
    struct Case {
        std::u16string_view path;
        std::u16string_view base;
        std::u16string_view relative;
    };
    // A path below the base loses it, one elsewhere on the same drive loses just the drive, and
    // one on another drive, a share or a URL stays whole. C:\Music against itself has no component
    // left to write, so it becomes \Music.
    static constexpr Case kCases[] = {
        {u"C:\\Music\\a.mp3", u"C:\\Music", u"a.mp3"},
        {u"c:\\music\\sub\\a.mp3", u"C:\\Music\\", u"sub\\a.mp3"},
        {u"C:\\Musicals\\a.mp3", u"C:\\Music", u"\\Musicals\\a.mp3"}, // whole components only
        {u"C:\\Music\\a.mp3", u"C:\\Other", u"\\Music\\a.mp3"},
        {u"D:\\Music\\a.mp3", u"C:\\Music", u"D:\\Music\\a.mp3"},
        {u"\\\\srv\\m\\a.mp3", u"\\\\srv\\m", u"\\\\srv\\m\\a.mp3"},
        {u"http://h/a.mp3", u"C:\\Music", u"http://h/a.mp3"},
        {u"C:\\a.mp3", u"C:\\", u"a.mp3"},
        {u"C:\\Music", u"C:\\Music", u"\\Music"},
    };
    for (const Case &c : kCases) {
        // The base is matched without regard to letter case, so c:\music\sub\a.mp3 becomes
        // sub\a.mp3 and reads back as C:\Music\sub\a.mp3. That is why the check on reading back
        // ignores case.
        const std::u16string relative = RelativeListPath(c.path, c.base);
        EXPECT_EQ(relative, c.relative);
        // Whatever the reduction, reading it back gives the same file.
        EXPECT_TRUE(EqualsNoCase(ResolveListPath(relative, c.base), c.path));
    }
}

// ---- the player's own list ----

const DefaultListFiles kFiles{u"C:\\P\\Velmor.m3u8", u"C:\\P\\Velmor.m3u", u"C:\\Music"};

std::vector<std::u16string> Paths(const Playlist &playlist) {
    std::vector<std::u16string> paths;
    for (int32_t i = 0; i < playlist.Count(); ++i)
        paths.push_back(playlist.Path(i));
    return paths;
}

class DefaultList : public ::testing::Test {
protected:
    // Declared before playlist, which is built with it, so it exists first and is destroyed after
    // it.
    testing::SeededRandom random;
    Playlist playlist{random};
    testing::MemoryFileSystem fs;
};

TEST_F(DefaultList, TheUtf8ListWinsOverTheAnsiOne) {
    fs.Put(kFiles.m3u8, "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:5,\xD0\xAF\r\na.wav\r\nD:\\b.wav\r\n");
    // Holds another entry than the m3u8, so the loaded paths show which file was used.
    fs.Put(kFiles.m3u, "#EXTM3U\r\nold.wav\r\n");
    EXPECT_EQ(LoadDefaultList(playlist, fs, kFiles), 2u);
    EXPECT_EQ(Paths(playlist), (std::vector<std::u16string>{u"C:\\Music\\a.wav", u"D:\\b.wav"}));
    EXPECT_EQ(playlist.Title(0), u"\u042F");
    EXPECT_EQ(playlist.Length(0), 5);
    EXPECT_TRUE(playlist.InfoKnown(0));
    EXPECT_EQ(fs.writes, 0) << "loading the m3u8 writes nothing";
}

TEST_F(DefaultList, AnOlderAnsiListIsConvertedAtOnce) {
    // The title is in code page bytes. Loading decodes it and at once writes the m3u8 with the
    // same title in UTF-8; the path line stays relative to the same base.
    fs.Put(kFiles.m3u, "#EXTM3U\r\n#EXTINF:7,\xCF\xE5\xF1\xED\xFF\r\na.wav\r\n");
    EXPECT_EQ(LoadDefaultList(playlist, fs, kFiles), 1u);
    EXPECT_EQ(playlist.Title(0), u"\u041F\u0435\u0441\u043D\u044F");
    EXPECT_EQ(fs.Text(kFiles.m3u8), "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:7,"
                                    "\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F\r\na.wav\r\n");
}

TEST_F(DefaultList, AnUnreadableListIsNeverReplacedByAnEmptyOne) {
    fs.Put(kFiles.m3u8, "\xEF\xBB\xBF#EXTM3U\r\na.wav\r\n");
    // The file is there but cannot be read. If that were taken for a missing list, an empty one
    // could be saved over it, so the load may not write anything.
    fs.failReads = true;
    EXPECT_EQ(LoadDefaultList(playlist, fs, kFiles), 0u);
    EXPECT_EQ(fs.writes, 0);
    EXPECT_EQ(fs.Text(kFiles.m3u8), "\xEF\xBB\xBF#EXTM3U\r\na.wav\r\n");
}

TEST_F(DefaultList, SaveWritesBothFilesAndReadsBack) {
    playlist.AppendEntry(u"C:\\Music\\a.wav", u"\u0410", 12);
    playlist.AppendEntry(u"C:\\Music\\x.wav", std::nullopt, -1); // title never read
    playlist.AppendEntry(u"C:\\Music\\radio.pls", u"Radio", -1, "acurtain");
    // Neither this hidden entry nor the one appended after it reaches the saved files. Of the six
    // entries added here, three are written.
    playlist.AppendHiddenEntry(u"http://h/1", u"one", -1);
    playlist.AppendEntry(u"http://h/2", u"two", -1);
    // Lies on another drive than the base, so its line is the whole path.
    playlist.AppendEntry(u"E:\\z.wav", u"Z", 3);
    ASSERT_TRUE(SaveDefaultList(playlist, fs, kFiles));
    // Entries with an extra text or alternatives are not written; the rest keep their order.
    EXPECT_EQ(fs.Text(kFiles.m3u), "#EXTM3U\r\n#EXTINF:12,\xC0\r\na.wav\r\nx.wav\r\n"
                                   "#EXTINF:3,Z\r\nE:\\z.wav\r\n");
    EXPECT_TRUE(fs.Text(kFiles.m3u8).starts_with("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:12,\xD0\x90\r\n"));

    Playlist back{random};
    EXPECT_EQ(LoadDefaultList(back, fs, kFiles), 3u);
    EXPECT_EQ(Paths(back), (std::vector<std::u16string>{u"C:\\Music\\a.wav", u"C:\\Music\\x.wav",
                                                        u"E:\\z.wav"}));
    EXPECT_EQ(back.Title(2), u"Z");
    EXPECT_EQ(back.Length(0), 12);
}

TEST_F(DefaultList, AFailedSaveKeepsTheOldFiles) {
    fs.Put(kFiles.m3u8, "old");
    playlist.AppendEntry(u"C:\\Music\\a.wav", u"A", 1);
    // A failed save must return false and leave the old text as it was, so a file that was emptied
    // or half written would be caught below.
    fs.failWrites = true;
    EXPECT_FALSE(SaveDefaultList(playlist, fs, kFiles));
    EXPECT_EQ(fs.Text(kFiles.m3u8), "old");
}

} // namespace
} // namespace velmor
