// Vorbis comment blocks: reading real layouts, refusing hostile lengths, field mapping and
// editing that round-trips.
#include "media/VorbisComment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velmor {
namespace {

// Builds comment blocks byte by byte and checks that parsing, field lookup and editing agree on
// them. A block is a length-prefixed vendor text, an entry count and then length-prefixed
// KEY=value entries. Parsing yields either a complete VorbisComments or nothing. FindComment looks
// up a raw key, while FieldComment and SetFieldComment go from a player field name to one or more
// keys.
struct BlockBuilder {
    std::vector<std::uint8_t> bytes;
    BlockBuilder &U32(std::uint32_t v) {
        for (int s = 0; s < 32; s += 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> s));
        return *this;
    }
    BlockBuilder &Text(std::string_view t) {
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
    // The prefix counts UTF-8 bytes, not letters: TITLE=Мелодия is 6 + 14 = 20.
    BlockBuilder &Entry(std::string_view t) {
        return U32(static_cast<std::uint32_t>(t.size())).Text(t);
    }
};

TEST(VorbisComment, ParsesEntriesAndKeepsOrderAndUtf8) {
    BlockBuilder b;
    b.U32(9).Text("reference").U32(3).Entry("TITLE=Мелодия").Entry("artist=A=B").Entry("EMPTY=");
    b.bytes.push_back(1); // Vorbis framing bit after the block
    const auto c = ParseVorbisComment(b.bytes);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->vendor, "reference");
    ASSERT_EQ(c->entries.size(), 3u);
    EXPECT_EQ(c->entries[1].key, "artist");
    EXPECT_EQ(c->entries[1].value, "A=B"); // only the first '=' splits
    // Keys match without regard to case, although the stored key keeps its original spelling.
    EXPECT_EQ(FindComment(*c, "Title"), "Мелодия");
    EXPECT_EQ(FindComment(*c, "ARTIST"), "A=B");
    // An entry with an empty value is found and differs from a missing key.
    EXPECT_EQ(FindComment(*c, "empty"), "");
    EXPECT_FALSE(FindComment(*c, "ALBUM"));
}

TEST(VorbisComment, RejectsBrokenAndHostileBlocks) {
    struct Case {
        const char *name;
        BlockBuilder block;
    };
    // Lengths and counts are checked against the bytes that are left, so a claimed 4G entry count
    // fails although one valid entry follows. A single bad entry refuses the whole block.
    const Case kCases[] = {
        {"empty", BlockBuilder{}},
        {"vendor longer than block", BlockBuilder{}.U32(100).Text("abc")},
        {"vendor length 4G", BlockBuilder{}.U32(0xFFFFFFFF).Text("abcd")},
        {"count missing", BlockBuilder{}.U32(0)},
        {"count 4G", BlockBuilder{}.U32(0).U32(0xFFFFFFFF).Entry("A=b")},
        {"count beyond bytes", BlockBuilder{}.U32(0).U32(3).Entry("A=b")},
        {"entry longer than block", BlockBuilder{}.U32(0).U32(1).U32(50).Text("A=b")},
        {"entry without =", BlockBuilder{}.U32(0).U32(1).Entry("TITLE")},
        {"empty key", BlockBuilder{}.U32(0).U32(1).Entry("=x")},
        {"key with control byte", BlockBuilder{}.U32(0).U32(1).Entry("TI\nTLE=x")},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseVorbisComment(c.block.bytes));
    }
}

TEST(VorbisComment, FieldsMapToKeysWithFallbacks) {
    BlockBuilder b;
    // The count has to match the seven entries added here and on the next two lines.
    b.U32(0).U32(7).Entry("YEAR=1999").Entry("ORGANIZATION=Label").Entry("TRACKNUMBER=3/12");
    b.Entry("replaygain_track_gain=-6.5 dB").Entry("DESCRIPTION=desc").Entry("ALBUM ARTIST=V");
    b.Entry("DISCNUMBER=2");
    const auto c = ParseVorbisComment(b.bytes);
    ASSERT_TRUE(c);
    struct Case {
        const char *field;
        std::optional<std::string_view> want;
    };
    // Several keys can serve one field: year is found under YEAR here, although writing that field
    // below produces DATE. Values come back as stored, so 3/12 is not split.
    const Case kCases[] = {
        {"year", "1999"},
        {"publisher", "Label"},
        {"track", "3/12"},
        {"REPLAYGAIN_TRACK_GAIN", "-6.5 dB"},
        {"comment", "desc"},
        {"albumartist", "V"},
        {"disc", "2"},
        {"title", std::nullopt},
        {"length", std::nullopt}, // not a tag
    };
    for (const Case &k : kCases) {
        SCOPED_TRACE(k.field);
        EXPECT_EQ(FieldComment(*c, k.field), k.want);
    }
    EXPECT_TRUE(CommentKeysForField("formatinformation").empty());
}

TEST(VorbisComment, SetFieldReplacesAllSpellingsAndRoundTrips) {
    // Holds the year under two spellings, date and YEAR, which must not both survive an edit.
    VorbisComments c{"enc", {{"date", "1990"}, {"YEAR", "1991"}, {"TITLE", "x"}}};
    ASSERT_TRUE(SetFieldComment(c, "year", "2001"));
    ASSERT_TRUE(SetFieldComment(c, "title", "")); // empty removes
    ASSERT_TRUE(SetFieldComment(c, "artist", "Исполнитель"));
    // length has no comment key, so the edit is refused and the entry count checked below stays at
    // 2.
    EXPECT_FALSE(SetFieldComment(c, "length", "5"));

    const auto back = ParseVorbisComment(SerializeVorbisComment(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->vendor, "enc");
    // Four edits on three entries leave two: both year spellings merged into one DATE, the title
    // removed and the artist added.
    ASSERT_EQ(back->entries.size(), 2u);
    EXPECT_EQ(back->entries[0].key, "DATE");
    EXPECT_EQ(back->entries[0].value, "2001");
    EXPECT_EQ(FieldComment(*back, "artist"), "Исполнитель");
    EXPECT_FALSE(FieldComment(*back, "title"));
}

} // namespace
} // namespace velmor
