// MPEG frame headers, stream detection and the Xing/Info/LAME header.
#include "media/XingHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace velmor {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MpegFrameHeader, Decodes) {
    struct Case {
        Bytes bytes;
        int version, layer, kbps, rate, channels, frameBytes, samples;
    };
    const Case kCases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, 10, 3, 128, 44100, 2, 417, 1152},
        {{0xFF, 0xFB, 0x92, 0xC4}, 10, 3, 128, 44100, 1, 418, 1152}, // padded, mono
        {{0xFF, 0xF3, 0x84, 0xC4}, 20, 3, 64, 24000, 1, 192, 576},
        {{0xFF, 0xE3, 0x18, 0xC4}, 25, 3, 8, 8000, 1, 72, 576},
        {{0xFF, 0xFD, 0x80, 0x04}, 10, 2, 128, 44100, 2, 417, 1152},
        {{0xFF, 0xFF, 0x90, 0x04}, 10, 1, 288, 44100, 2, 4 * (12 * 288000 / 44100), 384},
    };
    for (const Case &c : kCases) {
        const auto h = ParseMpegFrameHeader(c.bytes);
        ASSERT_TRUE(h) << int(c.bytes[1]);
        EXPECT_EQ(h->version, c.version);
        EXPECT_EQ(h->layer, c.layer);
        EXPECT_EQ(h->bitrateKbps, c.kbps);
        EXPECT_EQ(h->sampleRate, c.rate);
        EXPECT_EQ(h->channels, c.channels);
        EXPECT_EQ(h->frameBytes, c.frameBytes);
        EXPECT_EQ(h->samplesPerFrame, c.samples);
    }
    // Each entry spoils one thing in an otherwise valid header; the last two break the sync byte
    // and stop one byte short of the four a header needs.
    const Bytes kBad[] = {
        {0xFF, 0xFB, 0x00, 0x64}, // free format
        {0xFF, 0xFB, 0xF0, 0x64}, // bitrate 15
        {0xFF, 0xFB, 0x9C, 0x64}, // rate 3
        {0xFF, 0xEB, 0x90, 0x64}, // reserved version
        {0xFF, 0xF9, 0x90, 0x64}, // reserved layer
        {0xFF, 0xFB, 0x90, 0x66}, // reserved emphasis
        {0xFE, 0xFB, 0x90, 0x64}, {0xFF, 0xFB, 0x90},
    };
    for (const Bytes &b : kBad)
        EXPECT_FALSE(ParseMpegFrameHeader(b));
}

// Makes frames of exactly the 417 bytes their header announces, so each header is found where the
// previous one says it ends. The junk value 0x11 cannot be taken for a sync byte.
Bytes Stream(int frames, std::size_t junk = 0) {
    Bytes b(junk, 0x11);
    for (int i = 0; i < frames; ++i) {
        const std::size_t at = b.size();
        b.resize(at + 417, 0);
        std::memcpy(b.data() + at, "\xFF\xFB\x90\x64", 4);
    }
    return b;
}

TEST(MpegFrameHeader, FindsTheStreamNotALoneSyncWord) {
    Bytes data = Stream(0, 100);
    // A frame at 10 would put the next header at 427, which falls in the zeros of the first real
    // frame, so this candidate is dropped and the search goes on to 100.
    data[10] = 0xFF; // looks like a header, but nothing follows it
    data[11] = 0xFB;
    data[12] = 0x90;
    data[13] = 0x64;
    const Bytes rest = Stream(3);
    data.insert(data.end(), rest.begin(), rest.end());
    const auto s = FindMpegStream(data, 4096);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->offset, 100u);
    // The second argument limits how far the start is searched for; the stream at 100 lies beyond
    // 50.
    EXPECT_FALSE(FindMpegStream(data, 50));

    // One frame has no successor to confirm it, so it counts only when the third argument is true,
    // and even then it must be there in full: one byte less fails.
    EXPECT_FALSE(FindMpegStream(Stream(1), 4096));
    EXPECT_TRUE(FindMpegStream(Stream(1), 4096, true));
    Bytes cut = Stream(1);
    cut.pop_back();
    EXPECT_FALSE(FindMpegStream(cut, 4096, true));
    EXPECT_FALSE(FindMpegStream(Bytes(3, 0xFF), 4096, true));
}

// A stereo MPEG 1 info frame: header, 32 bytes of side info, then the tag.
Bytes InfoFrame(const char *magic, std::uint32_t flags, bool lame) {
    Bytes f(417, 0);
    std::memcpy(f.data(), "\xFF\xFB\x90\x64", 4);
    // 4 header bytes and 32 of side info. The position then moves on only past fields whose flag
    // is set, since absent fields take no room in the tag.
    std::size_t at = 36;
    std::memcpy(f.data() + at, magic, 4);
    // The flags are a big-endian 32-bit number, so the low bits sit in the fourth byte.
    f[at + 7] = static_cast<std::uint8_t>(flags);
    at += 8;
    if (flags & 1) {
        f[at + 2] = 0x01; // 300 frames
        f[at + 3] = 0x2C;
        at += 4;
    }
    if (flags & 2) {
        f[at + 1] = 0x01; // 65536+ bytes
        at += 4;
    }
    if (flags & 4) {
        for (int i = 0; i < 100; ++i)
            f[at + i] = static_cast<std::uint8_t>(i * 2);
        at += 100;
    }
    if (flags & 8) {
        f[at + 3] = 57;
        at += 4;
    }
    if (lame) {
        // With all four flags set this block starts at 156: 36 + 8 + 4 + 4 + 100 + 4.
        std::memcpy(f.data() + at, "LAME3.100", 9);
        // delay 576, padding 1234 (0x240, 0x4D2)
        f[at + 21] = 0x24;
        // Delay and padding are 12 bits each and share this middle byte: its high half (0) ends
        // the delay 0x240, its low half (4) starts the padding 0x4D2.
        f[at + 22] = 0x04;
        f[at + 23] = 0xD2;
    }
    return f;
}

TEST(XingHeader, ReadsCountsTocAndGaplessTrim) {
    const Bytes f = InfoFrame("Xing", 15, true);
    const auto h = ParseMpegFrameHeader(f);
    ASSERT_TRUE(h);
    const auto x = ParseXingFrame(f, *h);
    ASSERT_TRUE(x);
    EXPECT_TRUE(x->vbr);
    EXPECT_EQ(x->frames, 300u);
    EXPECT_EQ(x->bytes, 65536u);
    ASSERT_TRUE(x->toc);
    EXPECT_EQ((*x->toc)[99], 198);
    EXPECT_EQ(x->quality, 57);
    EXPECT_TRUE(x->hasLame);
    EXPECT_EQ(x->encoder, "LAME3.100");
    EXPECT_EQ(x->encoderDelay, 576);
    EXPECT_EQ(x->encoderPadding, 1234);
    // 345600 decoded samples less 1810 of delay and padding leave 343790.
    EXPECT_EQ(XingSampleCount(*x, *h), 300u * 1152 - 576 - 1234);

    // The header parsed above serves here too, as InfoFrame writes the same four header bytes each
    // time.
    const auto cbr = ParseXingFrame(InfoFrame("Info", 1, false), *h);
    ASSERT_TRUE(cbr);
    EXPECT_FALSE(cbr->vbr);
    EXPECT_FALSE(cbr->hasLame);
    EXPECT_EQ(XingSampleCount(*cbr, *h), 300u * 1152);

    EXPECT_FALSE(ParseXingFrame(InfoFrame("Nope", 15, true), *h));
    // Only the byte count is present. The tag is still valid, but without a frame count no length
    // can be given.
    const auto noCount = ParseXingFrame(InfoFrame("Xing", 2, false), *h);
    ASSERT_TRUE(noCount);
    EXPECT_FALSE(XingSampleCount(*noCount, *h));
    // A frame cut inside the tag reads what is there and no further.
    const Bytes full = InfoFrame("Xing", 15, true);
    // 40 ends right after the magic, 50 inside the byte count, and 160 after the first four bytes
    // of the encoder block. Either no result or one without encoder data is accepted.
    for (std::size_t n : {std::size_t{40}, std::size_t{50}, std::size_t{160}}) {
        const auto cut = ParseXingFrame(std::span(full).first(n), *h);
        if (cut)
            EXPECT_FALSE(cut->hasLame) << n;
    }
}

} // namespace
} // namespace velmor
