// The player's sound path over a real player and the playback fakes: the equalizer codes reach
// the chain (and the playing module's own eqSet), starts and stops set up and release the chain
// and the analyser, the vis and DSP plug-ins start when the settings say, and the exports answer
// for the output time.
#include "PlayerRig.h"

#include "player/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velmor {
namespace {

using playertest::PlayerRig;

struct FakePlaying final : PlayingModule {
    bool current = true;
    std::int32_t flags = 0;
    std::optional<std::int32_t> time;
    std::vector<EqSettings> eqSets;
    bool HasCurrent() const override { return current; }
    std::int32_t Flags() const override { return flags; }
    void EqSet(const EqSettings &settings) override { eqSets.push_back(settings); }
    std::optional<std::int32_t> OutputTimeNow() override { return time; }
};

struct FakePlugins final : AudioPlugins {
    bool visRunning = false;
    bool dspLoaded = false;
    int visStarts = 0, visStops = 0, dspLoads = 0;
    void StartVis() override {
        ++visStarts;
        visRunning = true;
    }
    void StopVis() override {
        ++visStops;
        visRunning = false;
    }
    bool VisRunning() override { return visRunning; }
    void LoadDsp() override {
        ++dspLoads;
        dspLoaded = true;
    }
    bool DspLoaded() override { return dspLoaded; }
};

class PlayerAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.player.Audio().SetPlayingModule(&module);
        rig.player.Audio().SetPlugins(&plugins);
    }
    void TearDown() override {
        rig.player.StopPlaybackControl();
        rig.player.Audio().SetPlugins(nullptr);
        rig.player.Audio().SetPlayingModule(nullptr);
    }
    void StartPlaying() {
        rig.Start();
        rig.Add(u"C:\\m\\a.wav");
        ASSERT_TRUE(rig.player.Command(cmd::kPlay));
        ASSERT_EQ(rig.player.Status(), PlayStatus::Playing);
    }
    PlayerAudio &Audio() { return rig.player.Audio(); }

    PlayerRig rig;
    FakePlaying module;
    FakePlugins plugins;
};

TEST_F(PlayerAudioTest, EqualizerCodesReachTheModuleAndTheChain) {
    rig.Start();
    const int kBands[10] = {0, 10, 20, 31, 40, 50, 63, 31, 5, 60};
    for (int i = 0; i < 10; ++i)
        rig.player.SetEqValue(i, static_cast<std::uint8_t>(kBands[i]));
    rig.player.SetEqValue(kEqPreamp, 12);
    rig.player.SetEqValue(kEqEnabled, 1);
    const EqSettings s = Audio().Chain().Settings();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.preamp, 12);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.bands[i], kBands[i]) << i;
    // The module that equalizes itself got each change first.
    ASSERT_FALSE(module.eqSets.empty());
    EXPECT_TRUE(module.eqSets.back().enabled);
    EXPECT_EQ(module.eqSets.back().bands, s.bands);
    // The host side waits for a stream's channels; then the settings are in force.
    EXPECT_FALSE(Audio().Chain().Equalizer().HasState());
    EXPECT_EQ(Audio().Chain().DspActive(), 0);
    rig.player.Controller()->SetInfo(128, 44, 2, 1);
    EXPECT_TRUE(Audio().Chain().Equalizer().Active());
    EXPECT_EQ(Audio().Chain().DspActive(), 2);
    // Switched off by the code: nothing to do for the blocks.
    rig.player.SetEqValue(kEqEnabled, 0);
    EXPECT_EQ(Audio().Chain().DspActive(), 0);
}

TEST_F(PlayerAudioTest, StartsReadTheGainAndTheModeStopsRelease) {
    rig.config.SetInt(Key::replaygain, 1);
    rig.config.SetFloat(Key::replaygain_non_rg_gain, -6.02);
    rig.config.SetInt(Key::sa, 2);
    StartPlaying();
    EXPECT_NEAR(Audio().Chain().GainFactor(), 0.5, 0.001);
    EXPECT_EQ(Audio().Chain().DspActive(), 1) << "the playback gain applies";
    EXPECT_TRUE(Audio().Vis().Environment().replayGain);
    EXPECT_EQ(Audio().TheAnalyzer().Mode(), 2);
    EXPECT_EQ(Audio().Vis().AnalyzerModeAnswer(), 2);
    EXPECT_EQ(Audio().PlayState(), PlayStatus::Playing);
    // A module that applies the gain itself gets none from the host.
    module.flags = kInputOwnGain;
    EXPECT_EQ(Audio().Chain().GainFactor(), 1.0f);
    module.flags = 0;
    rig.player.Controller()->SetInfo(-1, -1, 2, -1);
    EXPECT_TRUE(Audio().Chain().Equalizer().HasState());

    ASSERT_TRUE(rig.player.Command(cmd::kPause));
    EXPECT_EQ(Audio().PlayState(), PlayStatus::Paused);
    ASSERT_TRUE(rig.player.Command(cmd::kStop));
    EXPECT_EQ(Audio().PlayState(), PlayStatus::Stopped);
    EXPECT_FALSE(Audio().Chain().Equalizer().HasState());
    EXPECT_EQ(Audio().TheAnalyzer().Mode(), 0);
    EXPECT_FALSE(Audio().TheAnalyzer().Running());
}

TEST_F(PlayerAudioTest, PluginsStartWithPlaybackAsTheSettingsSay) {
    rig.config.SetInt(Key::visplugin_autoexec, 1);
    StartPlaying();
    EXPECT_EQ(plugins.visStarts, 1);
    EXPECT_EQ(plugins.dspLoads, 1);
    // Running and loaded: the next start leaves them alone.
    ASSERT_TRUE(rig.player.Command(cmd::kPlay));
    EXPECT_EQ(plugins.visStarts, 1);
    EXPECT_EQ(plugins.dspLoads, 1);
    // Command 40192 toggles the vis plug-in.
    ASSERT_TRUE(rig.player.Command(cmd::kToggleVis));
    EXPECT_EQ(plugins.visStops, 1);
    ASSERT_TRUE(rig.player.Command(cmd::kToggleVis));
    EXPECT_EQ(plugins.visStarts, 2);

    // With "disvis" a running vis plug-in hides the built-in analyser; without, it does not.
    rig.config.SetInt(Key::sa, 1);
    rig.config.SetInt(Key::saref, 1);
    module.time = 5000;
    rig.config.SetInt(Key::disvis, 1);
    EXPECT_FALSE(Audio().TheAnalyzer().Step());
    rig.config.SetInt(Key::disvis, 0);
    EXPECT_TRUE(Audio().TheAnalyzer().Step());
    ASSERT_TRUE(Audio().Feed().Latest().has_value());
    EXPECT_EQ(Audio().Feed().Latest()->outputTimeMs, 5000);

    rig.config.SetInt(Key::visplugin_autoexec, 0);
    plugins.visRunning = false;
    ASSERT_TRUE(rig.player.Command(cmd::kPlay));
    EXPECT_EQ(plugins.visStarts, 2) << "autoexec off";
}

TEST_F(PlayerAudioTest, ExportsAnswerForTheOutputTimeAndNothingWhenStopped) {
    std::uint8_t frame[kAnalyzerFrameBytes];
    std::memset(frame, 0xAA, sizeof frame);
    Audio().ExportFrame(frame);
    EXPECT_TRUE(std::all_of(frame, frame + sizeof frame, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(Audio().Level(0), -1);

    rig.config.SetInt(Key::sa, 1);
    StartPlaying();
    Audio().SetExportMode(true);
    EXPECT_EQ(Audio().Vis().AnalyzerModeAnswer(), 3);
    Audio().Vis().Open(2000, 44100);
    std::vector<std::int16_t> pcm;
    for (int i = 0; i < 576; ++i) {
        const auto s = static_cast<std::int16_t>(16000 * std::sin(i * 0.3));
        pcm.push_back(s);
        pcm.push_back(static_cast<std::int16_t>(s / 2));
    }
    for (int t = 0; t < 200; t += 13)
        Audio().Vis().AnalyzerAddPcm(pcm.data(), 2, 16, 1000 + t);
    module.time = 1100;
    Audio().ExportFrame(frame);
    std::uint8_t want[kAnalyzerFrameBytes];
    ASSERT_TRUE(Audio().Vis().PickExportFrame(1100, want));
    EXPECT_EQ(0, std::memcmp(frame, want, sizeof frame));
    EXPECT_TRUE(std::any_of(frame + kAnalyzerBands, frame + kAnalyzerFrameBytes,
                            [](std::uint8_t b) { return b != 0; }))
        << "the export mode computes the oscilloscope too";
    EXPECT_GT(Audio().Level(0), Audio().Level(1));
    module.time = 1500; // the last level lies 300 ms back
    EXPECT_EQ(Audio().Level(0), -1);
    Audio().SetExportMode(false);
    EXPECT_EQ(Audio().Vis().AnalyzerModeAnswer(), 1);
}

} // namespace
} // namespace velmor
