// ID3 tag reading and writing: every tag version and text encoding the field mapping meets.
#include "media/Id3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace velmor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends characters as raw bytes with no terminator, so a frame id takes up exactly its three or
// four letters.
void Put(Bytes &b, std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
}

// Builds one frame: id, body size, flags, body. The size counts the body alone, without the frame
// header. A 300-byte body is stored as 00 01 2C in 2.2, 00 00 01 2C in 2.3 and 00 00 02 2C in 2.4,
// so a reader that mixes up the versions gets a wrong length for any body over 127 bytes.
Bytes Frame(int major, std::string_view id, const Bytes &body, std::uint16_t flags = 0) {
    Bytes f;
    Put(f, id);
    const auto n = static_cast<std::uint32_t>(body.size());
    if (major == 2) {
        f.insert(f.end(), {std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    } else if (major == 3) {
        f.insert(f.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                           std::uint8_t(n)});
    } else {
        // 2.4 sizes are syncsafe: seven bits per byte with the top bit clear. The shift binds
        // tighter than the mask, so each group is shifted down first and then cut to seven bits.
        f.insert(f.end(), {std::uint8_t(n >> 21 & 0x7F), std::uint8_t(n >> 14 & 0x7F),
                           std::uint8_t(n >> 7 & 0x7F), std::uint8_t(n & 0x7F)});
    }
    // 2.2 frame headers are six bytes and have no flags field, so the flags argument has no effect
    // there; later versions have ten-byte headers.
    if (major > 2)
        f.insert(f.end(), {std::uint8_t(flags >> 8), std::uint8_t(flags)});
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// Puts the ten-byte tag header in front of the frames. The tag size is syncsafe in all versions,
// unlike the frame sizes, and leaves out the header itself. A nonzero size replaces the true
// length, which lets a test make the header lie; 0 means the real size.
Bytes Tag(int major, const Bytes &frames, std::uint8_t flags = 0, std::uint32_t size = 0) {
    Bytes t{'I', 'D', '3', std::uint8_t(major), 0, flags};
    const std::uint32_t n = size ? size : static_cast<std::uint32_t>(frames.size());
    t.insert(t.end(), {std::uint8_t(n >> 21 & 0x7F), std::uint8_t(n >> 14 & 0x7F),
                       std::uint8_t(n >> 7 & 0x7F), std::uint8_t(n & 0x7F)});
    t.insert(t.end(), frames.begin(), frames.end());
    return t;
}

// The BOM can be left out, but text frames with encoding byte 1 need it to tell the byte order.
// Code units are written one by one, so surrogate pairs pass through unchanged.
Bytes Utf16Le(std::u16string_view s, bool bom = true) {
    Bytes b;
    if (bom)
        b = {0xFF, 0xFE};
    for (char16_t c : s)
        b.insert(b.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
    return b;
}
// Writes no BOM: encoding 2 fixes the byte order, and a caller that wants encoding 1 with
// big-endian text has to add FE FF itself.
Bytes Utf16Be(std::u16string_view s) {
    Bytes b;
    for (char16_t c : s)
        b.insert(b.end(), {std::uint8_t(c >> 8), std::uint8_t(c)});
    return b;
}
// Body of a text frame: the encoding byte, then the text. 0 is Latin-1, 1 UTF-16 with a BOM, 2
// UTF-16BE without one, 3 UTF-8. The payload must already be in that encoding, as nothing is
// converted here.
Bytes Text(std::uint8_t encoding, const Bytes &payload) {
    Bytes b{encoding};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
// Inserts the 0x00 after every 0xFF, as an unsynchronised tag stores it.
Bytes Unsync(const Bytes &in) {
    Bytes out;
    for (std::uint8_t b : in) {
        out.push_back(b);
        if (b == 0xFF)
            out.push_back(0);
    }
    return out;
}
Bytes Utf8(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
// For literals with a NUL inside, which the overload above would cut at the first NUL. The count
// must match the literal by hand: "eng\0hi" is 6, three letters of language, an empty
// description's terminator and two letters of text.
Bytes Utf8(const char *s, std::size_t n) {
    return Utf8(std::string_view(s, n));
}

TEST(Id3, ReadsEveryEncodingAndVersion) {
    struct Case {
        const char *name;
        Bytes tag;
        const char *field;
        std::u16string want;
    };
    // In the data-length case, flags 0x0003 mean a four-byte length and a stuffed body. The length
    // 4 counts the bytes after unstuffing: 00 41 FF 00 42 shrinks to 00 41 FF 42, the encoding
    // byte and three Latin-1 characters. In the whole-tag case the frame size stays 4, its value
    // before stuffing, while the tag size counts the added zero.
    const Case kCases[] = {
        {"2.3 UTF-16 BOM", Tag(3, Frame(3, "TIT2", Text(1, Utf16Le(u"Песня")))), "title", u"Песня"},
        {"2.3 UTF-16 big-endian BOM",
         Tag(3, Frame(3, "TPE1",
                      Text(1,
                           [] {
                               Bytes b{0xFE, 0xFF};
                               auto t = Utf16Be(u"Группа");
                               b.insert(b.end(), t.begin(), t.end());
                               return b;
                           }()))),
         "artist", u"Группа"},
        {"2.4 UTF-16BE", Tag(4, Frame(4, "TALB", Text(2, Utf16Be(u"Альбом")))), "album", u"Альбом"},
        {"2.4 UTF-8", Tag(4, Frame(4, "TPE2", Text(3, Utf8("Сборник")))), "albumartist",
         u"Сборник"},
        {"2.3 Latin-1", Tag(3, Frame(3, "TCOM", Text(0, {'C', 0xE9, 'z'}))), "composer",
         u"C\u00E9z"},
        {"2.2 ids", Tag(2, Frame(2, "TT2", Text(0, Utf8("Old")))), "title", u"Old"},
        {"2.2 comment", Tag(2, Frame(2, "COM", Text(0, Utf8("eng\0hi", 6)))), "comment", u"hi"},
        {"2.4 TDRC cut to year", Tag(4, Frame(4, "TDRC", Text(3, Utf8("2021-05-01")))), "year",
         u"2021"},
        {"2.3 TYER", Tag(3, Frame(3, "TYER", Text(0, Utf8("1999")))), "year", u"1999"},
        {"genre by number", Tag(3, Frame(3, "TCON", Text(0, Utf8("(17)")))), "genre", u"Rock"},
        {"genre bare number", Tag(4, Frame(4, "TCON", Text(3, Utf8("8")))), "genre", u"Jazz"},
        {"genre refined", Tag(3, Frame(3, "TCON", Text(0, Utf8("(17)Prog")))), "genre", u"Prog"},
        {"2.4 multiple values", Tag(4, Frame(4, "TPE1", Text(3, Utf8("A\0B", 3)))), "artist",
         u"A; B"},
        {"track and disc", Tag(3, Frame(3, "TRCK", Text(0, Utf8("3/12")))), "track", u"3/12"},
        {"TXXX replay gain",
         Tag(3, Frame(3, "TXXX", Text(0, Utf8("REPLAYGAIN_TRACK_GAIN\0-6.50 dB", 30)))),
         "replaygain_track_gain", u"-6.50 dB"},
        {"2.4 data length + frame unsync",
         Tag(4, Frame(4, "TIT2", {0, 0, 0, 4, 0, 'A', 0xFF, 0x00, 'B'}, 0x0003)), "title",
         u"A\u00FFB"},
        {"2.3 whole-tag unsync", Tag(3, Unsync(Frame(3, "TIT2", {0, 'x', 0xFF, 'y'})), 0x80),
         "title", u"x\u00FFy"},
    };
    for (const Case &c : kCases) {
        // A new map for each case, so a field left by an earlier tag can't satisfy a later one. A
        // field the parser didn't set reads as empty below and fails, because no expected value is
        // empty.
        TagFields f;
        ASSERT_TRUE(ParseId3v2(c.tag, f)) << c.name;
        EXPECT_EQ(f[c.field], c.want) << c.name;
    }
}

// A COMM body is language, description, NUL, text. The described comment comes first, so simply
// keeping the first COMM would give the iTunNORM value instead of the one with an empty
// description.
TEST(Id3, PlainCommentBeatsDescribedOnes) {
    Bytes frames = Frame(3, "COMM", Text(0, Utf8("engiTunNORM\0 0000", 17)));
    const Bytes plain = Frame(3, "COMM", Text(1, [] {
                                  Bytes b{'r', 'u', 's'};
                                  // The empty description is still a BOM followed by a two-byte
                                  // terminator, and the text after it carries its own BOM.
                                  auto d = Utf16Le(u"");
                                  b.insert(b.end(), d.begin(), d.end());
                                  b.insert(b.end(), {0, 0});
                                  auto t = Utf16Le(u"Отзыв");
                                  b.insert(b.end(), t.begin(), t.end());
                                  return b;
                              }()));
    frames.insert(frames.end(), plain.begin(), plain.end());
    TagFields f;
    ASSERT_TRUE(ParseId3v2(Tag(3, frames), f));
    EXPECT_EQ(f["comment"], u"Отзыв");
}

TEST(Id3, DamagedTagsKeepWhatWasReadAndStayInBounds) {
    Bytes frames = Frame(3, "TIT2", Text(0, Utf8("Kept")));
    Bytes bad = Frame(3, "TPE1", Text(0, Utf8("Lost")));
    // Index 4 is the top byte of the frame's size, after the four id letters, so the claim becomes
    // 0x7F000005 bytes for a body of five.
    bad[4] = 0x7F; // frame claims ~2 GB
    frames.insert(frames.end(), bad.begin(), bad.end());
    TagFields f;
    // The header claims far more than the buffer holds, as a huge ID3 size in a file does.
    ASSERT_TRUE(ParseId3v2(Tag(3, frames, 0, 0x0FFFFFFF), f));
    EXPECT_EQ(f["title"], u"Kept");
    EXPECT_EQ(f.count("artist"), 0u);

    // An odd-length UTF-16 value and an unknown encoding byte neither crash nor leak.
    TagFields g;
    // After the BOM come one whole code unit and a stray byte; the stray byte is dropped and "a"
    // remains.
    ASSERT_TRUE(ParseId3v2(Tag(3, Frame(3, "TIT2", {1, 0xFF, 0xFE, 'a', 0, 'b'})), g));
    EXPECT_EQ(g["title"], u"a");
    // The same map is used again on purpose: a frame with encoding 9 still lets the parse succeed
    // but must leave the earlier title alone.
    ASSERT_TRUE(ParseId3v2(Tag(3, Frame(3, "TIT2", {9, 'x'})), g));
    EXPECT_EQ(g["title"], u"a");
}

TEST(Id3, HeaderSize) {
    struct Case {
        Bytes header;
        std::optional<std::uint64_t> want;
    };
    // The result covers the whole tag, not just the size field. 02 01 is 2 * 128 + 1 = 257, plus
    // the ten-byte header. With the footer flag 0x10 another ten bytes follow the body, so 16
    // becomes 36. Four 7F bytes are the largest size the field can hold.
    const Case kCases[] = {
        {{'I', 'D', '3', 3, 0, 0, 0, 0, 0x02, 0x01}, 257 + 10},
        {{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 0x10}, 16 + 20}, // footer
        {{'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, 0x0FFFFFFFull + 10},
        {{'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0}, std::nullopt}, // not syncsafe
        {{'I', 'D', '3', 5, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {{'I', 'D', '3', 3, 0xFF, 0, 0, 0, 0, 0}, std::nullopt},
        {{'T', 'A', 'G', 3, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {{'I', 'D', '3'}, std::nullopt},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Id3v2TotalSize(c.header), c.want);
}

TEST(Id3, Version1AddsOnlyMissingFields) {
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAGTitle", 8);
    // Fields have fixed places: title at 3, artist at 33, album at 63, year at 93, comment at 97.
    // The trailing spaces are padding and must not show up in the value.
    std::memcpy(b.data() + 33, "Artist  ", 8);
    std::memcpy(b.data() + 93, "1987", 4);
    // Byte 126 counts as a track number only because byte 125 is zero; otherwise both would belong
    // to the comment.
    b[126] = 7;
    b[127] = 17;
    // The title is already set, as if a version 2 tag had been read first, so the version 1 title
    // must not replace it.
    TagFields f{{"title", u"From v2"}};
    ASSERT_TRUE(ParseId3v1(b, f));
    EXPECT_EQ(f["title"], u"From v2");
    EXPECT_EQ(f["artist"], u"Artist");
    EXPECT_EQ(f["year"], u"1987");
    EXPECT_EQ(f["track"], u"7");
    EXPECT_EQ(f["genre"], u"Rock");
    b[0] = 'X';
    EXPECT_FALSE(ParseId3v1(b, f));
}

TEST(Id3, BuiltTagsReadBack) {
    TagFields in;
    // Widening the name character by character is correct only for ASCII names. Every field gets a
    // different value, so two fields mapped to the same frame would show up as a mismatch.
    for (std::string_view name : Id3FieldNames())
        in[std::string(name)] = u"Значение " + std::u16string(name.begin(), name.end());
    in["genre"] = u"Электроника";
    TagFields out;
    ASSERT_TRUE(ParseId3v2(BuildId3v2(in, 16), out));
    // Whole maps are compared, so a lost field fails as well as an extra one. The year is cut by
    // characters, not parsed: its value comes back as "Знач".
    EXPECT_EQ(out, [&] {
        TagFields w = in;
        w["year"] = w["year"].substr(0, 4); // TDRC holds a date
        return w;
    }());

    // Each value meets a limit of version 1: the title is cut to 30 characters, the track is one
    // byte and loses its total, the genre is matched without regard to case and stored as a
    // number, and each character outside Latin-1 becomes one question mark.
    TagFields v1in{{"title", u"Ünïcode Title longer than thirty chars"},
                   {"track", u"12/20"},
                   {"genre", u"jazz"},
                   {"artist", u"Кто"}};
    TagFields v1;
    ASSERT_TRUE(ParseId3v1(BuildId3v1(v1in), v1));
    EXPECT_EQ(v1["title"], u"Ünïcode Title longer than thir");
    EXPECT_EQ(v1["track"], u"12");
    EXPECT_EQ(v1["genre"], u"Jazz");
    EXPECT_EQ(v1["artist"], u"???");
}

// Where `part` starts in `whole`, or npos.
std::size_t Find(const Bytes &whole, const Bytes &part) {
    // An empty part is found at 0, so callers should pass real bytes.
    const auto it = std::search(whole.begin(), whole.end(), part.begin(), part.end());
    return it == whole.end() ? std::string::npos : static_cast<std::size_t>(it - whole.begin());
}
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Id3, EditReplacesOnlyChangedFieldsAndKeepsEveryOtherFrame) {
    for (const int major : {2, 3, 4}) {
        const bool v22 = major == 2;
        // The factor 7 is odd, so 300 steps go through every byte value, and a length over 127
        // makes the 2.3 and 2.4 size encodings differ.
        Bytes picture(300);
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<std::uint8_t>(i * 7);
        // Frames the player does not change, in a deliberate order around the changed ones.
        const Bytes kept[] = {
            Frame(major, v22 ? "PIC" : "APIC", picture,
                  v22 ? 0 : 0x0040 /* 2.4 grouped, 2.3 encrypted: copied unread */),
            Frame(major, v22 ? "TXX" : "TXXX", Text(0, Utf8("MyKey\0mine", 10))),
            Frame(major, v22 ? "COM" : "COMM", Text(0, Utf8("engiTunNORM\0 00 11", 18))),
            Frame(major, v22 ? "ULT" : "USLT", Text(0, Utf8("deu\0la la", 9))),
            Frame(major, v22 ? "TP1" : "TPE1", Text(0, Utf8("Artist"))),
        };
        const Bytes oldTitle = Frame(major, v22 ? "TT2" : "TIT2", Text(0, Utf8("Old")));
        const Bytes oldGain =
            Frame(major, v22 ? "TXX" : "TXXX", Text(0, Utf8("REPLAYGAIN_TRACK_GAIN\0-1 dB", 27)));
        const Bytes oldComment = Frame(major, v22 ? "COM" : "COMM", Text(0, Utf8("rus\0old", 7)));
        // Changed and kept frames alternate, and 64 zero bytes of padding end the list, so the
        // editor must also recognise where the frames stop.
        Bytes frames = Concat({kept[0], oldTitle, kept[1], oldGain, kept[2], oldComment, kept[3],
                               kept[4], Bytes(64, 0)});
        const TagFields changes{{"title", u"Новое"},
                                {"replaygain_track_gain", u"-2 dB"},
                                {"comment", u"Свежий"},
                                {"album", u""}}; // removing an absent field changes nothing
        const auto out = EditId3v2(Tag(major, frames), changes);
        ASSERT_TRUE(out) << major;
        EXPECT_EQ((*out)[3], major);
        // Starting at 0 is enough for the first frame, since the tag header keeps every frame at
        // offset 10 or later.
        std::size_t last = 0;
        for (const Bytes &k : kept) {
            const std::size_t at = Find(*out, k);
            EXPECT_NE(at, std::string::npos) << major;
            EXPECT_GT(at, last) << "kept frames stay in order, " << major;
            last = at;
        }
        for (const Bytes &gone : {oldTitle, oldGain, oldComment})
            EXPECT_EQ(Find(*out, gone), std::string::npos) << major;
        TagFields f;
        ASSERT_TRUE(ParseId3v2(*out, f));
        EXPECT_EQ(f["title"], u"Новое") << major;
        EXPECT_EQ(f["artist"], u"Artist") << major;
        EXPECT_EQ(f["comment"], u"Свежий") << major;
        EXPECT_EQ(f["replaygain_track_gain"], u"-2 dB") << major;
        EXPECT_EQ(f.count("album"), 0u);
        // The replacements keep the old description's spelling and the comment's language.
        EXPECT_NE(Find(*out, Utf8("REPLAYGAIN_TRACK_GAIN")), std::string::npos) << major;
        // No kept frame uses "rus", so these letters can only come from the rewritten comment.
        EXPECT_NE(Find(*out, Utf8("rus")), std::string::npos) << major;
        // New 2.4 text is UTF-8; earlier versions have no UTF-8, so UTF-16 with a BOM.
        EXPECT_NE(Find(*out, major == 4 ? Text(3, Utf8("Новое")) : Text(1, Utf16Le(u"Новое"))),
                  std::string::npos)
            << major;
    }
}

// The artist has two frames with another frame between them; removing only the first would leave
// "B" behind.
TEST(Id3, EditRemovesEveryFrameOfAnEmptiedField) {
    const Bytes tdat = Frame(3, "TDAT", Text(0, Utf8("0105")));
    const Bytes frames =
        Concat({Frame(3, "TPE1", Text(0, Utf8("A"))), tdat, Frame(3, "TYER", Text(0, Utf8("1999"))),
                Frame(3, "TPE1", Text(0, Utf8("B")))});
    const auto out = EditId3v2(Tag(3, frames), {{"artist", u""}, {"year", u"2001"}});
    ASSERT_TRUE(out);
    TagFields f;
    ASSERT_TRUE(ParseId3v2(*out, f));
    EXPECT_EQ(f.count("artist"), 0u);
    EXPECT_EQ(f["year"], u"2001");
    EXPECT_NE(Find(*out, tdat), std::string::npos); // the day and month are no field of ours
    // The exact frame is expected, so an ASCII value in a 2.3 tag is written as Latin-1 with
    // encoding byte 0, not as UTF-16.
    EXPECT_NE(Find(*out, Frame(3, "TYER", Text(0, Utf8("2001")))), std::string::npos);

    // No old tag: only what was set, as 2.4; only removals: no tag at all.
    const auto fresh = EditId3v2({}, {{"title", u"T"}, {"artist", u""}});
    ASSERT_TRUE(fresh);
    TagFields g;
    ASSERT_TRUE(ParseId3v2(*fresh, g));
    EXPECT_EQ(g, (TagFields{{"title", u"T"}}));
    // An empty result differs from no result: empty means there is no tag to write, while no
    // result means the edit was refused.
    EXPECT_EQ(EditId3v2({}, {{"artist", u""}}), Bytes{});
}

TEST(Id3, EditUndoesWholeTagUnsyncAndDropsStaleHeaders) {
    // Holds FF E0, a genuine FF 00 and a final FF. Stuffing turns these into FF 00 E0, FF 00 00
    // and FF 00, so the undo must drop exactly one zero after each FF or the frame's own zero is
    // lost.
    const Bytes opaque = Frame(3, "PRIV", {'o', 0, 0xFF, 0xE0, 0xFF, 0x00, 0xFF});
    const Bytes frames = Concat({opaque, Frame(3, "TIT2", Text(0, Utf8("Old")))});
    // 2.3 extended header: size 6, flags, padding size; the CRC it may carry would go stale.
    const Bytes ext{0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char *name;
        Bytes tag;
    };
    const Case kCases[] = {
        {"unsynchronised", Tag(3, Unsync(frames), 0x80)},
        {"extended header", Tag(3, Concat({ext, frames}), 0x40)},
    };
    for (const Case &c : kCases) {
        const auto out = EditId3v2(c.tag, {{"title", u"New"}});
        ASSERT_TRUE(out) << c.name;
        // Byte 5 holds the tag flags. They must be cleared along with the stuffing or extended
        // header they announce, or the next reader would undo something that is no longer there.
        EXPECT_EQ((*out)[5], 0) << c.name;
        // The first frame has to follow the tag header directly, which shows that the extended
        // header is gone.
        EXPECT_EQ(Find(*out, opaque), kId3v2HeaderSize) << c.name;
        TagFields f;
        ASSERT_TRUE(ParseId3v2(*out, f));
        EXPECT_EQ(f["title"], u"New") << c.name;
    }
}

// Unlike reading, which keeps what came before the damage, an edit writes the tag anew and would
// lose whatever it couldn't follow, so it gives no result at all.
TEST(Id3, EditRefusesWhatItCannotCopyWhole) {
    Bytes badId = Concat({Frame(4, "TIT2", Text(3, Utf8("x"))), Frame(4, "APIC", Bytes(40, 1))});
    // The TIT2 frame takes 12 bytes, ten of header and two of body, so index 12 falls in the id of
    // the second frame.
    badId[12] = 'p'; // "ApIC": not an id; the rest of the list cannot be trusted
    Bytes pastEnd = Frame(4, "APIC", Bytes(40, 1));
    // The lowest size byte goes from 40 to 127, still a valid syncsafe value, but the body has
    // only 40 bytes.
    pastEnd[7] = 0x7F;
    Bytes cut = Tag(4, Frame(4, "APIC", Bytes(40, 1)));
    // The header still promises 50 bytes of frames while only 45 are left.
    cut.resize(cut.size() - 5);
    struct Case {
        const char *name;
        Bytes tag;
    };
    // The extended header claims 256 bytes in a six-byte body. The last case is refused because it
    // has bytes but no ID3 mark; an empty buffer is accepted as having no old tag.
    const Case kCases[] = {
        {"frame id garbage", Tag(4, badId)},
        {"frame past the end", Tag(4, pastEnd)},
        {"buffer shorter than the tag", cut},
        {"2.2 compression", Tag(2, Frame(2, "TT2", Text(0, Utf8("x"))), 0x40)},
        {"extended header past the body", Tag(3, {0, 0, 1, 0, 0, 0}, 0x40)},
        {"no ID3 header", Utf8("TAG and more bytes")},
    };
    for (const Case &c : kCases)
        EXPECT_FALSE(EditId3v2(c.tag, {{"title", u"t"}})) << c.name;
}

TEST(Id3, Version1PatchTouchesOnlyChangedSlots) {
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAGOld title", 12);
    std::memcpy(b.data() + 33, "Artist", 6);
    std::memcpy(b.data() + 63, "Album", 5);
    // The 28 characters fill bytes 97 to 124, so byte 125 stays zero and byte 126 is still read as
    // the track.
    std::memcpy(b.data() + 97, "a comment of twenty-eight ch", 28);
    b[126] = 5;
    b[127] = 17;
    Bytes want = b;
    PatchId3v1(b, {{"title", u"Новый"}, {"artist", u""}, {"genre", u"jazz"}});
    // Five question marks, then zeros over the rest of "Old title": a shorter value must leave no
    // old letters behind it.
    std::memcpy(want.data() + 3, "?????\0\0\0\0\0\0\0", 12);
    std::fill_n(want.begin() + 33, 30, 0);
    want[127] = 8;
    EXPECT_EQ(b, want);
    // A removed track frees the byte again; an unknown genre becomes "none".
    PatchId3v1(b, {{"track", u""}, {"genre", u"Неизвестный"}});
    want[126] = 0;
    want[127] = 0xFF;
    EXPECT_EQ(b, want);
}

} // namespace
} // namespace velmor
