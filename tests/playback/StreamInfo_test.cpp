// Stream information: the kHz to Hz map, the notice throttle, the pending-display flags, and
// consistent snapshots while a decoding thread keeps reporting.
#include "playback/StreamInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

namespace velmor {
namespace {

TEST(StreamInfo, SampleRateMap) {
    struct Case {
        std::int32_t khz;
        std::int32_t hz;
    };
    constexpr Case kCases[] = {
        {11, 11025},
        {22, 22050},
        {44, 44100},
        {88, 88200},
        {48, 48000},
        {8, 8000},
        {96, 96000},
        {0, 0},
        {44100, 44100000},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
        {-5000000, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(SampleRateHzFromKhz(c.khz), c.hz) << c.khz;
}

TEST(StreamInfo, MinusOneLeavesValuesAlone) {
    StreamInfo info;
    (void)info.Report(320, 48, 2, 1, 1000);
    (void)info.Report(-1, -1, -1, -1, 1100);
    const StreamInfoValues v = info.Values();
    EXPECT_EQ(v.bitrateKbps, 320);
    EXPECT_EQ(v.sampleRateKhz, 48);
    EXPECT_EQ(v.sampleRateHz, 48000);
    EXPECT_EQ(v.channels, 2);
}

TEST(StreamInfo, NoticeThrottle) {
    struct Step {
        std::int32_t kbps, khz, channels;
        std::uint32_t now;
        bool notify;
    };
    constexpr Step kSteps[] = {
        {128, 44, 2, 10000, true},  // first report
        {128, 44, 2, 10300, false}, // unchanged within 500 ms
        {128, 44, 2, 10500, false}, // exactly 500 ms: not more than
        {128, 44, 2, 10501, true},  // more than 500 ms
        {160, 44, 2, 10600, true},  // bit rate changed
        {160, 48, 2, 10700, true},  // sample rate changed
        {160, 48, 1, 10800, true},  // channels changed
        {160, 48, 1, 5000, true},   // the clock went backwards
        {160, -1, -1, 5100, false}, // unchanged, recent
        {-1, -1, -1, 99999, false}, // nothing reported: never a notice
    };
    StreamInfo info;
    for (const Step &s : kSteps) {
        const StreamInfoReport r = info.Report(s.kbps, s.khz, s.channels, -1, s.now);
        EXPECT_EQ(r.notify, s.notify) << "at " << s.now;
    }
}

TEST(StreamInfo, PendingFlagsAndTitleRefresh) {
    StreamInfo info;
    (void)info.Report(-1, -1, -1, 2, 0); // synch only
    EXPECT_EQ(info.PendingFlags(), kStreamInfoSynchOnly | 2u);
    (void)info.Report(-1, -1, 2, -1, 0); // channels: bit 8, no synch bits
    EXPECT_EQ(info.PendingFlags(), kStreamInfoChannelsReported);
    (void)info.Report(-1, -1, -1, 1, 0); // bit 8 survives until the display takes it
    EXPECT_EQ(info.PendingFlags(), kStreamInfoChannelsReported | kStreamInfoSynchOnly | 1u);
    EXPECT_EQ(info.TakePendingFlags(), kStreamInfoChannelsReported | kStreamInfoSynchOnly | 1u);
    EXPECT_EQ(info.PendingFlags(), 0u);
    (void)info.Report(128, -1, -1, -1, 0); // bit rate alone touches no flag
    EXPECT_EQ(info.PendingFlags(), 0u);

    EXPECT_FALSE(info.TakeTitleRefresh());
    (void)info.Report(128, 44, -1, -1, 0);
    EXPECT_TRUE(info.TakeTitleRefresh());
    EXPECT_FALSE(info.TakeTitleRefresh());
}

TEST(StreamInfo, ChannelCountsForTheAudioChain) {
    StreamInfo info;
    EXPECT_FALSE(info.Report(128, 44, -1, -1, 0).channelsChanged);
    EXPECT_FALSE(info.Report(-1, -1, 0, -1, 0).channelsChanged);
    const StreamInfoReport r = info.Report(-1, -1, 6, -1, 0);
    EXPECT_TRUE(r.channelsChanged);
    EXPECT_EQ(r.channels, 6);
}

// A decoding thread reports matching bit rate and channel values; the reader must never see
// them from two different reports.
TEST(StreamInfo, SnapshotsAreConsistentAcrossThreads) {
    StreamInfo info;
    std::atomic<bool> done{false};
    std::thread decoder([&] {
        for (std::int32_t i = 1; i < 200000; ++i)
            (void)info.Report(i, 44, i, i & 3, static_cast<std::uint32_t>(i));
        done = true;
    });
    int torn = 0;
    while (!done) {
        const StreamInfoValues v = info.Values();
        if (v.bitrateKbps != v.channels)
            ++torn;
        (void)info.TakePendingFlags();
    }
    decoder.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(info.Values().bitrateKbps, 199999);
}

} // namespace
} // namespace velmor
