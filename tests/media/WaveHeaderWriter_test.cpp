// The WAVE header writer, read back by our own parser: RIFF up to 4 GiB, RF64 beyond.
#include "media/WaveHeaderWriter.h"

#include "MemorySource.h"
#include "media/WaveParser.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// Writes WAVE headers and proves them by parsing them again, with a direct look at the RIFF size
// field. The first test appends a little real data for several sample layouts. The second crosses
// the 32-bit size limit and relies on MemorySource to claim gigabytes of data that are never
// allocated.
std::uint32_t Le32At(const std::vector<std::uint8_t> &b, std::size_t at) {
    // The top byte is widened to unsigned before its shift, because a value of 0x80 or more
    // shifted by 24 does not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(WaveHeaderWriter, RoundTripsEveryFormat) {
    constexpr PcmFormat kCases[] = {
        {8000, 1, 8}, {44100, 2, 16}, {96000, 2, 24}, {48000, 6, 16}, {192000, 8, 32},
    };
    for (const PcmFormat &f : kCases) {
        SCOPED_TRACE(testing::Message()
                     << f.sampleRate << "/" << f.channels << "/" << f.bitsPerSample);
        const std::uint64_t block = f.channels * f.bitsPerSample / 8;
        std::vector<std::uint8_t> file = BuildWaveHeader(f, block * 7);
        ASSERT_EQ(file.size(), WaveHeaderSize(f));
        // The RIFF size leaves out its own first 8 bytes and counts a pad byte after odd data:
        // mono 8-bit has 7 data bytes, so 8 are added.
        EXPECT_EQ(Le32At(file, 4), file.size() - 8 + block * 7 + (block * 7 & 1));
        file.resize(file.size() + block * 7);
        test::MemorySource src(file);
        const WaveParseResult r = ParseWave(src);
        ASSERT_EQ(r.error, WaveError::None);
        EXPECT_EQ(r.info.format.sampleRate, f.sampleRate);
        EXPECT_EQ(r.info.format.channels, f.channels);
        EXPECT_EQ(r.info.format.containerBits, f.bitsPerSample);
        EXPECT_EQ(r.info.frameCount, 7u);
        EXPECT_EQ(r.info.dataOffset, WaveHeaderSize(f));
        EXPECT_EQ(NeedsExtensibleFormat(f), f.channels > 2 || f.bitsPerSample > 16);
    }
}

TEST(WaveHeaderWriter, SwitchesToRf64PastThe32BitLimit) {
    const PcmFormat f{44100, 2, 16};
    // Rounded down to whole 4-byte frames, so that limit + 4 is the first frame-aligned size past
    // the limit.
    const std::uint64_t limit = MaxRiffDataBytes(f) & ~std::uint64_t{3};
    struct Case {
        std::uint64_t dataBytes;
        bool rf64;
    };
    // The 3 GiB case exceeds a signed 32-bit size yet must remain plain RIFF.
    const Case kCases[] = {
        {limit, false}, {limit + 4, true}, {6ull << 30, true}, {3ull << 30, false}};
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.dataBytes);
        const std::vector<std::uint8_t> header = BuildWaveHeader(f, c.dataBytes);
        EXPECT_EQ(header.size(), WaveHeaderSize(f)); // rewritable in place
        EXPECT_EQ(std::string(header.begin(), header.begin() + 4), c.rf64 ? "RF64" : "RIFF");
        // The claimed size covers header and data, otherwise the parser would see a file shorter
        // than its header says.
        test::MemorySource src(header, header.size() + c.dataBytes);
        const WaveParseResult r = ParseWave(src);
        ASSERT_EQ(r.error, WaveError::None);
        EXPECT_EQ(r.info.frameCount, c.dataBytes / 4);
        EXPECT_FALSE(r.info.truncated);
    }
}

} // namespace
} // namespace velmor
