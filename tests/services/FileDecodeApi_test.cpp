// The decode service: request format rules, length arithmetic, the decoder's codes, and which
// decoders close accepts.
#include "services/FileDecodeApi.h"

#include "TestDispatchables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace velmor {
namespace {

using test::CallAsPlugin;

TEST(DecodeFormat, WantedFormatFollowsTheRequest) {
    constexpr PcmFormat kMono{16, 1, 22050, false};
    constexpr PcmFormat kSurround{24, 6, 96000, false};
    struct Case {
        VelmorDecodeRequest request;
        PcmFormat delivered;
        PcmFormat wanted;
    };
    // A zero field keeps what the decoder delivers. Two channels from a mono source give 2, or
    // stay at 1 with the no-upmix flag. Going down is done as asked: 6 channels at 96000 become 2
    // at 44100. With no-upsampling, 192000 from a 96000 source stays 96000. The float flag
    // overrides the requested 8 bits with 32.
    const Case kCases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, kMono, kMono}, // all zero: the decoder's own format
        {{0, 2, 0, 0, VELMOR_DECODE_NO_UPMIX, 0, 0}, kMono, kMono},
        {{0, 2, 0, 0, 0, 0, 0}, kMono, {16, 1 + 1, 22050, false}},
        {{16, 2, 44100, 0, 0, 0, 0}, kSurround, {16, 2, 44100, false}},
        {{0, 0, 192000, 0, VELMOR_DECODE_NO_UPSAMPLING, 0, 0}, kSurround, kSurround},
        {{8, 0, 0, 0, VELMOR_DECODE_FLOAT, 0, 0}, kMono, {32, 1, 22050, true}},
    };
    for (const Case &c : kCases) {
        EXPECT_EQ(WantedFormat(c.request, c.delivered), c.wanted)
            << c.request.bitsPerSample << "/" << c.request.channels << "/" << c.request.sampleRate;
    }
}

TEST(DecodeFormat, LengthsStayRightBeyondThirtyTwoBitProducts) {
    // Byte rate is rate x channels x bytes per sample: 44100 x 2 x 2 = 176400 here, and 192000 x 8
    // x 4 = 6144000 for kHigh. Three hours of the latter come to about 66 billion bytes, far over
    // the int32 maximum of 2147483647.
    constexpr PcmFormat kCd{16, 2, 44100, false};
    constexpr PcmFormat kHigh{32, 8, 192000, true};
    // 24 minutes of CD audio: ms x byte rate overflows 32 bits long before that.
    EXPECT_EQ(LengthFromMs(24 * 60 * 1000, kCd), 24 * 60 * 176400);
    // -1 stands for an unknown length and must pass through, not be scaled; ScaleLength keeps the
    // same rule below.
    EXPECT_EQ(LengthFromMs(-1, kCd), -1);
    // Three hours of 8-channel float: more than int32 can hold, capped.
    EXPECT_EQ(LengthFromMs(3 * 3600 * 1000, kHigh), std::numeric_limits<int32_t>::max());

    // One minute in each format: half the rate and half the channels make a quarter of the bytes,
    // 10584000 to 2646000.
    EXPECT_EQ(ScaleLength(176400 * 60, kCd, {16, 1, 22050, false}), 22050 * 2 * 60);
    EXPECT_EQ(ScaleLength(2'000'000'000, kCd, kCd), 2'000'000'000);
    // The target has about 35 times the byte rate, so the result would be near 70 billion and is
    // capped.
    EXPECT_EQ(ScaleLength(2'000'000'000, kCd, kHigh), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ScaleLength(-1, kCd, kHigh), -1);
    // A target format of zeros has no byte rate and gives length 0.
    EXPECT_EQ(ScaleLength(1000, kCd, {0, 0, 0, false}), 0);
    // Whole frames only: a length never ends inside a frame.
    EXPECT_EQ(ScaleLength(4 * 1001, kCd, {24, 2, 44100, false}) % 6, 0);
}

// A reader over a counter: byte n is n & 0xff.
class CountingReader final : public PcmReader {
public:
    CountingReader(int32_t total, bool seekable, bool failAtEnd, int *destroyed)
        : total_(total), seekable_(seekable), failAtEnd_(failAtEnd), destroyed_(destroyed) {}
    // Counts the destruction in the source, which lets a test see exactly when the service frees a
    // reader.
    ~CountingReader() override { ++*destroyed_; }
    // The value of a byte gives away its position, so a test can tell where a read began. A read
    // near the end is merely short; the error is raised only when nothing at all is left. A
    // negative length is not caught here and would come back as a negative count, so the 0
    // expected for it in the last test has to come from the service.
    int32_t Read(void *buffer, int32_t bytes, bool *error) override {
        const int32_t n = std::min(bytes, total_ - position_);
        for (int32_t i = 0; i < n; ++i)
            static_cast<uint8_t *>(buffer)[i] = static_cast<uint8_t>(position_ + i);
        position_ += n;
        if (n == 0 && failAtEnd_ && error)
            *error = true;
        return n;
    }
    // Treats the milliseconds as a byte position, so seeking to 8 makes byte 8 the next one. It
    // answers 1 even when seekable_ is false, so a refused seek must come from the service asking
    // CanSeek first.
    int32_t Seek(int32_t ms) override {
        position_ = std::min(total_, ms);
        return 1;
    }
    bool CanSeek() const override { return seekable_; }

private:
    int32_t total_;
    int32_t position_ = 0;
    bool seekable_;
    bool failAtEnd_;
    // Not owned: it points at the counter in FakeSource, so the source has to outlive every reader
    // it made.
    int *destroyed_;
};

// The path selects the behaviour: "missing.wav" fails to open, "stream.mp3" cannot seek, "bad.wav"
// reports an error at its end, and other paths give 10 plain bytes.
class FakeSource final : public DecoderSource {
public:
    int destroyed = 0;
    bool lastPlayback = false;
    std::u16string lastPath;
    std::unique_ptr<PcmReader> Open(std::u16string_view path, VelmorDecodeRequest &request,
                                    bool playback) override {
        lastPath = path;
        lastPlayback = playback;
        if (path == u"missing.wav") {
            request.result = VELMOR_DECODE_OPEN_FAILED;
            return nullptr;
        }
        request.length = 10;
        return std::make_unique<CountingReader>(10, path != u"stream.mp3", path == u"bad.wav",
                                                &destroyed);
    }
};

// A failed open is still a handled call, so this expects 1 either way and the caller looks at the
// pointer and request.result. The pointer starts at a non-null value to prove that a null was
// written.
Dispatchable *OpenWith(FileDecodeApi &api, int32_t code, const char16_t *path,
                       VelmorDecodeRequest &request) {
    Dispatchable *decoder = reinterpret_cast<Dispatchable *>(1);
    EXPECT_EQ(CallAsPlugin(api, code, &decoder, path, &request), 1);
    return decoder;
}

TEST(FileDecodeApi, OpensThroughTheSourceAndReportsFailures) {
    FakeSource source; // outlives the decoders the service still holds
    FileDecodeApi api;
    // The length starts at 1234 so that the 0 checked after the failed open shows the service
    // cleared it.
    VelmorDecodeRequest request{16, 2, 44100, 0, 0, 1234, 0};
    EXPECT_EQ(OpenWith(api, VELMOR_DECODE_OPEN, u"a.wav", request), nullptr); // no source yet
    EXPECT_EQ(request.result, VELMOR_DECODE_NO_MODULE);
    EXPECT_EQ(request.length, 0);

    api.SetSource(&source);
    EXPECT_EQ(OpenWith(api, VELMOR_DECODE_OPEN_NO_PLAYBACK, u"missing.wav", request), nullptr);
    EXPECT_EQ(request.result, VELMOR_DECODE_OPEN_FAILED);
    EXPECT_FALSE(source.lastPlayback);

    Dispatchable *decoder = OpenWith(api, VELMOR_DECODE_OPEN, u"a.wav", request);
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(source.lastPlayback);
    EXPECT_EQ(request.length, 10);
    // The request still carried the open failure from the previous call, and the source does not
    // reset it on success, so the service has to.
    EXPECT_EQ(request.result, 0);

    int32_t closed = -1;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_DECODE_CLOSE, &closed, decoder), 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(source.destroyed, 1);
    // Twice, or something never handed out: refused, nothing freed.
    EXPECT_EQ(CallAsPlugin(api, VELMOR_DECODE_CLOSE, &closed, decoder), 1);
    // The reader behind this pointer is already destroyed. The service has to know its decoders by
    // address and must not call into one it no longer holds.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_DECODE_CLOSE, &closed, static_cast<Dispatchable *>(&api)),
              1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(source.destroyed, 1);

    // A null request or path opens nothing and touches nothing.
    Dispatchable *none = reinterpret_cast<Dispatchable *>(1);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_DECODE_OPEN, &none, u"", &request), 1);
    EXPECT_EQ(none, nullptr);
}

TEST(FileDecodeApi, DecoderReadsSeeksAndFlagsErrors) {
    FakeSource source; // outlives the decoders the service still holds
    FileDecodeApi api;
    api.SetSource(&source);
    VelmorDecodeRequest request{};
    Dispatchable *decoder = OpenWith(api, VELMOR_DECODE_OPEN, u"bad.wav", request);
    ASSERT_NE(decoder, nullptr);

    uint8_t buffer[16] = {};
    int32_t got = -1;
    ASSERT_TRUE(
        DispatchInto(decoder, VELMOR_DECODER_READ, &got, static_cast<void *>(buffer), int32_t{4}));
    EXPECT_EQ(got, 4);
    EXPECT_EQ(buffer[3], 3);
    EXPECT_EQ(DispatchValue<int32_t>(decoder, VELMOR_DECODER_CAN_SEEK, -1), 1);
    EXPECT_EQ(DispatchValue<int32_t>(decoder, VELMOR_DECODER_SEEK, -1, int32_t{8}), 1);

    int32_t error = -1;
    // After the seek to 8 only 10 - 8 = 2 bytes are left, so 16 requested bytes yield 2, with
    // values 8 and 9. A short read is no error.
    EXPECT_EQ(DispatchValue<int32_t>(decoder, VELMOR_DECODER_READ_CHECKED, -1,
                                     static_cast<void *>(buffer), int32_t{16}, &error),
              2);
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(DispatchValue<int32_t>(decoder, VELMOR_DECODER_READ_CHECKED, -1,
                                     static_cast<void *>(buffer), int32_t{16}, &error),
              0);
    // This read found nothing left, and "bad.wav" reports that as an error, which the checked read
    // passes on as 1.
    EXPECT_EQ(error, 1);
    // A negative length reads nothing.
    EXPECT_EQ(DispatchValue<int32_t>(decoder, VELMOR_DECODER_READ, -1, static_cast<void *>(buffer),
                                     int32_t{-5}),
              0);

    Dispatchable *stream = OpenWith(api, VELMOR_DECODE_OPEN, u"stream.mp3", request);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(DispatchValue<int32_t>(stream, VELMOR_DECODER_CAN_SEEK, -1), 0);
    // The fake reader itself would answer 1 to this seek, so the 0 shows that the service refuses
    // it for a decoder that cannot seek.
    EXPECT_EQ(DispatchValue<int32_t>(stream, VELMOR_DECODER_SEEK, -1, int32_t{0}), 0);
}

} // namespace
} // namespace velmor
