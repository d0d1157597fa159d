// The analyser thread's steps over real vis data: which situations skip a frame, the refresh
// beat, the half of the frame each mode shows, the mode's run and clear rules, and the feed's
// latest frame and observers.
#include "playback/Analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace velmor {
namespace {

// Drives the analyser step by step on the test's own thread, with a scripted situation and clock
// in place of the player. The fixture fills the vis data with a sine around 1000 ms, and a Step
// then asks Inputs for the situation and, if something can be seen, for the output time. A drawn
// frame goes to the feed, which keeps the latest one and passes it to Recorder. The tests compare
// Step's result with what arrived there.
struct Inputs final : AnalyzerInputs {
    AnalyzerSituation situation;
    std::optional<std::int32_t> time = 1000;
    int timeAsks = 0;
    AnalyzerSituation Situation() override { return situation; }
    std::optional<std::int32_t> OutputTimeMs() override {
        ++timeAsks;
        return time;
    }
};

struct Recorder final : AnalyzerFrameObserver {
    std::vector<AnalyzerFrame> frames;
    int clears = 0;
    void OnAnalyzerFrame(const AnalyzerFrame &frame) override { frames.push_back(frame); }
    void OnAnalyzerCleared() override { ++clears; }
};

// 576 frames of a 16-bit stereo 2 kHz sine at 44.1 kHz.
std::vector<std::int16_t> Sine() {
    // Both channels get the same sample. At 44.1 kHz, 576 frames last about 13 ms, which is the
    // step between blocks in SetUp.
    std::vector<std::int16_t> pcm;
    for (int i = 0; i < 576; ++i) {
        const auto s = static_cast<std::int16_t>(
            std::lround(20000 * std::sin(2 * std::numbers::pi * 2000 * i / 44100.0)));
        pcm.push_back(s);
        pcm.push_back(s);
    }
    return pcm;
}

class AnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vis.Open(2000, 44100);
        VisEnvironment e;
        e.analyzerMode = 3; // both halves, so each kind can be picked
        vis.SetEnvironment(e);
        const std::vector<std::int16_t> pcm = Sine();
        // This stores 16 blocks, at 900, 913 and so on up to 1095 ms. The default output time of
        // 1000 lies between those at 991 and 1004.
        for (int t = 900; t <= 1100; t += 13)
            vis.AnalyzerAddPcm(pcm.data(), 2, 16, t);
        inputs.situation.playing = true;
        inputs.situation.refreshEvery = 1;
        feed.AddObserver(recorder);
        // This mode lets the analyser run at all; the mode in the situation is a separate value
        // that picks the half to show.
        analyzer.SetMode(1);
    }
    // The recorder is destroyed before the feed, as members go in reverse order, so it has to be
    // taken off the feed first.
    void TearDown() override { feed.RemoveObserver(recorder); }

    VisData vis;
    AnalyzerFeed feed;
    Inputs inputs;
    Recorder recorder;
    // Declared last because it is built from the three objects above, and so it is also the first
    // to go.
    Analyzer analyzer{inputs, vis, feed};
};

TEST_F(AnalyzerTest, SkipsWhereNothingCanBeSeen) {
    struct Case {
        const char *name;
        // Lambdas without captures convert to this plain function pointer. Each change is applied
        // to a fresh situation, so the cases do not add up.
        void (*change)(AnalyzerSituation &);
        bool drawn;
    };
    const Case kCases[] = {
        {"playing in the main window", [](AnalyzerSituation &) {}, true},
        {"sa off", [](AnalyzerSituation &s) { s.mode = 0; }, false},
        {"paused or stopped", [](AnalyzerSituation &s) { s.playing = false; }, false},
        {"minimized", [](AnalyzerSituation &s) { s.windows.mainMinimized = true; }, false},
        {"a vis plug-in took over", [](AnalyzerSituation &s) { s.visModuleHides = true; }, false},
        {"main closed, editor closed",
         [](AnalyzerSituation &s) { s.windows.mainOpen = false; }, false},
        {"main closed, editor open and wide",
         [](AnalyzerSituation &s) {
             s.windows.mainOpen = false;
             s.windows.playlistOpen = true;
             s.windows.playlistWidth = 350;
         },
         true},
        {"main closed, editor narrower than 350",
         [](AnalyzerSituation &s) {
             s.windows.mainOpen = false;
             s.windows.playlistOpen = true;
             s.windows.playlistWidth = 349;
         },
         false},
        {"main closed, editor shaded",
         [](AnalyzerSituation &s) {
             s.windows.mainOpen = false;
             s.windows.playlistOpen = true;
             s.windows.playlistWidth = 500;
             s.windows.playlistShaded = true;
         },
         false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        AnalyzerSituation s;
        s.playing = true;
        s.refreshEvery = 1;
        c.change(s);
        inputs.situation = s;
        const int asks = inputs.timeAsks;
        EXPECT_EQ(analyzer.Step(), c.drawn);
        // A skipped frame never reaches into the playing module.
        EXPECT_EQ(inputs.timeAsks - asks, c.drawn ? 1 : 0);
    }
    EXPECT_EQ(static_cast<int>(recorder.frames.size()), 2);
}

TEST_F(AnalyzerTest, EachModeShowsItsHalfForTheOutputTime) {
    std::uint8_t picked[kAnalyzerFrameBytes];
    // Mode 3 fetches both halves for the same time: the spectrum in the first kAnalyzerBands
    // bytes, the oscilloscope right behind it. The two steps must match one half each.
    ASSERT_TRUE(vis.PickAnalyzerFrame(1000, 3, picked));
    inputs.situation.mode = 1;
    ASSERT_TRUE(analyzer.Step());
    inputs.situation.mode = 2;
    ASSERT_TRUE(analyzer.Step());
    ASSERT_EQ(recorder.frames.size(), 2u);
    EXPECT_EQ(recorder.frames[0].kind, AnalyzerKind::Spectrum);
    EXPECT_EQ(0, std::memcmp(recorder.frames[0].values.data(), picked, kAnalyzerBands));
    EXPECT_EQ(recorder.frames[1].kind, AnalyzerKind::Oscilloscope);
    EXPECT_EQ(0, std::memcmp(recorder.frames[1].values.data(), picked + kAnalyzerBands,
                             kAnalyzerBands));
    EXPECT_EQ(recorder.frames[0].outputTimeMs, 1000);
    EXPECT_LT(recorder.frames[0].sequence, recorder.frames[1].sequence);
    // The sine's 2 kHz lies in the upper bands, not in the lowest.
    EXPECT_GT(*std::max_element(recorder.frames[0].values.begin() + 30,
                                recorder.frames[0].values.end()),
              recorder.frames[0].values[0]);

    // Far from any stored frame the idle animation stands in; nothing plays: no frame at all.
    inputs.time = 90000;
    inputs.situation.mode = 1;
    ASSERT_TRUE(analyzer.Step());
    EXPECT_EQ(std::count(recorder.frames.back().values.begin(),
                         recorder.frames.back().values.end(), 15),
              1);
    inputs.time.reset();
    // A step without an output time publishes nothing, so the feed still holds the frame for
    // 90000.
    EXPECT_FALSE(analyzer.Step());
    ASSERT_TRUE(feed.Latest().has_value());
    EXPECT_EQ(feed.Latest()->outputTimeMs, 90000);
}

TEST_F(AnalyzerTest, RefreshMarkEverySarefFramesCountingSkippedOnes) {
    inputs.situation.refreshEvery = 3;
    // Only drawn steps add an entry, seven of the nine. If skipped steps did not count, the marks
    // would fall on the third and sixth entries instead of the third, fifth and seventh.
    std::vector<bool> marks;
    for (int i = 0; i < 9; ++i) {
        // Every fourth step is skipped (paused), yet the beat goes on.
        inputs.situation.playing = i % 4 != 3;
        if (analyzer.Step())
            marks.push_back(recorder.frames.back().refresh);
    }
    // Steps 0..8: the marks fall on steps 2, 5 and 8; steps 3 and 7 are skipped.
    EXPECT_EQ(marks, (std::vector<bool>{false, false, true, false, true, false, true}));
}

TEST_F(AnalyzerTest, ModeZeroStopsTheStepsAndClearsTheDisplayOnce) {
    EXPECT_TRUE(analyzer.Running());
    ASSERT_TRUE(analyzer.Step());
    analyzer.SetMode(-1); // counts as 0
    EXPECT_EQ(analyzer.Mode(), 0);
    EXPECT_FALSE(analyzer.Running());
    EXPECT_FALSE(analyzer.Step());
    EXPECT_FALSE(analyzer.Step());
    // Two more steps ran after the mode went to 0, yet the observer was told to clear a single
    // time.
    EXPECT_EQ(recorder.clears, 1);
    EXPECT_FALSE(feed.Latest().has_value());
    analyzer.SetMode(2);
    EXPECT_TRUE(analyzer.Step());
    EXPECT_EQ(recorder.clears, 1);
    // One frame dates from before the stop and one from after the restart; the stopped steps added
    // none.
    EXPECT_EQ(recorder.frames.size(), 2u);
}

} // namespace
} // namespace velmor
