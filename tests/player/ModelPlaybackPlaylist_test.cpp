// The controller stepping the real playlist model through its adapter: advance, alternative
// chains, shuffle with repeat, and the deleted-current state cleared by a start.
#include "player/ModelPlaybackPlaylist.h"

#include "../playlist/PlaylistTestSupport.h"
#include "../playback/PlaybackFakes.h"

#include <gtest/gtest.h>

#include <set>

namespace velmor {
namespace {

// Drives a real PlaybackController over a real Playlist, with fakes standing in for the backend,
// notifier, clock and file system. Tests append entries, start playback and then call OnEndOfTrack
// by hand, so no audio or timing is involved; what was played is read back from the fake module's
// list. Members are built in declaration order and many hold references to earlier ones, so
// reordering them would hand out references to objects not yet constructed.
struct ModelRig {
    // The fixed seed keeps shuffled runs repeatable.
    testing::SeededRandom random{7};
    testing::TestSettings settings;
    Playlist model{random};
    ModelPlaybackPlaylist adapter{model};
    testing::MemoryFileSystem fs;
    IniProfileFile ini{fs, u"C:\\Velmor\\Velmor.ini"};
    ConfigHooks hooks;
    ConfigStore config{ini, hooks};
    playbacktest::FakeBackend backend;
    playbacktest::FakeNotifier notifier;
    playbacktest::FakeClock clock;
    playbacktest::RecordingSeams seams;
    ConfigPlaybackSettings playbackSettings{config};
    PlaybackController controller{
        PlaybackLinks{backend, adapter, notifier, notifier, clock, playbackSettings, seams}};

    ModelRig() { model.SetSettings(&settings); }
    void Add(std::u16string_view path) { model.AppendEntry(path, u"t", 10); }
    const std::vector<std::u16string> &Played() { return backend.module.played; }
};

TEST(ModelPlaybackPlaylist, EndOfTrackWalksTheListAndStopsAtTheEnd) {
    ModelRig rig;
    rig.Add(u"C:\\a.wav");
    rig.Add(u"C:\\b.wav");
    rig.controller.PlayCurrent();
    rig.controller.OnEndOfTrack();
    // No entry follows b.wav, so this call ends playback and leaves the current index at 1.
    rig.controller.OnEndOfTrack();
    EXPECT_EQ(rig.Played(), (std::vector<std::u16string>{u"C:\\a.wav", u"C:\\b.wav"}));
    EXPECT_FALSE(rig.controller.Playing());
    EXPECT_EQ(rig.model.Current(), 1);
}

TEST(ModelPlaybackPlaylist, AlternativeChainPlaysEveryItemAndWithholdsTheStartNotice) {
    ModelRig rig;
    rig.model.AppendHiddenEntry(u"C:\\first.wav", u"one", 10);
    rig.model.AppendEntry(u"C:\\second.wav", u"one", 10);
    rig.Add(u"C:\\next.wav");
    // The hidden entry shares a line with the one appended after it, so three appends count as
    // two.
    ASSERT_EQ(rig.model.Count(), 2);

    rig.controller.PlayCurrent();
    EXPECT_TRUE(rig.notifier.started.empty()); // more items of this line follow
    rig.controller.SeekBy(kSeekStepMs);        // no step seeks inside a chain
    EXPECT_TRUE(rig.backend.module.seeks.empty());
    rig.controller.OnEndOfTrack();
    rig.controller.OnEndOfTrack();
    EXPECT_EQ(rig.Played(),
              (std::vector<std::u16string>{u"C:\\first.wav", u"C:\\second.wav", u"C:\\next.wav"}));
    // Three files played but two notices: first.wav gave none, leaving one for each visible line.
    EXPECT_EQ(rig.notifier.started.size(), 2u);
}

TEST(ModelPlaybackPlaylist, ShuffleWithRepeatPlaysEveryEntryEachRound) {
    ModelRig rig;
    for (char16_t c = u'a'; c < u'a' + 6; ++c)
        rig.Add(u"C:\\" + std::u16string(1, c) + u".wav");
    rig.config.SetInt(Key::shuffle, 1);
    rig.config.SetInt(Key::repeat, 1);
    // The model takes its settings from this object, not from the config the controller uses, so
    // repeat is set in both.
    rig.settings.repeat = true;
    rig.controller.PlayCurrent();
    // One start plus 11 track ends gives 12 plays, two rounds of six.
    for (int i = 0; i < 11; ++i)
        rig.controller.OnEndOfTrack();
    ASSERT_EQ(rig.Played().size(), 12u);
    // A set drops duplicates, so six elements prove the first six plays were all different.
    const std::set<std::u16string> first(rig.Played().begin(), rig.Played().begin() + 6);
    EXPECT_EQ(first.size(), 6u);
    EXPECT_TRUE(rig.controller.Playing());
}

TEST(ModelPlaybackPlaylist, StartClearsTheDeletedCurrentState) {
    ModelRig rig;
    rig.Add(u"C:\\a.wav");
    rig.Add(u"C:\\b.wav");
    // Entry 0 is the current one; after its removal b.wav is what PlayCurrent starts.
    rig.model.DeleteEntry(0);
    ASSERT_TRUE(rig.model.CurrentDeleted());
    rig.controller.PlayCurrent();
    EXPECT_FALSE(rig.model.CurrentDeleted());
    EXPECT_EQ(rig.Played(), std::vector<std::u16string>{u"C:\\b.wav"});
}

} // namespace
} // namespace velmor
