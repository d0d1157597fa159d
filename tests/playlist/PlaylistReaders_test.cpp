// The M3U, PLS and "[Reference]" readers: the forms other players and tools write, the
// encodings, chunked delivery, and hostile input (a 1 GB line, huge entry numbers, binary data).
#include "playlist/PlaylistReaders.h"

#include "PlaylistFilesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

using testing::Bytes;

// Runs M3U text through ReadM3u in memory: the text becomes bytes, a memory source feeds them, and
// a collecting sink gathers the items, which the tests compare with literal lists. Pls and the
// read lambda in ReferenceStubs play the same part for the other two forms. The ReadResult is
// dropped here, so the tests that look at skipped lines, stops or counts call the readers with
// their own source and sink. The default base is why relative entries are expected under C:\Lists.
std::vector<PlaylistItem> M3u(std::string_view text, std::u16string_view base = u"C:\\Lists",
                              ListEncoding encoding = ListEncoding::Ansi) {
    // A named vector and not a temporary, so the bytes live as long as the source that reads them.
    const std::vector<std::uint8_t> bytes = Bytes(text);
    MemoryByteSource source(bytes);
    CollectingSink sink;
    (void)ReadM3u(source, {encoding, std::u16string(base)}, sink);
    return sink.items;
}

// The encoding is fixed at ANSI, which is enough because the PLS texts passed in here are plain
// ASCII.
std::vector<PlaylistItem> Pls(std::string_view text, std::u16string_view base = u"C:\\Lists") {
    const std::vector<std::uint8_t> bytes = Bytes(text);
    MemoryByteSource source(bytes);
    CollectingSink sink;
    (void)ReadPls(source, {ListEncoding::Ansi, std::u16string(base)}, sink);
    return sink.items;
}

// One row of an expected list. The views point at string literals, so rows can be written inline.
// A nullopt title means the reader delivers no title at all, which is not the same as an empty
// one, and a lengthMs of -1 stands for an unknown length.
struct Expected {
    std::u16string_view path;
    std::optional<std::u16string_view> title;
    std::int32_t lengthMs;
};

// The size is asserted first because the loop indexes items by the position in expected. A
// mismatch leaves this helper only; the calling test goes on to its next list.
void ExpectItems(const std::vector<PlaylistItem> &items, std::initializer_list<Expected> expected) {
    ASSERT_EQ(items.size(), expected.size());
    std::size_t i = 0;
    for (const Expected &e : expected) {
        // Puts the row number into failure messages, since the same checks run for every row.
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].path, e.path);
        EXPECT_EQ(items[i].title.has_value(), e.title.has_value());
        // A title on one side only has already failed the check above; this guard keeps an empty
        // optional from being dereferenced.
        if (items[i].title && e.title) {
            EXPECT_EQ(*items[i].title, *e.title);
        }
        EXPECT_EQ(items[i].lengthMs, e.lengthMs);
        ++i;
    }
}

TEST(PlaylistReaders, M3uInTheFormsToolsWrite) {
    // Extended M3U with a mark, CR LF, -1 durations, fractions, attributes with a comma in
    // quotes, comments, blank lines and relative, absolute and address entries.
    ExpectItems(M3u("\xEF\xBB\xBF#EXTM3U\r\n"
                    "#EXTINF:-1,Radio \xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE\r\n"
                    "http://radio.example:8000/stream\r\n"
                    "#EXTINF:123.456 tvg-name=\"a, b\" group=\"x\",Artist - Title\r\n"
                    "sub\\track.mp3\r\n"
                    "\r\n"
                    "# a comment\r\n"
                    "#EXTVLCOPT:network-caching=1000\r\n"
                    "#EXTINF:5,\r\n"
                    "D:\\abs.mp3\r\n"
                    "  \\rooted.mp3  \r\n"
                    "file:///C:/A%20B/c%23.mp3\r\n"),
                {{u"http://radio.example:8000/stream", u"Radio Радио", -1},
                 {u"C:\\Lists\\sub\\track.mp3", u"Artist - Title", 123456},
                 {u"D:\\abs.mp3", std::nullopt, 5000},
                 {u"C:\\rooted.mp3", std::nullopt, -1},
                 {u"C:\\A B\\c#.mp3", std::nullopt, -1}});
    // LF and lone CR line ends, no header, lower-case tag, an EXTINF without a path after it.
    ExpectItems(M3u("#extinf:7,Seven\na.mp3\rb.mp3\n#EXTINF:9,Orphan"),
                {{u"C:\\Lists\\a.mp3", u"Seven", 7000}, {u"C:\\Lists\\b.mp3", std::nullopt, -1}});
    // Durations that are not numbers, or too large for milliseconds, are unknown.
    ExpectItems(M3u("#EXTINF:abc,A\na\n#EXTINF:99999999999,B\nb\n#EXTINF:-5,C\nc\n"),
                {{u"C:\\Lists\\a", u"A", -1}, {u"C:\\Lists\\b", u"B", -1}, {u"C:\\Lists\\c", u"C", -1}});
}

// The ANSI expectations hold where the ANSI conversion uses code page 1251, because the
// single-byte path spells its folder name in that page.
TEST(PlaylistReaders, M3uEncodings) {
    // Six bytes, one per letter of the folder name; the UTF-8 form below takes twelve, two per
    // letter.
    const std::string cp1251Path = "C:\\\xCC\xF3\xE7\xFB\xEA\xE0\\a.mp3"; // C:\Музыка\a.mp3
    const std::string utf8Path = "C:\\\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0\\a.mp3";
    // ANSI by default; UTF-8 with a mark, for ".m3u8", or when the first non-ASCII line is
    // valid UTF-8 (tools that write UTF-8 without a mark), which then decides for the file.
    EXPECT_EQ(M3u(cp1251Path)[0].path, u"C:\\Музыка\\a.mp3");
    EXPECT_EQ(M3u(utf8Path)[0].path, u"C:\\Музыка\\a.mp3");
    EXPECT_EQ(M3u(utf8Path, u"", ListEncoding::Utf8)[0].path, u"C:\\Музыка\\a.mp3");
    EXPECT_EQ(M3u("\xEF\xBB\xBF" + utf8Path)[0].path, u"C:\\Музыка\\a.mp3");
    // The order matters. CC must be followed by a continuation byte in UTF-8 and F3 is none, so
    // the first line is not valid UTF-8 and settles the file as ANSI. The second line is then read
    // one character per byte and comes out as different text.
    const auto mixed = M3u(cp1251Path + "\r\n" + utf8Path);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].path, u"C:\\Музыка\\a.mp3");
    EXPECT_NE(mixed[1].path, u"C:\\Музыка\\a.mp3"); // the file was decided ANSI
    // A UTF-8 list keeps invalid bytes visible as U+FFFD instead of dropping the entry.
    EXPECT_EQ(M3u("C:\\\xFF.mp3", u"", ListEncoding::Utf8)[0].path, u"C:\\\uFFFD.mp3");
}

// Items come out by ascending entry number, not in file order: the File lines arrive as 3, 1, 10,
// 2 and are delivered as 1, 2, 3, 10. Gaps in the numbering do not end the list. Keys match in any
// case and with blanks around the equals sign, and for a repeated key such as File1 the first
// value stays.
TEST(PlaylistReaders, PlsInNumberOrder) {
    // Title7 has no File7 and so makes no item. The numbers 0, -2 and 2147483648 are refused, the
    // empty Title3 counts as no title, and File4 is ignored because it stands in another section.
    // Length1=61 becomes 61000 ms.
    ExpectItems(Pls("[playlist]\r\n"
                    "NumberOfEntries=2147483647\r\n"
                    "File3=c.mp3\r\n"
                    "title1=One\r\n"
                    "File1=a.mp3\r\n"
                    "Length1=61\r\n"
                    "File10=http://host/ten\r\n"
                    "Title3=\r\n"
                    "Length3=-1\r\n"
                    "File1=ignored-second.mp3\r\n"
                    "Title7=no file for seven\r\n"
                    "File0=zero is no number\r\n"
                    "File-2=negative\r\n"
                    "File2147483648=too big\r\n"
                    "FILE2 = D:\\two.mp3 \r\n"
                    "Repeat2=3\r\n"
                    "Version=2\r\n"
                    "[other]\r\n"
                    "File4=other-section.mp3\r\n"),
                {{u"C:\\Lists\\a.mp3", u"One", 61000},
                 {u"D:\\two.mp3", std::nullopt, -1},
                 {u"C:\\Lists\\c.mp3", std::nullopt, -1},
                 {u"http://host/ten", std::nullopt, -1}});
    // Repeat1 arrives in the item's info as a pair: the key without its number, and the value
    // still as text.
    const auto items = Pls("[playlist]\nFile1=a\nRepeat1=3\n");
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].info.size(), 1u);
    EXPECT_EQ(items[0].info[0].first, u"Repeat");
    EXPECT_EQ(items[0].info[0].second, u"3");
    // Items come from File keys alone, so a declared count of 2147483647 with no File key still
    // gives an empty list.
    EXPECT_TRUE(Pls("[playlist]\nNumberOfEntries=2147483647\nVersion=2\n").empty());
}

// References are read from Ref1 upwards until a number is not found. Ref7 is never reached because
// the first section has no Ref6, and the Ref6 of the second section does not fill the gap.
TEST(PlaylistReaders, ReferenceStubs) {
    const auto read = [](std::string_view text) {
        const std::vector<std::uint8_t> bytes = Bytes(text);
        MemoryByteSource source(bytes);
        return ReadReference(source);
    };
    const std::vector<std::u16string> refs =
        read("[Reference]\r\n"
             "Ref2=http://host/path/live?id=3\r\n"
             "ref1 = \"http://host/path/stream\"\r\n"
             "Ref3=http://host/a.b/c?x=1\r\n"
             "Ref4=mms://host/x\r\n"
             "Ref5=http://host/file.asf\r\n"
             "Ref7=after the gap\r\n"
             "[Reference]\r\n"
             "Ref6=second section\r\n");
    // An http address whose last path segment has no extension gets one added: "?.wma" without a
    // query, "&=.wma" after an existing one. The dot in the folder a.b does not count as an
    // extension, while file.asf has one and stays as it is, as does the mms address.
    const std::vector<std::u16string> expected = {
        u"http://host/path/stream?.wma", u"http://host/path/live?id=3&=.wma",
        u"http://host/a.b/c?x=1&=.wma", u"mms://host/x", u"http://host/file.asf"};
    EXPECT_EQ(refs, expected);
    EXPECT_TRUE(read("[Reference]\r\nRef2=http://x/\r\n").empty());
    // A value of "?" ends the reading as an absent Ref1 does, so Ref2 is not used. An empty value,
    // in the next check, is only passed over.
    EXPECT_TRUE(read("[Reference]\r\nRef1=?\r\nRef2=http://x/\r\n").empty());
    EXPECT_EQ(read("[Reference]\r\nRef1=\r\nRef2=mms://x\r\n"), std::vector<std::u16string>{u"mms://x"});
    // UTF-16 with its mark, as the profile functions write it.
    std::string utf16 = "\xFF\xFE";
    // Writes each unit low byte first, to match the FF FE mark. The first letter of the Cyrillic
    // name, U+041F, becomes 1F 04.
    for (const char16_t c : std::u16string(u"[Reference]\r\nRef1=C:\\Песня.wma\r\n")) {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    EXPECT_EQ(read(utf16), std::vector<std::u16string>{u"C:\\Песня.wma"});
}

// Bytes made on the fly: a huge file without holding it.
class GeneratedSource final : public ByteSource {
public:
    GeneratedSource(std::string prefix, std::uint64_t fillBytes, char fill, std::string suffix)
        : prefix_(std::move(prefix)), fill_(fill), fillBytes_(fillBytes), suffix_(std::move(suffix)) {}
    // Fills the span as far as the data goes and returns the count; a short count means the end
    // was reached. pos_ runs over prefix, fill and suffix as if they were one file, so a single
    // call can cross both borders.
    std::size_t Read(std::span<std::uint8_t> into) override {
        std::size_t n = 0;
        while (n < into.size()) {
            if (pos_ < prefix_.size()) {
                into[n++] = static_cast<std::uint8_t>(prefix_[pos_++]);
            } else if (pos_ < prefix_.size() + fillBytes_) {
                const std::uint64_t left = prefix_.size() + fillBytes_ - pos_;
                // The smaller value is picked in 64 bits before narrowing, so a large remainder is
                // not cut where size_t has 32 bits. With an 18-byte prefix and a 4096-byte span,
                // the first call takes 18 bytes of prefix and a run of 4078.
                const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(left, into.size() - n));
                std::fill_n(into.begin() + static_cast<std::ptrdiff_t>(n), run, static_cast<std::uint8_t>(fill_));
                n += run;
                pos_ += run;
            } else if (pos_ < prefix_.size() + fillBytes_ + suffix_.size()) {
                into[n++] = static_cast<std::uint8_t>(suffix_[pos_ - prefix_.size() - fillBytes_]);
                ++pos_;
            } else {
                // Leaves n short of the span; the next call returns 0.
                break;
            }
        }
        return n;
    }

private:
    std::string prefix_;
    char fill_;
    std::uint64_t fillBytes_;
    std::string suffix_;
    std::uint64_t pos_ = 0;
};

TEST(PlaylistReaders, HostileInputEndsWithWhatCanBeRead) {
    // A 1 GB line between two good ones is skipped whole, in constant memory.
    {
        // The suffix begins with the line feed that ends the long line, so last.mp3 stands on a
        // line of its own.
        GeneratedSource source("#EXTM3U\nfirst.mp3\n", std::uint64_t{1} << 30, 'x',
                               "\nlast.mp3\n");
        CollectingSink sink;
        // The base is given without a separator; the expected paths show that the reader puts one
        // in.
        const ReadResult result = ReadM3u(source, {ListEncoding::Ansi, u"C:"}, sink);
        ASSERT_EQ(sink.items.size(), 2u);
        EXPECT_EQ(sink.items[0].path, u"C:\\first.mp3");
        EXPECT_EQ(sink.items[1].path, u"C:\\last.mp3");
        // However many reads it spans, the long line counts once.
        EXPECT_EQ(result.skippedLines, 1u);
    }
    // The same for PLS, and a line that never ends.
    {
        // The line too long to keep is Title1. Only that key is lost: the first entry stays
        // without a title, and File2 is read although no line end follows it.
        GeneratedSource source("[playlist]\nFile1=a.mp3\nTitle1=", 200u << 20, 't', "\nFile2=b.mp3");
        CollectingSink sink;
        (void)ReadPls(source, {}, sink);
        ASSERT_EQ(sink.items.size(), 2u);
        EXPECT_FALSE(sink.items[0].title);
        // The long line runs into the end of the data with no line feed. It is dropped too,
        // leaving a.mp3 as the one item.
        GeneratedSource endless("a.mp3\n", 10u << 20, 'y', "");
        CollectingSink rest;
        EXPECT_EQ(ReadM3u(endless, {}, rest).items, 1u);
    }
    // Binary data named .m3u: lines with control characters are no paths.
    std::string garbage;
    std::uint32_t state = 12345;
    for (int i = 0; i < 100000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the fixed start value gives the same bytes on
        // each run. The top byte is used because the low bits of such a generator repeat after
        // short periods.
        state = state * 1103515245u + 12345u;
        garbage.push_back(static_cast<char>(state >> 24));
    }
    // CR and LF are 2 of 256 byte values, so 100000 bytes hold about 100000 * 2 / 256 = 781 line
    // ends.
    const auto items = M3u(garbage);
    for (const PlaylistItem &item : items) {
        for (const char16_t c : item.path)
            EXPECT_GE(c, 0x20u);
    }
    // Of about 800 lines only the odd short run between two line ends is taken.
    EXPECT_LT(items.size(), 100u);
}

TEST(PlaylistReaders, DeliversInChunksAndStopsWhenAsked) {
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "f" + std::to_string(i) + ".mp3\n";
    class Counting final : public PlaylistItemSink {
    public:
        std::vector<std::size_t> chunks;
        std::size_t stopAfter = 0;
        // The chunk is recorded before the comparison, so stopAfter counts the refused chunk as
        // well: with 1, the first call yields 1 < 1 and asks the reader to stop. Zero means never
        // stop.
        bool Items(std::span<PlaylistItem> items) override {
            chunks.push_back(items.size());
            return chunks.size() < stopAfter || stopAfter == 0;
        }
    };
    // Shared by both blocks; each makes its own source, which starts again from the first byte.
    const std::vector<std::uint8_t> bytes = Bytes(text);
    {
        MemoryByteSource source(bytes);
        Counting sink;
        const ReadResult result = ReadM3u(source, {}, sink);
        EXPECT_EQ(result.items, 10000u);
        // Two full chunks make 8192, and the remaining 1808 items are handed over at the end of
        // the data.
        EXPECT_EQ(sink.chunks, (std::vector<std::size_t>{4096, 4096, 1808}));
    }
    {
        MemoryByteSource source(bytes);
        Counting sink;
        sink.stopAfter = 1;
        const ReadResult result = ReadM3u(source, {}, sink);
        EXPECT_TRUE(result.stopped);
        // The items of the chunk that was answered with a stop were delivered, so they count.
        EXPECT_EQ(result.items, 4096u);
    }
}

// The content is asked first and the name decides when the content says nothing: an empty file
// called .M3U8 is still M3U. A name and a content that are both unknown give None.
TEST(PlaylistReaders, FormatByHintOrContent) {
    const auto head = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    EXPECT_EQ(FormatFor(u".m3u", head("a.mp3")), ListFormat::M3u);
    EXPECT_EQ(FormatFor(u".M3U8", head("")), ListFormat::M3u);
    EXPECT_EQ(FormatFor(u".pls", head("[playlist]")), ListFormat::Pls);
    // Content that names a format wins over the name: a ".m3u" holding PLS keys.
    EXPECT_EQ(FormatFor(u".m3u", head("[playlist]\r\nFile1=a")), ListFormat::Pls);
    EXPECT_EQ(FormatFor(u"", head("\xEF\xBB\xBF#EXTM3U")), ListFormat::M3u);
    EXPECT_EQ(FormatFor(u".asx", head("[Reference]")), ListFormat::Reference);
    EXPECT_EQ(FormatFor(u".mp3", head("ID3")), ListFormat::None);
    // Takes a full path as well as a bare extension, in any letter case.
    EXPECT_EQ(EncodingForList(u"C:\\a.M3U8"), ListEncoding::Utf8);
    EXPECT_EQ(EncodingForList(u".m3u"), ListEncoding::Ansi);
}

} // namespace
} // namespace velmor
