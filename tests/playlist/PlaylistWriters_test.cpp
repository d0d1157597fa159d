// The M3U and PLS writers: the file layout, the relative-path rule, and the round trip (every
// writer's output reads back through our readers to the same paths, titles and lengths).
#include "playlist/PlaylistWriters.h"

#include "../platform/MemoryFileSystem.h"
#include "PlaylistFilesTestSupport.h"
#include "PlaylistTestSupport.h"
#include "playlist/ModelLoaderTarget.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

TEST(PlaylistWriters, M3uLayout) {
    const WritableEntry entries[] = {
        {u"C:\\Music\\a.mp3", u"Песня, первая", 12, true},
        {u"C:\\Music\\sub\\never read.mp3", u"placeholder", -1, false},
        {u"C:\\Music\\no length.mp3", u"Title\r\nwith a break", -1, true},
        {u"C:\\Music\\#hash.mp3", u"", 3, true},
        {u"D:\\Other\\b.mp3", u"B", 4, true},
        {u"   ", u"blank path", 1, true},
        {u"http://radio.example/stream", u"Radio", -1, true},
    };
    WriteOptions options;
    options.baseDir = u"C:\\Music";
    EXPECT_EQ(FormatM3uList(entries, ListEncoding::Utf8, options),
              "\xEF\xBB\xBF#EXTM3U\r\n"
              "#EXTINF:12,\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F, "
              "\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB0\xD1\x8F\r\n"
              "a.mp3\r\n"
              "sub\\never read.mp3\r\n"
              "#EXTINF:-1,Title  with a break\r\n"
              "no length.mp3\r\n"
              "#EXTINF:3,\r\n"
              "C:\\Music\\#hash.mp3\r\n"
              "#EXTINF:4,B\r\n"
              "D:\\Other\\b.mp3\r\n"
              "#EXTINF:-1,Radio\r\n"
              "http://radio.example/stream\r\n");
    // ANSI: no mark, Cyrillic through the code page; a list of nothing writable is the header.
    const WritableEntry ansi[] = {{u"C:\\Музыка\\a.mp3", u"", -1, false}};
    EXPECT_EQ(FormatM3uList(ansi, ListEncoding::Ansi, {}),
              "#EXTM3U\r\nC:\\\xCC\xF3\xE7\xFB\xEA\xE0\\a.mp3\r\n");
    EXPECT_EQ(FormatM3uList(std::span<const WritableEntry>{}, ListEncoding::Ansi, {}), "#EXTM3U\r\n");
    // The player's ANSI path rule is used when given.
    WriteOptions shortForm;
    shortForm.ansiPath = [](std::u16string_view) { return std::string("C:\\SHORT~1.MP3"); };
    EXPECT_EQ(FormatM3uList(ansi, ListEncoding::Ansi, shortForm), "#EXTM3U\r\nC:\\SHORT~1.MP3\r\n");
}

TEST(PlaylistWriters, PlsLayout) {
    const WritableEntry entries[] = {
        {u"C:\\Lists\\a.mp3", u"A", 61, true, 0},
        {u"C:\\Music\\b.mp3", u"", -1, false, 2},
        {u"", u"no path", 1, true, 0},
        {u"E:\\c.mp3", u"C", -1, true, 0},
    };
    WriteOptions options;
    options.baseDir = u"C:\\Lists";
    EXPECT_EQ(FormatPlsList(entries, options),
              "[playlist]\r\n"
              "File1=a.mp3\r\n"
              "Title1=A\r\n"
              "Length1=61\r\n"
              "File2=\\Music\\b.mp3\r\n"
              "Repeat2=2\r\n"
              "File3=E:\\c.mp3\r\n"
              "Title3=C\r\n"
              "Length3=-1\r\n"
              "NumberOfEntries=3\r\n"
              "Version=2\r\n");
    EXPECT_EQ(FormatPlsList(std::span<const WritableEntry>{}, {}), "[playlist]\r\nNumberOfEntries=0\r\nVersion=2\r\n");
}

// Every writer, relative and absolute, in both encodings: what it writes reads back whole.
TEST(PlaylistWriters, EveryWriterRoundTripsThroughTheReaders) {
    const std::vector<WritableEntry> entries = {
        {u"C:\\Lists\\a.mp3", u"A", 3, true},
        {u"C:\\Lists\\sub dir\\b & c.mp3", u"B & C <live>", 1, true},
        {u"C:\\Lists\\#hash.mp3", u"hash", 1, true},
        {u"C:\\Lists\\100% pure.mp3", u"percent", 2, true},
        {u"C:\\Other\\d.mp3", u"", -1, false},
        {u"D:\\e.mp3", u"Title, with comma = and equals", 7200, true},
        {u"\\\\server\\share\\f.mp3", u"network", -1, true},
        {u"C:\\Lists\\Музыка\\Песня.mp3", u"Песня", 200, true},
        {u"http://radio.example/stream?id=1&x=%20", u"Radio", -1, true},
        {u"cda://E,3", u"", -1, false},
    };
    struct Case {
        std::u16string_view file;
        bool relative;
    };
    constexpr Case kCases[] = {
        {u"C:\\Lists\\list.m3u8", true}, {u"C:\\Lists\\list.m3u8", false},
        {u"C:\\Lists\\list.m3u", true},  {u"C:\\Lists\\list.m3u", false},
        {u"C:\\Lists\\list.pls", true},  {u"D:\\Elsewhere\\list.M3U8", true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.file.begin(), c.file.end()) + (c.relative ? " rel" : " abs"));
        testing::MemoryFileSystem fs;
        ASSERT_TRUE(SavePlaylistFile(fs, c.file, entries, c.relative));
        const std::vector<std::uint8_t> &bytes = fs.files.at(std::u16string(c.file));
        MemoryByteSource source(bytes);
        CollectingSink sink;
        const ReadOptions options{EncodingForList(c.file), std::u16string(FolderOf(c.file))};
        if (SaveFormatFor(c.file) == SaveFormat::Pls)
            (void)ReadPls(source, options, sink);
        else
            (void)ReadM3u(source, options, sink);
        ASSERT_EQ(sink.items.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(sink.items[i].path, entries[i].path);
            const bool titled = entries[i].infoKnown && !entries[i].title.empty();
            ASSERT_EQ(sink.items[i].title.has_value(), titled);
            if (titled) {
                EXPECT_EQ(*sink.items[i].title, entries[i].title);
            }
            const std::int32_t ms =
                entries[i].infoKnown && entries[i].lengthSeconds >= 0 ? entries[i].lengthSeconds * 1000 : -1;
            EXPECT_EQ(sink.items[i].lengthMs, ms);
        }
    }
}

TEST(PlaylistWriters, SaveReplacesTheFileWhole) {
    testing::MemoryFileSystem fs;
    fs.files[u"C:\\Lists\\list.m3u"] = testing::Bytes("#EXTM3U\r\nold.mp3\r\n");
    const WritableEntry entries[] = {{u"C:\\Lists\\new.mp3", u"", -1, false}};
    fs.failWrites = true;
    EXPECT_FALSE(SavePlaylistFile(fs, u"C:\\Lists\\list.m3u", entries, true));
    EXPECT_EQ(fs.files.at(u"C:\\Lists\\list.m3u"), testing::Bytes("#EXTM3U\r\nold.mp3\r\n"));
    fs.failWrites = false;
    ASSERT_TRUE(SavePlaylistFile(fs, u"C:\\Lists\\list.m3u", entries, true));
    EXPECT_EQ(fs.files.at(u"C:\\Lists\\list.m3u"), testing::Bytes("#EXTM3U\r\nnew.mp3\r\n"));
    // The default list's base replaces the file's own folder; absolute saves reduce nothing.
    WriteOptions base;
    base.baseDir = u"C:\\";
    ASSERT_TRUE(SavePlaylistFile(fs, u"C:\\Lists\\Velmor.m3u", entries, true, base));
    EXPECT_EQ(fs.files.at(u"C:\\Lists\\Velmor.m3u"), testing::Bytes("#EXTM3U\r\nLists\\new.mp3\r\n"));
    ASSERT_TRUE(SavePlaylistFile(fs, u"C:\\Lists\\abs.m3u", entries, false, base));
    EXPECT_EQ(fs.files.at(u"C:\\Lists\\abs.m3u"), testing::Bytes("#EXTM3U\r\nC:\\Lists\\new.mp3\r\n"));
}

TEST(PlaylistWriters, WritableEntriesLeaveChainsAndCurtainsOut) {
    testing::SeededRandom random;
    Playlist playlist(random);
    playlist.AppendEntry(u"C:\\a.mp3", u"A", 5);
    playlist.AppendEntry(u"C:\\curtain.mp3", u"C", 1, "http://curtain.example/");
    playlist.AppendHiddenEntry(u"C:\\hidden1.mp3", u"H", 1);
    playlist.AppendEntry(u"C:\\closing.mp3", u"H2", 1);
    playlist.AppendEntry(u"C:\\b.mp3", std::nullopt, -1);
    playlist.SetLastRepeatCount(2);
    const std::vector<WritableEntry> entries = WritableEntriesOf(playlist);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, u"C:\\a.mp3");
    EXPECT_TRUE(entries[0].infoKnown);
    EXPECT_EQ(entries[1].path, u"C:\\b.mp3");
    EXPECT_FALSE(entries[1].infoKnown);
    EXPECT_EQ(entries[1].repeatCount, 2);
    EXPECT_EQ(SaveFormatFor(u"x.PLS"), SaveFormat::Pls);
    EXPECT_EQ(SaveFormatFor(u"x.M3U8"), SaveFormat::M3uUtf8);
    EXPECT_EQ(SaveFormatFor(u"x.m3u"), SaveFormat::M3uAnsi);
}

} // namespace
} // namespace velmor
