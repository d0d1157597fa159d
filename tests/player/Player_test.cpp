// The player object: the command table, the rules the front ends share (seeking, the equalizer
// indices, wildcards, renaming the current entry), its observers and their answers, and the
// shuffle pass that wraps with repeat on.
#include "player/Player.h"

#include "player/Commands.h"

#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velmor {
namespace {

using playertest::PlayerRig;
using playertest::RecordingObserver;

// The table and the command list are checked against each other both ways: each handler row must
// belong to a command the player owns, and each command the player owns must have a row.
TEST(Player, HandlesExactlyThePlayerRowsOfTheCommandTable) {
    std::set<int> handled;
    for (const CommandRow &row : PlayerCommandTable()) {
        // Compares addresses, so two rows with the same id would fail here: the lookup can return
        // just one of them.
        EXPECT_EQ(FindPlayerCommand(row.id), &row) << row.id;
        EXPECT_NE(row.handler, nullptr) << row.id;
        const CommandInfo *info = FindCommandInfo(row.id);
        ASSERT_NE(info, nullptr) << row.id;
        EXPECT_EQ(info->owner, CommandOwner::Player) << row.id;
        handled.insert(row.id);
    }
    for (const CommandInfo &info : CommandRows())
        if (info.owner == CommandOwner::Player)
            EXPECT_EQ(handled.count(info.id), 1u) << info.id << " has no handler";
    EXPECT_EQ(FindPlayerCommand(cmd::kExit), nullptr);
}

TEST(Player, CommandsRunThroughTheTableAndPlaybackOnesWaitForPlaybackControl) {
    PlayerRig rig;
    rig.Add(u"C:\\m\\a.wav");
    rig.Add(u"C:\\m\\b.wav");
    // Before the plug-in hosts exist only the settings toggles are handled.
    EXPECT_FALSE(rig.player.Command(cmd::kPlay));
    EXPECT_TRUE(rig.player.Command(cmd::kRepeat));
    EXPECT_TRUE(rig.player.Repeat());
    EXPECT_TRUE(rig.player.Command(cmd::kManualAdvance));
    EXPECT_TRUE(rig.player.ManualAdvance());
    EXPECT_FALSE(rig.player.Command(40001));

    rig.Start();
    struct Case {
        int id;
        const char *what;
        bool (*done)(PlayerRig &);
    };
    // The cases run in this order on one rig, and each starts from the state the one before it
    // left. The seek needs a playing entry, the second pause undoes the first, and the fade has to
    // be seen before stop ends playback.
    const Case kCases[] = {
        {cmd::kPlay, "play", [](PlayerRig &r) { return r.player.Status() == PlayStatus::Playing; }},
        {cmd::kForward5sAlias, "forward alias",
         [](PlayerRig &r) { return r.Module().seeks == std::vector<int>{5000}; }},
        {cmd::kPause, "pause",
         [](PlayerRig &r) { return r.player.Status() == PlayStatus::Paused; }},
        {cmd::kPause, "unpause",
         [](PlayerRig &r) { return r.player.Status() == PlayStatus::Playing; }},
        {cmd::kNext, "next", [](PlayerRig &r) { return r.player.ThePlaylist().Current() == 1; }},
        {cmd::kFadeStop, "fade", [](PlayerRig &r) { return r.player.Controller()->Fading(); }},
        {cmd::kStop, "stop", [](PlayerRig &r) { return r.player.Status() == PlayStatus::Stopped; }},
    };
    for (const Case &c : kCases) {
        EXPECT_TRUE(rig.player.Command(c.id)) << c.what;
        EXPECT_TRUE(c.done(rig)) << c.what;
    }
}

TEST(Player, ShuffleToggleAsksForAFreshOrder) {
    PlayerRig rig;
    for (int i = 0; i < 4; ++i)
        rig.Add(u"C:\\m\\" + std::u16string(1, char16_t(u'a' + i)) + u".wav");
    // Builds an order to lose; without the ASSERT below, the final check would also pass if there
    // had never been one.
    rig.player.ThePlaylist().ShuffleStep(0);
    ASSERT_TRUE(rig.player.ThePlaylist().ShuffleOrderValid());
    rig.player.ToggleShuffle();
    EXPECT_TRUE(rig.player.Shuffle());
    EXPECT_FALSE(rig.player.ThePlaylist().ShuffleOrderValid());
}

TEST(Player, SeekRules) {
    struct Case {
        const char *what;
        bool playing;
        bool seekable;
        bool section; // the entry is a part of a larger file
        int target;
        int answer;
        int seekTo; // -1: none
        int sentEnds;
    };
    // The entry is 60 seconds long. A target of 60000 still seeks and answers 0, while 60001 does
    // not reach the module: it sends one end-of-track message and answers 1. Where no seek is
    // possible the answer is -1 and nothing is sent.
    constexpr Case kCases[] = {
        {"stopped", false, true, false, 1000, -1, -1, 0},
        {"not seekable", true, false, false, 1000, -1, -1, 0},
        {"section", true, true, true, 1000, -1, -1, 0},
        {"inside", true, true, false, 1000, 0, 1000, 0},
        {"at the end", true, true, false, 60000, 0, 60000, 0},
        {"past the end", true, true, false, 60001, 1, -1, 1},
    };
    for (const Case &c : kCases) {
        PlayerRig rig;
        rig.Add(u"C:\\m\\a.wav");
        if (c.section)
            rig.player.ThePlaylist().SetLastStartEnd(0, 30000);
        rig.Module().seekable = c.seekable;
        rig.Start();
        if (c.playing)
            rig.player.PlayFirst();
        EXPECT_EQ(rig.player.Seek(c.target), c.answer) << c.what;
        EXPECT_EQ(rig.Module().seeks,
                  c.seekTo < 0 ? std::vector<int>{} : std::vector<int>{c.seekTo})
            << c.what;
        EXPECT_EQ(rig.sentEnds, c.sentEnds) << c.what;
    }
}

TEST(Player, EqualizerIndicesMapToBandsAndSwitches) {
    struct Case {
        int index;
        std::uint8_t value;
        int (*stored)(ConfigStore &);
    };
    // Indices 0 to 9 are the bands and the three named ones are single settings, so the cases take
    // both ends of the bands and each of the named indices.
    const Case kCases[] = {
        {0, 11, [](ConfigStore &c) { return int{c.Eq()[0]}; }},
        {9, 22, [](ConfigStore &c) { return int{c.Eq()[9]}; }},
        {kEqPreamp, 33, [](ConfigStore &c) { return c.Int(Key::preamp); }},
        {kEqEnabled, 1, [](ConfigStore &c) { return c.Int(Key::use_eq); }},
        {kEqAutoload, 1, [](ConfigStore &c) { return c.Int(Key::autoload_eq); }},
    };
    for (const Case &c : kCases) {
        // A fresh rig and observer for each case, so exactly one Equalizer notice is expected.
        PlayerRig rig;
        RecordingObserver seen;
        rig.player.AddObserver(seen);
        rig.player.SetEqValue(c.index, c.value);
        EXPECT_EQ(c.stored(rig.config), c.value) << c.index;
        EXPECT_EQ(rig.player.EqValue(c.index), c.value) << c.index;
        EXPECT_EQ(seen.changes, std::vector<ChangeKind>{ChangeKind::Equalizer}) << c.index;
        rig.player.RemoveObserver(seen);
    }
    // Indices outside 0-12 read 0, change nothing and announce nothing.
    PlayerRig rig;
    RecordingObserver seen;
    rig.player.AddObserver(seen);
    const EqBands before = rig.config.Eq();
    // -1 and 13 are the neighbours of the valid range, so an off-by-one in either bound would
    // show.
    for (int index : {-1, 13, 255}) {
        rig.player.SetEqValue(index, 5);
        EXPECT_EQ(rig.player.EqValue(index), 0) << index;
    }
    EXPECT_EQ(rig.config.Eq(), before);
    EXPECT_TRUE(seen.changes.empty());
    rig.player.RemoveObserver(seen);
}

TEST(Player, VolumeAndBalanceAreStoredWithOrWithoutPlaybackControl) {
    PlayerRig rig;
    // Without playback control the values still have to reach the settings. Once it runs, the 300
    // set further down must come out as 255 both in the player's volume and in what the module was
    // given.
    rig.player.SetVolume(90);
    rig.player.SetBalance(-30);
    EXPECT_EQ(rig.config.Int(Key::volume), 90);
    EXPECT_EQ(rig.player.Balance(), -30);
    rig.Add(u"C:\\m\\a.wav");
    rig.Start();
    rig.player.PlayFirst();
    rig.player.SetVolume(300); // clamped by playback control
    EXPECT_EQ(rig.player.Volume(), 255);
    EXPECT_EQ(rig.Module().volumes.back(), 255);
}

TEST(Player, WildcardsAddTheMatchingFilesOfTheFolderInOrder) {
    PlayerRig rig;
    // b is stored before a but comes after it in the list, so the result does not follow the order
    // of storing. a.WAV shows that the pattern ignores letter case, and the file in sub shows that
    // folders below are not searched.
    for (const char16_t *path : {u"C:\\m\\b.wav", u"C:\\m\\a.WAV", u"C:\\m\\c.mp3",
                                 u"C:\\m\\sub\\d.wav", u"C:\\other\\e.wav"})
        rig.fs.Put(path, "x");
    rig.player.AddFiles(u"C:\\m\\*.wav");
    rig.player.AddFiles(u"C:\\m\\none?.wav"); // matches nothing: adds nothing
    rig.player.AddFiles(u"C:\\m\\c.mp3");     // no wildcard: the name itself
    const Playlist &list = rig.player.ThePlaylist();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Path(0), u"C:\\m\\a.WAV");
    EXPECT_EQ(list.Path(1), u"C:\\m\\b.wav");
    EXPECT_EQ(list.Path(2), u"C:\\m\\c.mp3");
}

TEST(Player, AnsiFileNamesFallBackOnTheShortForm) {
    PlayerRig rig;
    const std::u16string cyrillic = u"C:\\m\\\u0434\u0430.wav"; // held by the code page
    const std::u16string greek = u"C:\\m\\\u03b1\u03b2.wav";    // not held
    const std::u16string greekNoShort = u"C:\\m\\\u03b3.wav";
    rig.Add(cyrillic);
    rig.Add(greek);
    rig.Add(greekNoShort);
    // Just the first Greek name gets a short form, so entry 1 takes it, while entry 2 has to make
    // do with a question mark for its letter.
    rig.fs.shortPaths[greek] = u"C:\\m\\AB~1.WAV";
    EXPECT_EQ(rig.player.EntryFileAnsi(0), "C:\\m\\\xE4\xE0.wav");
    EXPECT_EQ(rig.player.EntryFileAnsi(1), "C:\\m\\AB~1.WAV");
    EXPECT_EQ(rig.player.EntryFileAnsi(2), "C:\\m\\?.wav"); // lossy, nothing better exists
    // Three entries were added, so index 3 is one past the end and gives nullopt rather than an
    // empty name.
    EXPECT_EQ(rig.player.EntryFileAnsi(3), std::nullopt);
}

TEST(Player, SetCurrentFileRenamesOnlyTheCurrentEntryAndTellsTheEditor) {
    PlayerRig rig;
    RecordingObserver seen;
    rig.player.AddObserver(seen);
    rig.player.SetCurrentFile(u"C:\\m\\x.wav"); // empty list: nothing
    EXPECT_EQ(seen.fileChanges, 0);
    rig.Add(u"C:\\m\\a.wav");
    rig.Add(u"C:\\m\\b.wav");
    // The second entry is made current, so a rename that went to the first one would be caught.
    rig.player.ThePlaylist().SetCurrent(1);
    rig.player.SetCurrentFile(u"C:\\m\\renamed.wav");
    EXPECT_EQ(rig.player.ThePlaylist().Path(1), u"C:\\m\\renamed.wav");
    EXPECT_EQ(rig.player.ThePlaylist().Path(0), u"C:\\m\\a.wav");
    EXPECT_EQ(seen.fileChanges, 1);
    rig.player.RemoveObserver(seen);
}

TEST(Player, MarkUnreadByPrefixIgnoresCase) {
    PlayerRig rig;
    for (const char16_t *path : {u"C:\\Music\\a.wav", u"C:\\music\\b.wav", u"D:\\c.wav"})
        rig.Add(path);
    const Playlist &list = rig.player.ThePlaylist();
    // Fits the first two entries, though both spell the folder in another letter case; the one on
    // D: must stay known. Add gives each entry a title and a length, which is why they start out
    // known.
    const std::u16string prefix = u"c:\\MUSIC";
    rig.player.MarkUnread(&prefix);
    EXPECT_FALSE(list.InfoKnown(0));
    EXPECT_FALSE(list.InfoKnown(1));
    EXPECT_TRUE(list.InfoKnown(2));
    // A null prefix fits all entries, so the one left over is marked as well.
    rig.player.MarkUnread(nullptr);
    EXPECT_FALSE(list.InfoKnown(2));
}

TEST(Player, ClearingKeepsTheListWhileTheIniSaysSo) {
    PlayerRig rig;
    rig.Add(u"C:\\m\\a.wav");
    // With this value in the ini the call still returns true but the entry stays, so the result
    // alone does not tell whether the list was emptied.
    rig.ini.Write(kConfigSection, "rmudhack", "666");
    EXPECT_TRUE(rig.player.ClearPlaylist());
    EXPECT_EQ(rig.player.ThePlaylist().Count(), 1);
    // Writing null takes the key away, and the next call empties the list. The call after that
    // finds nothing to clear and returns false.
    rig.ini.Write(kConfigSection, "rmudhack", nullptr);
    EXPECT_TRUE(rig.player.ClearPlaylist());
    EXPECT_EQ(rig.player.ThePlaylist().Count(), 0);
    EXPECT_FALSE(rig.player.ClearPlaylist());
}

TEST(Player, ObserversSeeEveryNoticeAndTheFirstAnswerSteers) {
    PlayerRig rig;
    RecordingObserver first, second;
    rig.player.AddObserver(first);
    rig.player.AddObserver(second);
    for (const char16_t *path : {u"C:\\m\\a.wav", u"C:\\m\\b.wav", u"C:\\m\\c.wav"})
        rig.Add(path);
    EXPECT_EQ(first.playlistChanges, 3);
    EXPECT_EQ(second.playlistChanges, 3);
    rig.Start();
    rig.player.PlayFirst();
    for (const RecordingObserver *o : {&first, &second}) {
        EXPECT_EQ(o->started, std::vector<std::u16string>{u"C:\\m\\a.wav"});
        EXPECT_EQ(o->Count(ChangeKind::PlayState), 1);
    }
    // Two empty lists would compare equal below, so there must be a caption first.
    ASSERT_FALSE(first.captions.empty());
    EXPECT_EQ(first.captions, second.captions);
    // The first observer with an answer decides; the next one is not asked.
    second.nextAnswer = 1;
    first.nextAnswer = 2;
    EXPECT_TRUE(rig.player.Command(cmd::kNext));
    // Plain order would go from 0 to 1, so landing on 2 proves that the answer was used.
    EXPECT_EQ(rig.player.ThePlaylist().Current(), 2);
    EXPECT_EQ(second.nextAsks, 0);

    rig.player.RemoveObserver(first);
    rig.player.InvalidateTitle();
    EXPECT_EQ(first.titleInvalidations, 0);
    EXPECT_EQ(second.titleInvalidations, 1);
    EXPECT_TRUE(rig.player.Command(cmd::kNext)); // now the second observer steers
    // Going from 2 back to 1 follows the second observer's answer, which was set earlier but not
    // asked for until now.
    EXPECT_EQ(rig.player.ThePlaylist().Current(), 1);
    rig.player.RemoveObserver(second);
}

TEST(Player, ShufflePassWithRepeatPlaysOnWithoutRepeatingTheLastEntry) {
    PlayerRig rig;
    for (const char16_t *path : {u"C:\\m\\a.wav", u"C:\\m\\b.wav", u"C:\\m\\c.wav"})
        rig.Add(path);
    rig.config.SetInt(Key::shuffle, 1);
    rig.config.SetInt(Key::repeat, 1);
    rig.Start();
    rig.player.PlayFirst();
    // PlayFirst and eight track ends make nine plays, which is three passes over three entries.
    // The wraps fall at i = 3 and i = 6 in the loop below, where a new order could start with the
    // entry that ended the old one.
    for (int i = 0; i < 8; ++i)
        rig.player.OnEndOfTrack();
    const std::vector<std::u16string> &played = rig.Module().played;
    ASSERT_EQ(played.size(), 9u);
    // Within a pass no entry may come twice, so the first three plays must be three different
    // files.
    const std::set<std::u16string> firstPass(played.begin(), played.begin() + 3);
    EXPECT_EQ(firstPass.size(), 3u);
    for (std::size_t i = 1; i < played.size(); ++i)
        EXPECT_NE(played[i], played[i - 1]) << "entry " << i << " played twice in a row";
    EXPECT_EQ(rig.player.Status(), PlayStatus::Playing);
}

TEST(Player, DefaultListFilesRoundTrip) {
    PlayerRig rig;
    rig.Add(u"C:\\m\\a.wav");
    rig.Add(u"C:\\m\\b.wav");
    ASSERT_TRUE(rig.player.SaveDefaultList());
    EXPECT_TRUE(rig.fs.FileExists(u"C:\\Lists\\Velmor.m3u8"));
    // Emptied first, so the two entries found later must have come from the file.
    rig.player.ClearPlaylist();
    rig.player.LoadDefaultList();
    // The entries are looked at after the loads are settled, since a load may still be unfinished
    // when LoadDefaultList returns.
    rig.player.SettleLoads(true);
    ASSERT_EQ(rig.player.ThePlaylist().Count(), 2);
    EXPECT_EQ(rig.player.ThePlaylist().Path(1), u"C:\\m\\b.wav");
}

} // namespace
} // namespace velmor
