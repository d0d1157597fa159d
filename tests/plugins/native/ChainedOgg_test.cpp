// in_vorbis on chained Ogg files (links one after another, each a stream of its own): every
// link of the first link's format plays, from the start, labelled with its true length; a link
// of another format ends the track; and the samples of a link with fewer channels are never
// read as if it had the first link's.
#include "NativeCodecs.h"

#include <vorbis/vorbisenc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace velmor {
namespace {

using decoder::SampleKind;
using testing::DecodeAll;
using testing::OpenBytes;

struct Link {
    int channels;
    long rate;
    int frames;
    double hz;
};

// One Ogg Vorbis stream (a link) of a sine per channel, encoded with libvorbisenc.
std::vector<std::uint8_t> Encode(const Link &link, int serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, link.channels, link.rate, 0.4f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    std::vector<std::uint8_t> out;
    ogg_page page;
    const auto append = [&](const ogg_page &p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &page) != 0)
        append(page);
    constexpr int kBlock = 1024;
    for (int done = 0; done <= link.frames;) {
        const int n = std::min(kBlock, link.frames - done);
        if (n > 0) {
            float **buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < link.channels; ++c)
                    buffer[c][i] = static_cast<float>(
                        0.3 * std::sin(2 * std::numbers::pi * link.hz * (c + 1) * (done + i) /
                                       static_cast<double>(link.rate)));
        }
        vorbis_analysis_wrote(&vd, n); // 0: the end of the stream
        done += n > 0 ? n : 1;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0)
                    append(page);
            }
        }
    }
    while (ogg_stream_flush(&os, &page) != 0)
        append(page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<std::uint8_t> Chain(const std::vector<Link> &links) {
    std::vector<std::uint8_t> file;
    int serial = 1000;
    for (const Link &link : links) {
        const std::vector<std::uint8_t> one = Encode(link, ++serial);
        file.insert(file.end(), one.begin(), one.end());
    }
    return file;
}

// One link alone, decoded in the same kind: what that link must contribute to a chain.
testing::Decoded Alone(const Link &link, int serial, SampleKind kind) {
    const std::vector<std::uint8_t> bytes = Encode(link, serial);
    auto d = OpenBytes(decoder::VorbisCodec(), bytes.data(), bytes.size());
    EXPECT_NE(d, nullptr);
    return d ? DecodeAll(*d, kind) : testing::Decoded{};
}

constexpr Link kStereo = {2, 44100, 30000, 440};
constexpr Link kStereo2 = {2, 44100, 20000, 550};
constexpr Link kMono = {1, 44100, 25000, 660};
constexpr Link kStereoLowRate = {2, 22050, 15000, 330};

TEST(ChainedOgg, EveryLinkOfTheFirstFormatPlaysFromTheStartAndNoOther) {
    struct Case {
        const char *what;
        std::vector<Link> links;
        std::size_t playing; // how many links from the first one play
    };
    const Case kCases[] = {
        {"stereo, stereo", {kStereo, kStereo2}, 2},
        {"mono, stereo", {kMono, kStereo}, 1},
        {"stereo, mono", {kStereo, kMono}, 1},
        {"stereo, stereo at another rate, stereo", {kStereo, kStereoLowRate, kStereo2}, 1},
        {"stereo, stereo, mono", {kStereo, kStereo2, kMono}, 2},
    };
    for (const Case &c : kCases) {
        const std::vector<std::uint8_t> file = Chain(c.links);
        for (const SampleKind kind : {SampleKind::Integer, SampleKind::Float}) {
            SCOPED_TRACE(std::string(c.what) + (kind == SampleKind::Float ? ", float" : ""));
            // The links that play, each decoded alone, one after the other.
            std::vector<std::uint8_t> want;
            std::uint64_t wantFrames = 0;
            for (std::size_t i = 0; i < c.playing; ++i) {
                const testing::Decoded one = Alone(c.links[i], 1001 + static_cast<int>(i), kind);
                want.insert(want.end(), one.bytes.begin(), one.bytes.end());
                wantFrames += one.frames;
            }
            auto d = OpenBytes(decoder::VorbisCodec(), file.data(), file.size());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Info().channels, c.links[0].channels);
            EXPECT_EQ(d->Info().sampleRate, static_cast<std::uint32_t>(c.links[0].rate));
            EXPECT_EQ(d->Info().frames, wantFrames) << "the length the track is labelled with";
            const testing::Decoded got = DecodeAll(*d, kind);
            EXPECT_FALSE(got.failed);
            EXPECT_EQ(got.frames, wantFrames);
            EXPECT_TRUE(got.bytes == want) << "the samples differ from the links decoded alone";
        }
    }
}

TEST(ChainedOgg, ALinkRepeatedUnderItsOwnSerialPlaysNoLongerThanLabelled) {
    // Not a proper chain (a link's serial number must differ from the last one's): the library
    // sees one link, and the track must not run on past the length it gives.
    std::vector<std::uint8_t> file = Encode(kStereo, 77);
    const std::vector<std::uint8_t> again = Encode(kStereo2, 77);
    file.insert(file.end(), again.begin(), again.end());
    for (const SampleKind kind : {SampleKind::Integer, SampleKind::Float}) {
        auto d = OpenBytes(decoder::VorbisCodec(), file.data(), file.size());
        ASSERT_NE(d, nullptr);
        const testing::Decoded got = DecodeAll(*d, kind);
        EXPECT_EQ(got.frames, d->Info().frames);
        // The first link's samples, as far as the labelled length reaches.
        const testing::Decoded first = Alone(kStereo, 77, kind);
        ASSERT_LE(got.bytes.size(), first.bytes.size());
        EXPECT_TRUE(std::equal(got.bytes.begin(), got.bytes.end(), first.bytes.begin()));
    }
}

TEST(ChainedOgg, SeekReachesEveryPlayingLinkAndStopsAtTheLast) {
    const std::vector<std::uint8_t> file = Chain({kStereo, kStereo2, kMono});
    auto d = OpenBytes(decoder::VorbisCodec(), file.data(), file.size());
    ASSERT_NE(d, nullptr);
    const testing::Decoded whole = DecodeAll(*d, SampleKind::Integer);
    ASSERT_EQ(whole.frames, d->Info().frames);
    constexpr std::size_t kFrameBytes = 4;
    for (const std::uint64_t frame : {std::uint64_t{0}, std::uint64_t{29000}, std::uint64_t{31000},
                                      whole.frames - 100}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(d->Seek(frame));
        const testing::Decoded rest = DecodeAll(*d, SampleKind::Integer);
        EXPECT_EQ(rest.frames, whole.frames - frame);
        EXPECT_TRUE(std::equal(rest.bytes.begin(), rest.bytes.end(),
                               whole.bytes.begin() + static_cast<std::ptrdiff_t>(frame * kFrameBytes)));
    }
    // Past the playing links: at their end, nothing more (the mono link is not reached).
    ASSERT_TRUE(d->Seek(whole.frames + 5000));
    EXPECT_EQ(DecodeAll(*d, SampleKind::Integer).frames, 0u);
}

} // namespace
} // namespace velmor
