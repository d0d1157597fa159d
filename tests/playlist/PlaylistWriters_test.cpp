// The M3U and PLS writers: the file layout, the relative-path rule, and the round trip (every
// writer's output reads back through our readers to the same paths, titles and lengths).
#include "playlist/PlaylistWriters.h"

#include "../platform/MemoryFileSystem.h"
#include "PlaylistFilesTestSupport.h"
#include "PlaylistTestSupport.h"
#include "platform/AnsiPath.h"
#include "platform/CodePage.h"
#include "playlist/ModelLoaderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace velmor {
namespace {

// Tests the M3U and PLS writers in three ways: exact text for small lists, equality of the
// piecewise M3U writer with FormatM3uList, and lists saved to a file system in memory and read
// back. The layout tests come first in this reasoning, since they pin down the FormatM3uList
// output that the piecewise test then takes as its reference. Each list is an array of entries,
// and WriteOptions carries the base folder and the ANSI converters.
TEST(PlaylistWriters, M3uLayout) {
    // Each row is path, title, seconds and whether the info is known. Unknown info drops the whole
    // EXTINF line, so "placeholder" is not written, while known info without a length is written
    // as -1. CR and LF in a title become one blank each, because a real break would split the
    // line. A blank path drops the entry.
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
    // Paths under the base lose it, except #hash.mp3: reduced to the bare name it would start with
    // # and be read back as a comment, so it stays absolute.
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
    // Returns one fixed name whatever it is given, so finding that name in the output shows the
    // converter's result is written as it is.
    shortForm.ansiPath = [](std::u16string_view) { return std::string("C:\\SHORT~1.MP3"); };
    EXPECT_EQ(FormatM3uList(ansi, ListEncoding::Ansi, shortForm), "#EXTM3U\r\nC:\\SHORT~1.MP3\r\n");
}

// The pieces the M3U writer hands out, joined; emit refuses from the piece numbered failAt on.
struct Pieces {
    std::string joined;
    std::size_t count = 0;
    std::size_t longest = 0;
    // No count can exceed this, so by default nothing is refused.
    std::size_t failAt = SIZE_MAX;
    // The count rises before the test, so a refused piece is counted but not joined. With failAt
    // at 2, pieces one and two are accepted and the third call returns false with count at 3.
    bool Emit(std::span<const std::uint8_t> piece) {
        ++count;
        if (count > failAt)
            return false;
        longest = std::max(longest, piece.size());
        joined.append(reinterpret_cast<const char *>(piece.data()), piece.size());
        return true;
    }
};

// The piecewise writer builds plain entries straight into its buffer and every other entry in
// the general form: whatever the entry, its bytes are FormatM3uList's.
TEST(PlaylistWriters, PiecewiseM3uIsTheGeneralFormByteForByte) {
    // Exactly 1040 units: 9 for the folder, 1027 letters and 4 for the extension. A row below adds
    // one unit to try the next length too.
    const std::u16string longPath = u"C:\\Music\\" + std::u16string(1040 - 9 - 4, u'p') + u".mp3";
    const std::u16string longTitle(400, u't');
    // The surrogate pair takes units 400 and 401, so a cut after 400 units would fall between its
    // halves.
    const std::u16string pairAtCut = std::u16string(399, u'x') + u"\U0001F3B5 tail";
    // The rows go in groups: length limits, characters inside and outside the code page, line
    // breaks, texts at and just past 400 and 1040 units, blank and comment-like paths, and paths
    // that do or do not fall under the base. In the D: row, 3 + 1037 units come before the
    // surrogate pair, which therefore starts right after unit 1040. A new shortcut in the writer
    // needs a row on each side of its condition.
    const WritableEntry entries[] = {
        {u"C:\\Music\\a.mp3", u"Artist - Song", 12, true},
        {u"C:\\Music\\sub\\b.mp3", u"placeholder\r\nnot written", -1, false},
        {u"C:\\Music\\c.mp3", u"", 0, true},
        {u"C:\\Music\\d.mp3", u"negative", -7, true},
        {u"C:\\Music\\e.mp3", u"max", INT32_MAX, true},
        {u"C:\\Music\\f.mp3", u"min", INT32_MIN, true},
        {u"C:\\Music\\Музыка\\Песня.mp3", u"Песня", 200, true},
        {u"C:\\Music\\g.mp3", u"Кириллица в названии", 1, true},
        {u"C:\\Music\\日本\\歌.mp3", u"日本語 title outside the code page", 5, true},
        {u"C:\\Music\\café.mp3", u"naïve", 5, true},
        {u"C:\\Music\\h.mp3", u"emoji \U0001F3B5 and a lone \xD800 surrogate", 5, true},
        {u"C:\\Music\\i.mp3", u"Title\r\nwith a break", 3, true},
        {u"C:\\Music\\j\nk.mp3", u"path cut at the break", 3, true},
        {u"C:\\Music\\l.mp3\r", u"path ends in CR", 3, true},
        {u"C:\\Music\\del\x7F.mp3", u"tab\tand nul\0inside", 3, true},
        {u"C:\\Music\\x\x80.mp3", u"first unit past ASCII", 3, true},
        {longPath, longTitle, 9, true},
        {longPath + u"q", longTitle + u"u", 9, true},
        {u"C:\\Music\\" + std::u16string(3000, u'z'), u"much too long", 9, true},
        {u"D:\\" + std::u16string(1037, u'y') + u"\U0001F3B5", pairAtCut, 9, true},
        {u"C:\\Music\\long title.mp3", longTitle + u"u", 9, true},
        {u"C:\\Music\\pair at the cut.mp3", pairAtCut, 9, true},
        {u"C:\\Music\\" + std::u16string(3000, u'w'), u"", -1, false},
        {u"C:\\Music\\" + std::u16string(1039 - 9, u'Ж'), u"Ж", 9, true},
        {u"C:\\Music\\" + std::u16string(1040 - 9, u'Ж'), u"ЖЖ", 9, true},
        {u"C:\\Music\\Ёлка №5 – «ёж».mp3", u"Ёлка №5 – «ёж» € ™", 9, true},
        {u"C:\\Music\\Ж\u0098.mp3", u"\u0098 has no character", 9, true},
        {u"C:\\Music\\Жé.mp3", u"Ж and é", 9, true},
        {u"C:\\Music\\ascii.mp3", u"Заголовок only", 9, true},
        {u"C:\\Музыка\\title ascii.mp3", u"ascii title", 9, true},
        {u"C:\\Music\\\uFFFF\uE000.mp3", u"\uFFFD", 9, true},
        {u"", u"empty path", 1, true},
        {u"   ", u"blank path", 1, true},
        {u"\t", u"tab path", 1, true},
        {u" lead.mp3", u"leading blank", 1, true},
        {u"\tlead.mp3", u"leading tab", 1, true},
        {u"#hash.mp3", u"comment-like, no folder", 1, true},
        {u"C:\\Music\\#hash.mp3", u"reduces to a comment", 1, true},
        {u"C:\\Other\\#hash.mp3", u"same drive", 1, true},
        {u"C:\\music\\case.mp3", u"other case stays whole", 1, true},
        {u"C:\\Music", u"the base itself", 1, true},
        {u"C:\\Music\\", u"the base and a separator", 1, true},
        {u"D:\\Other\\b.mp3", u"other drive", 4, true},
        {u"\\\\server\\share\\n.mp3", u"network", -1, true},
        {u"http://radio.example/stream?a=1&b=%20", u"Radio", -1, true},
        {u"cda://E,3", u"", -1, false},
    };
    // The player's ANSI rule stands in as a converter that marks what it was given.
    WriteOptions marked;
    // The brackets make each conversion visible. If the piecewise writer skipped the converter, or
    // gave it a different text than the general form does, the bytes would differ.
    marked.ansiPath = [](std::u16string_view p) { return "<" + WideToAnsi(p) + ">"; };
    marked.ansiTitle = [](std::u16string_view t) { return "{" + WideToAnsi(t) + "}"; };
    // And the player's own rule: the code page's bytes for a path it holds, else a short form.
    WriteOptions player;
    // The inner callback supplies the short name for a path the code page cannot hold. It is a
    // fixed string, so no file has to exist.
    player.ansiPath = [](std::u16string_view p) {
        return ToAnsiPath(p, [](std::u16string_view) { return std::u16string(u"C:\\SHORT~1.MP3"); });
    };
    // Tells the writer that ansiPath returns the plain code page bytes for a path the code page
    // holds. The marked options leave it unset, since their brackets would make it untrue.
    player.ansiPathKeepsHeldPaths = true;
    enum class Ansi { Plain, Marked, Player };
    struct Case {
        std::u16string_view baseDir;
        Ansi ansi;
    };
    // Covers the spellings of a base: none, with and without a closing separator, with a forward
    // slash, and a drive root that no entry lies under.
    constexpr Case kCases[] = {{u"", Ansi::Plain},          {u"C:\\Music", Ansi::Plain},
                               {u"C:\\Music\\", Ansi::Marked}, {u"C:/Music", Ansi::Player},
                               {u"Z:\\", Ansi::Marked},      {u"C:\\Music", Ansi::Player}};
    // A size of 1 puts a border after each byte, inside CR LF pairs and multi-byte characters too,
    // so text carried over a border wrongly shows up.
    constexpr std::size_t kPieceSizes[] = {1, 3, 64, 1500, kM3uPieceBytes};
    for (const Case &c : kCases) {
        WriteOptions options = c.ansi == Ansi::Marked   ? marked
                               : c.ansi == Ansi::Player ? player
                                                        : WriteOptions{};
        // Set on the copy, so marked and player can be used again by later cases.
        options.baseDir = c.baseDir;
        for (const ListEncoding encoding : {ListEncoding::Utf8, ListEncoding::Ansi}) {
            // Built once for all piece sizes, because the size must not change the bytes.
            const std::string general = FormatM3uList(entries, encoding, options);
            for (const std::size_t pieceBytes : kPieceSizes) {
                SCOPED_TRACE(std::string(c.baseDir.begin(), c.baseDir.end()) + " ansi " +
                             std::to_string(static_cast<int>(c.ansi)) + " encoding " +
                             std::to_string(static_cast<int>(encoding)) + " pieces of " +
                             std::to_string(pieceBytes));
                Pieces pieces;
                ASSERT_TRUE(WriteM3uList(
                    WalkOf(std::span<const WritableEntry>(entries)), encoding, options,
                    [&](std::span<const std::uint8_t> p) { return pieces.Emit(p); }, pieceBytes));
                EXPECT_EQ(pieces.joined, general);
                EXPECT_LE(pieces.longest, pieceBytes);
                // The division rounds up, so every piece but the last has to be full: 2500 bytes
                // in pieces of 1000 give (2500 + 999) / 1000 = 3. A writer that handed out short
                // pieces on the way would pass the two checks above and fail here.
                EXPECT_EQ(pieces.count, (general.size() + pieceBytes - 1) / pieceBytes);
            }
        }
    }
    // The general form is what the layout test holds; a few of these in plain view.
    WriteOptions base;
    base.baseDir = u"C:\\Music";
    const std::string utf8 = FormatM3uList(entries, ListEncoding::Utf8, base);
    // The search text starts with the line end before it, so a match is a whole line and not the
    // tail of another. Any negative length is written as -1, down to INT32_MIN.
    EXPECT_NE(utf8.find("\r\n#EXTINF:-1,negative\r\nd.mp3\r\n"), std::string::npos);
    EXPECT_NE(utf8.find("\r\n#EXTINF:2147483647,max\r\ne.mp3\r\n"), std::string::npos);
    EXPECT_NE(utf8.find("\r\n#EXTINF:-1,min\r\nf.mp3\r\n"), std::string::npos);
    EXPECT_NE(utf8.find("\r\n#EXTINF:1,comment-like, no folder\r\n.\\#hash.mp3\r\n"), std::string::npos);
    EXPECT_NE(utf8.find("\r\n#EXTINF:1,reduces to a comment\r\nC:\\Music\\#hash.mp3\r\n"),
              std::string::npos);
    // A path ends at its first line break, so j\nk.mp3 is written as j. A title keeps its text and
    // gets blanks instead.
    EXPECT_NE(utf8.find("\r\n#EXTINF:3,path cut at the break\r\nj\r\n"), std::string::npos);
    EXPECT_EQ(utf8.find("empty path"), std::string::npos);
    EXPECT_EQ(utf8.find("blank path"), std::string::npos);
    const std::string ansi = FormatM3uList(entries, ListEncoding::Ansi, base);
    EXPECT_NE(ansi.find("\r\n#EXTINF:200,\xCF\xE5\xF1\xED\xFF\r\n\xCC\xF3\xE7\xFB\xEA\xE0\\\xCF\xE5\xF1\xED\xFF.mp3\r\n"),
              std::string::npos);
    // Each character that the code page does not hold becomes one question mark.
    EXPECT_NE(ansi.find("\r\n#EXTINF:5,na?ve\r\ncaf?.mp3\r\n"), std::string::npos);
}

// A piece that cannot be written ends the list: nothing more is handed on, and the writer says so.
TEST(PlaylistWriters, PiecewiseM3uStopsAtTheFirstRefusedPiece) {
    // About 15900 bytes in all, or 16 pieces of 1000, so there is plenty left to write when the
    // third piece is refused.
    std::vector<WritableEntry> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back({u"C:\\Music\\" + std::u16string(50, u'a') + u".mp3", u"T", i, true});
    Pieces pieces;
    pieces.failAt = 2;
    EXPECT_FALSE(WriteM3uList(
        WalkOf(std::span<const WritableEntry>(entries)), ListEncoding::Utf8, {},
        [&](std::span<const std::uint8_t> p) { return pieces.Emit(p); }, 1000));
    // Two pieces taken and one refused. A fourth call would raise this to 4, so it also shows that
    // the writer did not try again.
    EXPECT_EQ(pieces.count, 3u);
    EXPECT_EQ(pieces.joined,
              FormatM3uList(entries, ListEncoding::Utf8, {}).substr(0, 2000));
    // Through a file system: a refused piece leaves the old list in place.
    testing::MemoryFileSystem fs;
    fs.files[u"C:\\Lists\\list.m3u8"] = testing::Bytes("old");
    // The lambda passes the first piece on and then reports failure, so new bytes have already
    // been handed over when the write is given up. The false from WriteM3uList goes back through
    // the callback, and the old content has to survive.
    EXPECT_FALSE(fs.WriteFileReplacingInPieces(u"C:\\Lists\\list.m3u8", [&](const ByteEmitter &emit) {
        return WriteM3uList(WalkOf(std::span<const WritableEntry>(entries)), ListEncoding::Utf8,
                            {}, [&](std::span<const std::uint8_t> p) { return emit(p) && false; });
    }));
    EXPECT_EQ(fs.files.at(u"C:\\Lists\\list.m3u8"), testing::Bytes("old"));
}

TEST(PlaylistWriters, PlsLayout) {
    // The last number is the repeat count, and zero writes no Repeat line. The entry without a
    // path uses up no number, so the fourth row becomes File3 and NumberOfEntries is 3.
    const WritableEntry entries[] = {
        {u"C:\\Lists\\a.mp3", u"A", 61, true, 0},
        {u"C:\\Music\\b.mp3", u"", -1, false, 2},
        {u"", u"no path", 1, true, 0},
        {u"E:\\c.mp3", u"C", -1, true, 0},
    };
    WriteOptions options;
    options.baseDir = u"C:\\Lists";
    // A path on the base's drive but outside its folder loses only the drive, giving \Music\b.mp3;
    // one on another drive stays whole. Unknown info leaves out both Title and Length, while a
    // known entry without a length gets -1.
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
    // The names carry characters that mean something in a list or an address: #, %, &, a comma and
    // an equals sign. A reader that decoded "100% pure" or split a title at a later comma would
    // fail here. The Cyrillic row also needs an ANSI code page that holds those letters.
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
    // The last case puts the list on D:, so the entries on C: have nothing to be relative to, and
    // its upper-case extension must still choose UTF-8.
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
        // Encoding and base folder are worked out from the file name alone. The folder must be the
        // one the save reduced the paths by, or relative entries would resolve elsewhere.
        const ReadOptions options{EncodingForList(c.file), std::u16string(FolderOf(c.file))};
        if (SaveFormatFor(c.file) == SaveFormat::Pls)
            (void)ReadPls(source, options, sink);
        else
            (void)ReadM3u(source, options, sink);
        // Asserted, as the loop below indexes both lists with one counter; it also shows that no
        // entry was dropped.
        ASSERT_EQ(sink.items.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(sink.items[i].path, entries[i].path);
            // An empty title comes back as no title, whether or not the info was known.
            const bool titled = entries[i].infoKnown && !entries[i].title.empty();
            ASSERT_EQ(sink.items[i].title.has_value(), titled);
            if (titled) {
                EXPECT_EQ(*sink.items[i].title, entries[i].title);
            }
            // Entries are written in whole seconds and read in milliseconds: 7200 comes back as
            // 7200000. Unknown info or a negative length comes back as -1.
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
    // The failing save comes first, so the check after it can show that the old bytes are still
    // whole.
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
    // The same base is passed, but false for relative wins and the path stays whole.
    ASSERT_TRUE(SavePlaylistFile(fs, u"C:\\Lists\\abs.m3u", entries, false, base));
    EXPECT_EQ(fs.files.at(u"C:\\Lists\\abs.m3u"), testing::Bytes("#EXTM3U\r\nC:\\Lists\\new.mp3\r\n"));
}

// Two of the five entries remain. The one appended with an address is left out, and so are the
// hidden entry and closing.mp3 after it: a hidden entry and the plain one that follows count as
// one chain.
TEST(PlaylistWriters, WritableEntriesLeaveChainsAndCurtainsOut) {
    testing::SeededRandom random;
    Playlist playlist(random);
    playlist.AppendEntry(u"C:\\a.mp3", u"A", 5);
    playlist.AppendEntry(u"C:\\curtain.mp3", u"C", 1, "http://curtain.example/");
    playlist.AppendHiddenEntry(u"C:\\hidden1.mp3", u"H", 1);
    playlist.AppendEntry(u"C:\\closing.mp3", u"H2", 1);
    playlist.AppendEntry(u"C:\\b.mp3", std::nullopt, -1);
    // Applies to the entry appended last, so it has to come right after b.mp3.
    playlist.SetLastRepeatCount(2);
    const std::vector<WritableEntry> entries = WritableEntriesOf(playlist);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, u"C:\\a.mp3");
    EXPECT_TRUE(entries[0].infoKnown);
    EXPECT_EQ(entries[1].path, u"C:\\b.mp3");
    // Appended without a title and with length -1, so its info counts as unknown and an M3U save
    // would write only its path.
    EXPECT_FALSE(entries[1].infoKnown);
    EXPECT_EQ(entries[1].repeatCount, 2);
    // Only the extension decides, in any letter case.
    EXPECT_EQ(SaveFormatFor(u"x.PLS"), SaveFormat::Pls);
    EXPECT_EQ(SaveFormatFor(u"x.M3U8"), SaveFormat::M3uUtf8);
    EXPECT_EQ(SaveFormatFor(u"x.m3u"), SaveFormat::M3uAnsi);
}

} // namespace
} // namespace velmor
