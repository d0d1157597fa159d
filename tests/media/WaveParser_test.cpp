// The WAVE reader: formats it accepts, tags, and files that are cut or lie about sizes.
#include "media/WaveParser.h"

#include "MemorySource.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

using test::MemorySource;
using test::RiffBuilder;

// Builds everything up to the end of a 16-byte fmt chunk: the tag lands at byte 20, channels at
// 22, rate at 24, block align at 32, bits at 34, and the header ends at 36. RejectsBrokenHeaders
// patches and cuts by these positions, so a field added or moved here shifts its cases too. The
// RIFF size is left at 0 and the accepting tests still pass, so the reader must not depend on it.
RiffBuilder Header(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                   std::uint16_t bits) {
    RiffBuilder b;
    b.Id("RIFF").U32(0).Id("WAVE").Id("fmt ").U32(16).U16(tag).U16(channels).U32(rate);
    b.U32(rate * channels * bits / 8).U16(channels * bits / 8).U16(bits);
    return b;
}

// Takes the builder by value, so the caller's copy keeps ending where it did and can be altered
// and used again. The claimed size goes into the chunk header while present decides how many bytes
// really follow; different values make a cut file.
std::vector<std::uint8_t> WithData(RiffBuilder b, std::uint32_t claimed, std::uint32_t present) {
    b.Id("data").U32(claimed);
    b.bytes.resize(b.bytes.size() + present, 0x11);
    return b.bytes;
}

TEST(WaveParser, AcceptsPlainFormatsAndCountsFrames) {
    struct Case {
        std::uint16_t tag, channels, bits;
        SampleEncoding encoding;
    };
    constexpr Case kCases[] = {
        {1, 1, 8, SampleEncoding::Integer},  {1, 2, 16, SampleEncoding::Integer},
        {1, 6, 24, SampleEncoding::Integer}, {1, 8, 32, SampleEncoding::Integer},
        {3, 2, 32, SampleEncoding::Float},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.tag << "/" << c.channels << "/" << c.bits);
        // Bytes in one frame across all channels: 6 channels of 24 bits give 6 * 24 / 8 = 18. Ten
        // such blocks must come back as 10 frames in every case.
        const std::uint32_t block = c.channels * c.bits / 8;
        MemorySource src(
            WithData(Header(c.tag, c.channels, 22050, c.bits), block * 10, block * 10));
        const WaveParseResult r = ParseWave(src);
        ASSERT_EQ(r.error, WaveError::None);
        EXPECT_EQ(r.info.format.encoding, c.encoding);
        EXPECT_EQ(r.info.format.channels, c.channels);
        EXPECT_EQ(r.info.format.sampleRate, 22050u);
        EXPECT_EQ(r.info.format.containerBits, c.bits);
        EXPECT_EQ(r.info.frameCount, 10u);
        EXPECT_EQ(r.info.dataOffset, 44u);
        EXPECT_FALSE(r.info.truncated);
    }
}

TEST(WaveParser, ReadsExtensibleSubFormat) {
    RiffBuilder b;
    // The extensible fmt chunk is 40 bytes: the 16 plain ones, a 2-byte extension size of 22, then
    // valid bits (2), channel mask (4) and the sub-format (16).
    b.Id("RIFF").U32(0).Id("WAVE").Id("fmt ").U32(40).U16(kWaveFormatExtensible).U16(6);
    b.U32(48000).U32(48000 * 18).U16(18).U16(24).U16(22).U16(20).U32(0x3F);
    // The sub-format opens with a plain format tag in its first two bytes; the other 14 are a
    // fixed tail that has to match as well.
    b.U16(kWaveFormatPcm).Raw({0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
    MemorySource src(WithData(b, 18 * 4, 18 * 4));
    const WaveParseResult r = ParseWave(src);
    ASSERT_EQ(r.error, WaveError::None);
    EXPECT_EQ(r.info.format.validBits, 20);
    EXPECT_EQ(r.info.format.containerBits, 24);
    EXPECT_EQ(r.info.format.channelMask, 0x3Fu);
    EXPECT_EQ(r.info.frameCount, 4u);

    // A sub-format that is not one of the plain ones (last byte changed) is not PCM.
    b.bytes.back() = 0x72;
    // Only the tail of the sub-format differs here, because WithData worked on a copy and back()
    // was still the last fmt byte. The PCM tag in front is not enough for acceptance.
    MemorySource other(WithData(b, 18, 18));
    EXPECT_EQ(ParseWave(other).error, WaveError::UnsupportedCodec);
}

TEST(WaveParser, ReadsInfoTagsAndSkipsOddChunks) {
    RiffBuilder b = Header(1, 2, 44100, 16);
    b.Id("junk").U32(3).Raw({1, 2, 3, 0}); // odd size: one pad byte follows
    // The list size counts the INFO type (4), both sub-chunk headers (8 each), the texts (6 and 3)
    // and the pad byte after the odd one, 30 in all.
    b.Id("LIST").U32(4 + 8 + 6 + 8 + 3 + 1).Id("INFO");
    // This value carries its terminating zero inside the counted size and the next one has none;
    // both must come back without a trailing zero.
    b.Id("INAM").U32(6).Text("Title\0", 6);
    b.Id("IART").U32(3).Text("Abc", 3).Raw({0});
    MemorySource src(WithData(b, 8, 8));
    const WaveParseResult r = ParseWave(src);
    ASSERT_EQ(r.error, WaveError::None);
    ASSERT_EQ(r.info.tags.size(), 2u);
    EXPECT_EQ(r.info.tags[0].id, "INAM");
    EXPECT_EQ(r.info.tags[0].value, "Title");
    EXPECT_EQ(r.info.tags[1].id, "IART");
    EXPECT_EQ(r.info.tags[1].value, "Abc");
    EXPECT_EQ(r.info.frameCount, 2u);
}

TEST(WaveParser, ReadsTagsAfterTheSamplesAndIgnoresDamageThere) {
    RiffBuilder b = Header(1, 1, 8000, 16);
    // The samples come first, so the reader has to go on past the data chunk to find the tag. Four
    // bytes of 16-bit mono make the 2 frames expected below.
    b.Id("data").U32(4).Raw({1, 2, 3, 4});
    b.Id("LIST").U32(4 + 8 + 2).Id("INFO").Id("INAM").U32(2).Text("T\0", 2);
    b.Id("LIST").U32(1000); // cut: ignored, the samples are still good
    MemorySource src(b.bytes);
    const WaveParseResult r = ParseWave(src);
    ASSERT_EQ(r.error, WaveError::None);
    ASSERT_EQ(r.info.tags.size(), 1u);
    EXPECT_EQ(r.info.tags[0].value, "T");
    EXPECT_EQ(r.info.frameCount, 2u);
}

TEST(WaveParser, CutDataPlaysWhatIsThereInWholeFrames) {
    // A frame is 4 bytes, so the 1003 bytes present hold 250 whole frames and 3 bytes over, which
    // are dropped. The claimed 4000 would have given 1000 frames.
    MemorySource src(WithData(Header(1, 2, 44100, 16), 4000, 1003));
    const WaveParseResult r = ParseWave(src);
    ASSERT_EQ(r.error, WaveError::None);
    EXPECT_TRUE(r.info.truncated);
    EXPECT_EQ(r.info.frameCount, 250u);
}

TEST(WaveParser, RejectsBrokenHeaders) {
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
        WaveError error;
    };
    // The base for the cases below: a valid 48-byte file with one 4-byte frame. Each case damages
    // its own copy, so an error can come only from that one change.
    const std::vector<std::uint8_t> good = WithData(Header(1, 2, 44100, 16), 4, 4);
    // Keeps the first n bytes. At 30 the cut falls inside the fmt body, which spans bytes 20 to
    // 35; at 36 fmt is complete and only the data chunk is absent, hence two different errors.
    auto cut = [&](std::size_t n) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + n);
    };
    auto patched = [&](std::size_t at, std::uint8_t v) {
        auto copy = good;
        copy[at] = v;
        return copy;
    };
    const Case kCases[] = {
        {"empty", {}, WaveError::NotWave},
        {"not riff", patched(0, 'X'), WaveError::NotWave},
        {"not wave form", patched(8, 'X'), WaveError::NotWave},
        {"cut in fmt", cut(30), WaveError::Truncated},
        {"cut before data", cut(36), WaveError::NoData},
        {"mp3 tag", patched(20, 0x55), WaveError::UnsupportedCodec},
        {"zero channels", patched(22, 0), WaveError::Malformed},
        {"nine channels", patched(22, 9), WaveError::UnsupportedCodec},
        {"zero rate",
         [&] {
             auto c = good;
             // 44100 is 0xAC44, so clearing the low three bytes of the little-endian rate makes it
             // zero; the fourth is zero already.
             c[24] = c[25] = c[26] = 0;
             return c;
         }(),
         WaveError::Malformed},
        {"12 bits", patched(34, 12), WaveError::UnsupportedCodec},
        {"block align lies", patched(32, 3), WaveError::Malformed},
        {"fmt too short", patched(16, 8), WaveError::Malformed},
        {"fmt huge",
         [&] {
             auto c = good;
             // Sets the top byte of the fmt size, turning 16 into 0x7F000010.
             c[19] = 0x7F;
             return c;
         }(),
         WaveError::Malformed},
        {"data before fmt",
         [] {
             RiffBuilder b;
             b.Id("RIFF").U32(0).Id("WAVE").Id("data").U32(0);
             return b.bytes;
         }(),
         WaveError::NoFormat},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        MemorySource src(c.bytes);
        EXPECT_EQ(ParseWave(src).error, c.error);
    }
}

TEST(WaveParser, HugeChunkSizesNeitherAllocateNorLoop) {
    // A skipped chunk claiming 4 GiB moves past the end of the file: no data chunk.
    RiffBuilder b = Header(1, 1, 8000, 8);
    // The body of this chunk starts at byte 44. In 32-bit arithmetic 44 + 0xFFFFFFF0 wraps to 28,
    // back inside the fmt chunk, so the next position needs a wider type.
    b.Id("junk").U32(0xFFFFFFF0u);
    MemorySource src(b.bytes);
    EXPECT_EQ(ParseWave(src).error, WaveError::NoData);
    // An INFO list far larger than the header limit is skipped, not read.
    RiffBuilder l = Header(1, 1, 8000, 8);
    l.Id("LIST").U32(0x7FFFFFFF).Id("INFO");
    MemorySource list(l.bytes);
    EXPECT_EQ(ParseWave(list).error, WaveError::NoData);
}

} // namespace
} // namespace velmor
