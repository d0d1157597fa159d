// The playlist model: stepping, repeat counts, alternative chains, deleting, sorting,
// insertion through the holding area, the shuffle order's permutation property, bounds and
// the lock rule for notices and title lookups.
#include "playlist/Playlist.h"

#include "PlaylistTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <numeric>
#include <string>

namespace velmor {
namespace {

using testing::AppendNumbered;
using testing::SeededRandom;
using testing::TestSettings;

// Drives a Playlist through a gtest fixture that hands it a seeded random source, adjustable
// settings and an observer that counts notices. Many tests fill it with numbered entries, where
// entry k has the title "t" plus k and a length of k seconds, so titles show the order and totals
// can be added by hand. Table-driven tests reuse one playlist from case to case, so they put back
// the current entry, the contents or the notice count before the step they check. Tests that
// attach a local title source detach it before it goes out of scope. The larger tests compare
// sorting with a plain stable sort, and the shuffle order with a sorted run of indices.
class CountingObserver final : public PlaylistObserver {
public:
    void OnPlaylistChanged() override { ++changes; }
    void OnAlternativeAdvanced() override { ++alternatives; }
    int changes = 0;
    int alternatives = 0;
};

class PlaylistTest : public ::testing::Test {
protected:
    // The playlist gets the addresses of the fixture's own members, so a test can change a setting
    // or reset a counter halfway through and the next playlist call works with the new value.
    PlaylistTest() {
        playlist.SetSettings(&settings);
        playlist.SetObserver(&observer);
    }
    void Fill(int n) {
        for (int k = 0; k < n; ++k)
            AppendNumbered(playlist, k);
    }
    // Reads the whole list through the public accessors, so one comparison checks the count, the
    // order and the contents together.
    std::vector<std::u16string> Titles() const {
        std::vector<std::u16string> titles;
        for (int32_t k = 0; k < playlist.Count(); ++k)
            titles.push_back(playlist.Title(k));
        return titles;
    }

    // Declaration order matters: random has to exist before the playlist is constructed from it,
    // and as members are destroyed in reverse, the playlist goes before the settings and observer
    // it points to.
    SeededRandom random;
    TestSettings settings;
    CountingObserver observer;
    Playlist playlist{random};
};

TEST_F(PlaylistTest, StepClampsAtBothEnds) {
    Fill(3);
    struct Case {
        // The result and the current entry are checked apart because a step past an end returns -1
        // and still moves: from 2 with delta -100000 the result is -1 and the current entry
        // becomes 0.
        int32_t from, delta, result, current;
    };
    // The huge deltas guard the index arithmetic: 1 + 2147483647 does not fit in int32_t, so a
    // plain sum would wrap to a negative index and clamp to the wrong end, where the table expects
    // 2.
    static const Case kCases[] = {
        {2, 1, -1, 2},           {0, -1, -1, 0},         {1, 1, 2, 2},        {1, 0, 1, 1},
        {0, -1000000000, -1, 0}, {1, 2147483647, -1, 2}, {2, -100000, -1, 0},
    };
    for (const Case &c : kCases) {
        ASSERT_EQ(playlist.SetCurrent(c.from), c.from);
        EXPECT_EQ(playlist.Step(c.delta), c.result) << c.from << " " << c.delta;
        EXPECT_EQ(playlist.Current(), c.current);
    }
    // An index out of range is refused with -1, yet the current entry still moves to the nearest
    // valid one, here from 7 to 2.
    EXPECT_EQ(playlist.SetCurrent(7), -1);
    EXPECT_EQ(playlist.Current(), 2);
    EXPECT_EQ(playlist.SetCurrent(STEP_END_OF_TRACK), -1); // a bad index, not a track end
    EXPECT_EQ(playlist.Current(), 0);
}

TEST_F(PlaylistTest, RepeatCountPlaysTheEntryAgain) {
    Fill(2);
    // Applies to the entry appended last, index 1. A count of 2 means two plays on top of the
    // first, so two track ends return 1 again and the third leaves the entry.
    playlist.SetLastRepeatCount(2);
    ASSERT_EQ(playlist.SetCurrent(1), 1);
    EXPECT_EQ(playlist.Step(STEP_END_OF_TRACK), 1);
    EXPECT_EQ(playlist.Step(STEP_END_OF_TRACK), 1);
    EXPECT_EQ(playlist.Step(STEP_END_OF_TRACK), -1); // third play done, last entry
    EXPECT_EQ(playlist.Step(STEP_END_OF_TRACK), 1);  // the counter started over
    EXPECT_EQ(playlist.RepeatCount(1), 2);
    playlist.SetLastRepeatCount(-5); // a negative count never repeats forever
    EXPECT_EQ(playlist.RepeatCount(1), 0);
}

TEST_F(PlaylistTest, HiddenItemsChainUnderOneLine) {
    playlist.AppendHiddenEntry(u"C:\\a.mp3", u"first", 10, "http://one");
    playlist.AppendHiddenEntry(u"C:\\b.mp3", u"second", 20);
    // Start and end times go to the item appended last, even while its chain is still open, so
    // they belong to b.mp3 and not to the line's head.
    playlist.SetLastStartEnd(5, 6); // on alternative 1
    playlist.AppendHiddenEntry(u"C:\\c.mp3", u"third", 30, "http://three");
    // A plain append after hidden ones joins the open chain as its last item and closes it, so the
    // append after that starts a new line. Five appends therefore give two lines.
    playlist.AppendEntry(u"C:\\d.mp3", u"fourth", 40);
    playlist.AppendEntry(u"C:\\e.mp3", u"next line", 50);
    ASSERT_EQ(playlist.Count(), 2);
    // The head is not counted: four chained items give three alternatives.
    EXPECT_EQ(playlist.AltCount(0), 3);
    EXPECT_EQ(playlist.Title(0), u"first");
    EXPECT_EQ(playlist.ExtraInfo(0).value_or(""), "http://one");

    const std::u16string_view paths[] = {u"C:\\b.mp3", u"C:\\c.mp3", u"C:\\d.mp3"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(playlist.Step(STEP_END_OF_TRACK), 0);
        EXPECT_EQ(playlist.CurrentPathAndTitle()->path, paths[k]);
        EXPECT_EQ(playlist.CurrentPathAndTitle()->title, u"first");
    }
    EXPECT_EQ(observer.alternatives, 3);
    EXPECT_FALSE(playlist.HasMoreAlternatives());
    EXPECT_EQ(playlist.Step(STEP_END_OF_TRACK), 1);
    EXPECT_EQ(playlist.AltIndex(0), 0);

    ASSERT_EQ(playlist.SetCurrent(0), 0);
    // Returns 1 when it moved to a further alternative and 0 when there is none, so three
    // alternatives give three ones and then a zero. Times and extra info are read from the
    // alternative reached, without falling back to the head's.
    EXPECT_EQ(playlist.NextAlternative(), 1);
    EXPECT_EQ(playlist.StartTime(0), 5);
    EXPECT_EQ(playlist.EndTime(0), 6);
    EXPECT_FALSE(playlist.ExtraInfo(0).has_value()); // alternative 1 has none
    EXPECT_EQ(playlist.NextAlternative(), 1);
    EXPECT_EQ(playlist.ExtraInfo(0).value_or(""), "http://three");
    EXPECT_EQ(playlist.NextAlternative(), 1);
    EXPECT_EQ(playlist.NextAlternative(), 0);
}

TEST_F(PlaylistTest, ChainStillCollectingIsClosedWhenTheLoadEnds) {
    playlist.AppendHiddenEntry(u"C:\\a.mp3", u"a", 1);
    playlist.AppendHiddenEntry(u"C:\\b.mp3", u"b", 2);
    // Without this call the plain append that follows would be taken into the chain as its last
    // alternative, giving one line instead of two.
    playlist.ClosePendingChain();
    playlist.AppendEntry(u"C:\\later.mp3", u"later", 3);
    ASSERT_EQ(playlist.Count(), 2);
    EXPECT_EQ(playlist.AltCount(0), 1);
    EXPECT_EQ(playlist.Title(1), u"later");
    // A lone hidden item becomes a plain entry.
    playlist.AppendHiddenEntry(u"C:\\lone.mp3", u"lone", 1);
    playlist.ClosePendingChain();
    EXPECT_EQ(playlist.AltCount(2), 0);
    EXPECT_EQ(playlist.Step(0), 0);
}

TEST_F(PlaylistTest, DeletingTheCurrentEntry) {
    Fill(4);
    ASSERT_EQ(playlist.SetCurrent(2), 2);
    playlist.DeleteEntry(2);
    EXPECT_TRUE(playlist.CurrentDeleted());
    // The current index drops by one, from 2 to 1, so a normal step of 1 reaches index 2, where t3
    // now stands, and no entry is skipped.
    EXPECT_EQ(playlist.Current(), 1);
    // Cleared by hand so that the next check shows the second deletion setting the flag again.
    playlist.SetCurrentDeleted(false);
    ASSERT_EQ(playlist.SetCurrent(0), 0);
    playlist.DeleteEntry(0);
    EXPECT_TRUE(playlist.CurrentDeleted());
    // There is no index before 0, so it stays 0 and now names t1, the entry that followed. Only
    // the deleted flag tells that the item itself changed.
    EXPECT_EQ(playlist.Current(), 0);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"t1", u"t3"}));
}

TEST_F(PlaylistTest, DeletingManyAtOnceMatchesDeletingOneByOne) {
    // The four values cover a current entry that does not move (0), two that are deleted
    // themselves (3 and 5) and one that shifts because entries before it go (9).
    for (int32_t current : {0, 3, 5, 9}) {
        SeededRandom r;
        Playlist one(r), many(r);
        for (int k = 0; k < 10; ++k) {
            AppendNumbered(one, k);
            AppendNumbered(many, k);
        }
        (void)one.SetCurrent(current);
        (void)many.SetCurrent(current);
        // Unsorted on purpose, with 3 given twice and 42 and -1 out of range. Only 1, 3, 5 and 7
        // count, which leaves 10 - 4 = 6 entries.
        const std::vector<int32_t> doomed = {7, 1, 3, 3, 5, 42, -1};
        // Goes from the highest index down, so that no deletion shifts an entry still waiting to
        // be deleted.
        for (int32_t index : {7, 5, 3, 1})
            one.DeleteEntry(index);
        many.DeleteEntries(doomed);
        ASSERT_EQ(many.Count(), 6);
        EXPECT_EQ(many.Current(), one.Current()) << current;
        EXPECT_EQ(many.CurrentDeleted(), one.CurrentDeleted()) << current;
        for (int32_t k = 0; k < 6; ++k)
            EXPECT_EQ(many.Title(k), one.Title(k));
    }
    Fill(6);
    playlist.SetSelected(1, true);
    playlist.SetSelected(4, true);
    playlist.DeleteSelected(false); // crop to the selection
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"t1", u"t4"}));
}

TEST_F(PlaylistTest, SortingKeepsTheSameItemCurrent) {
    struct Case {
        int32_t kind;
        // Holds the expected paths in sorted order; got, which is compared with it, is filled from
        // Path.
        std::vector<std::u16string> titles;
    };
    const std::u16string_view paths[] = {u"C:\\b\\10.mp3", u"C:\\a\\2.mp3", u"x.mp3",
                                         u"C:\\a\\1.mp3"};
    const std::u16string_view titles[] = {u"Delta", u"alpha 10", u"Charlie", u"Alpha 9"};
    // Kind 0 orders by file name, kind 1 by title and kind 2 by the whole path. Digit runs compare
    // as numbers and case is ignored: 2.mp3 comes before 10.mp3, and "Alpha 9" before "alpha 10",
    // which puts a\1.mp3 ahead of a\2.mp3 for kind 1.
    const Case kCases[] = {
        {0, {u"C:\\a\\1.mp3", u"C:\\a\\2.mp3", u"C:\\b\\10.mp3", u"x.mp3"}},
        {1, {u"C:\\a\\1.mp3", u"C:\\a\\2.mp3", u"x.mp3", u"C:\\b\\10.mp3"}},
        {2, {u"x.mp3", u"C:\\a\\1.mp3", u"C:\\a\\2.mp3", u"C:\\b\\10.mp3"}},
    };
    settings.currentDirectory.clear(); // keep "x.mp3" relative
    for (const Case &c : kCases) {
        playlist.Clear();
        for (int k = 0; k < 4; ++k)
            playlist.AppendEntry(paths[k], titles[k], k);
        ASSERT_EQ(playlist.SetCurrent(2), 2); // "x.mp3"
        // The appends above raise notices of their own, so the count restarts here and the 1
        // expected below belongs to the sort alone.
        observer.changes = 0;
        playlist.SortRange(c.kind, 0);
        std::vector<std::u16string> got;
        for (int32_t k = 0; k < 4; ++k)
            got.push_back(playlist.Path(k));
        EXPECT_EQ(got, c.titles) << c.kind;
        EXPECT_EQ(playlist.Path(playlist.Current()), u"x.mp3");
        EXPECT_EQ(observer.changes, 1);
    }
    // Only the tail from `from` is sorted; one entry, a bad kind or a bad start do nothing.
    playlist.Reverse();
    // The list is the path order reversed, so C:\b\10.mp3 stands first. A file name sort of the
    // whole list would move it to index 2, so finding it still in front shows that index 0 was
    // left out of the sort.
    const std::u16string head = playlist.Path(0);
    playlist.SortRange(0, 1);
    EXPECT_EQ(playlist.Path(0), head);
    observer.changes = 0;
    playlist.SortRange(3, 0);
    playlist.SortRange(0, 4);
    playlist.Clear();
    AppendNumbered(playlist, 1);
    // Clear and the append have just raised notices, so the count restarts to cover only the sort,
    // reverse and randomize of a list with one entry.
    observer.changes = 0;
    playlist.SortRange(0, 0);
    playlist.Reverse();
    playlist.Randomize();
    EXPECT_EQ(observer.changes, 0);
}

// The keyed sorts give exactly the order of a stable sort by the plain comparisons, ties
// included, over generated paths that share folders and differ in digit runs, leading zeros,
// case and separators. Each entry's length is its place in the unsorted list.
TEST_F(PlaylistTest, SortsMatchThePlainComparisons) {
    static const std::u16string_view kRoots[] = {u"",  u"C:", u"c:", u"D:", u"\\\\srv\\share",
                                                 u"\\"};
    static const std::u16string_view kParts[] = {u"Music",
                                                 u"music",
                                                 u"MUSIC",
                                                 u"Disc 2",
                                                 u"disc 02",
                                                 u"Disc 10",
                                                 u"a",
                                                 u"A1",
                                                 u"a01",
                                                 u"x9y",
                                                 u"\u0416\u0443\u043a",
                                                 u"\u0436\u0443\u043a"};
    static const std::u16string_view kNames[] = {u"track", u"Track",  u"TRACK ", u"",
                                                 u"song-", u"\uff11", u"Zed",    u"zed"};
    static const std::u16string_view kExtensions[] = {u".mp3", u".MP3", u".ogg", u""};
    // A fixed seed gives the same 3000 entries on each run, so a failure can be repeated.
    SeededRandom pick(7);
    // Picks a random element of any of the tables; decltype(auto) passes on the reference that
    // indexing gives instead of a copy.
    const auto any = [&pick](auto &table) -> decltype(auto) {
        return table[pick.Next32() % std::size(table)];
    };
    settings.currentDirectory.clear(); // keep relative paths as they are
    constexpr int kCount = 3000;
    std::vector<std::u16string> paths, titles;
    for (int k = 0; k < kCount; ++k) {
        std::u16string path(any(kRoots));
        for (uint32_t depth = pick.Next32() % 4; depth > 0; --depth) {
            path += pick.Next32() % 4 == 0 ? u'/' : u'\\';
            path += any(kParts);
        }
        // A path still empty here, with no root and no folders, gets no separator, so the list
        // also holds bare file names.
        if (!path.empty())
            path += pick.Next32() % 5 == 0 ? u'/' : u'\\';
        std::u16string name(any(kNames));
        const std::string number = std::to_string(pick.Next32() % 40);
        // Puts zero to two extra zeros before a number from 0 to 39, so "7", "07" and "007" all
        // occur: equal as numbers but different as text.
        name +=
            std::u16string(pick.Next32() % 3, u'0') + std::u16string(number.begin(), number.end());
        path += name;
        path += any(kExtensions);
        paths.push_back(path);
        titles.push_back(name + u" " + std::u16string(any(kParts)));
    }
    // Run before each case because SortRange reorders the list itself, and the next case has to
    // start from the unsorted order again.
    const auto load = [&] {
        playlist.Clear();
        for (int k = 0; k < kCount; ++k)
            playlist.AppendEntry(paths[k], titles[k], k);
    };
    struct Case {
        int32_t kind;
        bool locale;
        // Takes path and title of both entries, so that one signature serves all kinds; each
        // lambda uses the pair it needs. The lambdas capture nothing, which lets them convert to a
        // plain function pointer.
        bool (*less)(std::u16string_view path, std::u16string_view title,
                     std::u16string_view otherPath, std::u16string_view otherTitle);
    };
    // Kind 1 runs with localeTitleOrder off and on, and both runs are held to the same
    // FoldedCompare order.
    static const Case kCases[] = {
        {0, false,
         [](std::u16string_view a, std::u16string_view, std::u16string_view b,
            std::u16string_view) { return NaturalCompare(PathFileName(a), PathFileName(b)) < 0; }},
        {1, false,
         [](std::u16string_view, std::u16string_view a, std::u16string_view,
            std::u16string_view b) { return NaturalCompareTitles(a, b, FoldedCompare) < 0; }},
        {1, true,
         [](std::u16string_view, std::u16string_view a, std::u16string_view,
            std::u16string_view b) { return NaturalCompareTitles(a, b, FoldedCompare) < 0; }},
        {2, false,
         [](std::u16string_view a, std::u16string_view, std::u16string_view b,
            std::u16string_view) { return PathLess(a, b); }},
    };
    for (const Case &c : kCases) {
        // Starting at 977 must leave entries 0 to 976 as loaded; expected keeps its initial 0, 1,
        // 2 and so on there, because the reference sort also begins at that offset.
        for (int32_t from : {0, 977}) {
            settings.localeTitleOrder = c.locale;
            load();
            std::vector<int32_t> expected(kCount);
            std::iota(expected.begin(), expected.end(), 0);
            // Read back from the playlist rather than taken from paths and titles, because
            // appending may normalise the text and the reference has to compare what the list
            // really holds.
            std::vector<std::u16string> stored(kCount), storedTitles(kCount);
            for (int32_t k = 0; k < kCount; ++k) {
                stored[k] = playlist.Path(k);
                storedTitles[k] = playlist.Title(k);
            }
            // Sorts positions instead of entries. Being stable, it keeps tied entries in load
            // order, and SortRange must match that exactly, since the lengths read back below are
            // those same positions.
            std::stable_sort(expected.begin() + from, expected.end(), [&](int32_t a, int32_t b) {
                return c.less(stored[a], storedTitles[a], stored[b], storedTitles[b]);
            });
            playlist.SortRange(c.kind, from);
            std::vector<int32_t> got(kCount);
            for (int32_t k = 0; k < kCount; ++k)
                got[k] = playlist.Length(k);
            EXPECT_EQ(got, expected)
                << "kind " << c.kind << " locale " << c.locale << " from " << from;
        }
    }
    // The list holds what tells a stable order from another: different paths that tie.
    std::vector<std::u16string> sorted = paths;
    std::sort(sorted.begin(), sorted.end(), PathLess);
    int differentButTied = 0;
    // In a sorted list a later element is never less than the one before it, so when the earlier
    // one is not less either, the two tie. Each neighbouring pair that ties with different text
    // adds one.
    for (std::size_t k = 1; k < sorted.size(); ++k)
        differentButTied += sorted[k - 1] != sorted[k] && !PathLess(sorted[k - 1], sorted[k]);
    // With too few such ties, an unstable sort could pass the comparison above unnoticed.
    EXPECT_GT(differentButTied, 50);
}

TEST_F(PlaylistTest, ReverseAndRandomizeFollowTheCurrentItem) {
    Fill(50);
    ASSERT_EQ(playlist.SetCurrent(10), 10);
    playlist.Reverse();
    // Reversing 50 entries sends index i to 49 - i, so 10 becomes 39.
    EXPECT_EQ(playlist.Current(), 39);
    EXPECT_EQ(playlist.Title(0), u"t49");
    playlist.Randomize();
    // The new index is random, so the current item is recognised by its title.
    EXPECT_EQ(playlist.Title(playlist.Current()), u"t10");
    std::vector<std::u16string> titles = Titles();
    std::sort(titles.begin(), titles.end());
    // std::unique returns the end only if no neighbours in the sorted titles are equal. Together
    // with the size of 50 this shows that nothing was lost or doubled.
    EXPECT_EQ(std::unique(titles.begin(), titles.end()), titles.end());
    EXPECT_EQ(titles.size(), 50u);
    EXPECT_EQ(playlist.Totals().seconds, 49 * 50 / 2);
}

TEST_F(PlaylistTest, InsertionKeepsCurrentOnItsItem) {
    Fill(7);
    ASSERT_EQ(playlist.SetCurrent(5), 5);
    // Appends between BeginInsertAt and EndInsert go in at the given position instead of at the
    // end. Three entries placed before index 5 push the current item to 8.
    playlist.BeginInsertAt(2);
    for (int k = 100; k < 103; ++k)
        AppendNumbered(playlist, k);
    playlist.EndInsert();
    EXPECT_EQ(playlist.Current(), 8);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"t0", u"t1", u"t100", u"t101", u"t102", u"t2",
                                                     u"t3", u"t4", u"t5", u"t6"}));
}

TEST_F(PlaylistTest, HoldingAreaNeverLosesEntries) {
    struct Case {
        const char *name;
        // An operation that arrives while an insertion is open. The held entry t9 has to survive
        // it, whatever it does to the order.
        void (*interrupt)(Playlist &);
    };
    static const Case kCases[] = {
        {"second begin", [](Playlist &p) { p.BeginInsertAt(0); }},
        {"sort", [](Playlist &p) { p.SortRange(1, 0); }},
        {"delete", [](Playlist &p) { p.DeleteEntry(0); }},
        {"step", [](Playlist &p) { (void)p.Step(1); }},
        {"shuffle", [](Playlist &p) { (void)p.ShuffleStep(1); }},
        {"release at shutdown", [](Playlist &p) { p.EndInsert(); }},
    };
    for (const Case &c : kCases) {
        playlist.Clear();
        Fill(5);
        playlist.BeginInsertAt(2);
        AppendNumbered(playlist, 9);
        c.interrupt(playlist);
        // Also called when the interrupting operation has ended the insertion already, and in the
        // last case directly after another EndInsert; a second call must neither lose nor double
        // an entry.
        playlist.EndInsert();
        std::vector<std::u16string> titles = Titles();
        // Sorted because sorting and a second begin change the order; the test is about which
        // entries exist, not where they stand.
        std::sort(titles.begin(), titles.end());
        const std::vector<std::u16string> all = {u"t0", u"t1", u"t2", u"t3", u"t4", u"t9"};
        // Deleting entry 0 is the one case that removes something: t0 goes, and the held t9 is
        // among the five left. The conversion to std::string makes this compare the text and not
        // two pointers.
        if (std::string(c.name) == "delete") {
            EXPECT_EQ(titles.size(), 5u);
            EXPECT_EQ(std::count(titles.begin(), titles.end(), u"t0"), 0);
        } else {
            EXPECT_EQ(titles, all) << c.name;
        }
        EXPECT_FALSE(playlist.InsertOpen());
    }
    // Hostile positions are clamped.
    playlist.Clear();
    Fill(3);
    playlist.BeginInsertAt(-7);
    AppendNumbered(playlist, 9);
    playlist.EndInsert();
    // Position -7 counts as 0, and 1000 as the end: with four entries in the list by then, t8
    // lands at index 4.
    EXPECT_EQ(playlist.Title(0), u"t9");
    playlist.BeginInsertAt(1000);
    AppendNumbered(playlist, 8);
    playlist.EndInsert();
    EXPECT_EQ(playlist.Title(4), u"t8");
}

TEST_F(PlaylistTest, ClearKeptByTheIniSwitch) {
    Fill(3);
    // With the switch on, Clear does nothing at all and raises no notice. The switch is looked at
    // in each call, so turning it off below lets the same call empty the list.
    settings.keepOnClear = true;
    observer.changes = 0;
    playlist.Clear();
    EXPECT_EQ(playlist.Count(), 3);
    EXPECT_EQ(observer.changes, 0);
    settings.keepOnClear = false;
    playlist.Clear();
    EXPECT_EQ(playlist.Count(), 0);
    EXPECT_EQ(playlist.Current(), 0);
    EXPECT_EQ(observer.changes, 1);
    EXPECT_EQ(playlist.Totals().seconds, 0);
}

TEST_F(PlaylistTest, PathsAndTitlesAreNormalisedAndBounded) {
    // No title and a length of -1 mean that both are unknown. Blanks and tabs around the path are
    // trimmed, the relative name is completed with the current directory, and the file name
    // without its extension serves as title.
    playlist.AppendEntry(u"  song.mp3\t", std::nullopt, -1);
    EXPECT_EQ(playlist.Path(0), u"C:\\Music\\song.mp3");
    EXPECT_EQ(playlist.Title(0), u"song"); // placeholder without a title source
    EXPECT_FALSE(playlist.InfoKnown(0));
    // An address with a scheme is not joined to the current directory, and it stands in full as
    // its own title.
    playlist.AppendEntry(u"http://radio/stream", std::nullopt, -1);
    EXPECT_EQ(playlist.Path(1), u"http://radio/stream");
    EXPECT_EQ(playlist.Title(1), u"http://radio/stream");
    playlist.AppendEntry(std::u16string(5000, u'p'), std::u16string(5000, u't'), 1,
                         std::string(5000, 'x'));
    EXPECT_EQ(playlist.Path(2).size(), kPlaylistPathChars + 0u - 0u - 0u);
    EXPECT_LE(playlist.Path(2).size(), kPlaylistPathChars);
    EXPECT_EQ(playlist.Title(2).size(), kPlaylistTitleChars);
    EXPECT_EQ(playlist.ExtraInfo(2)->size(), kPlaylistExtraInfoBytes);
    playlist.AppendEntry(u"C:\\x.mp3", u"\u0416\u0443\u043a", 125);
    EXPECT_EQ(playlist.TitleAnsi(3), "\xC6\xF3\xEA"); // windows-1251
    // 125 seconds are 2 * 60 + 5, and the seconds are padded to two digits. An unknown length
    // gives empty text rather than a time.
    EXPECT_EQ(playlist.LengthText(3), "2:05");
    EXPECT_EQ(playlist.LengthText(0), "");
    EXPECT_EQ(playlist.PathAnsi(2).size(), 254u);
}

// Line breaks in a title from any way in become blanks (they would split playlist files).
TEST_F(PlaylistTest, LineBreaksInTitlesBecomeBlanks) {
    // Returns a title with line breaks from each lookup and leaves titles untouched in FixTitle,
    // so the playlist has to replace the breaks itself.
    class BrokenTitles final : public TitleSource {
    public:
        Info LookupTitle(std::u16string_view, bool) override { return {u"looked\r\nup", 7}; }
        std::u16string FixTitle(std::u16string_view title) override {
            return std::u16string(title);
        }
    } titles;
    struct Case {
        const char *name;
        // Must leave the entry to check at the end of the list, as the loop looks at the last one.
        void (*add)(Playlist &);
        std::u16string_view title;
    };
    // Each break character turns into one blank of its own, so "\r\n" gives two. Blanks made at
    // the start or end of a title are kept and not trimmed, as "set later" shows.
    static const Case kCases[] = {
        {"caller's title", [](Playlist &p) { p.AppendEntry(u"C:\\a.mp3", u"one\rtwo\nthree", 1); },
         u"one two three"},
        {"looked up", [](Playlist &p) { p.AppendEntry(u"C:\\b.mp3", std::nullopt, -1); },
         u"looked  up"},
        {"chain head",
         [](Playlist &p) {
             p.AppendHiddenEntry(u"C:\\c.mp3", u"head\n", 1);
             p.AppendEntry(u"C:\\d.mp3", u"tail", 1);
         },
         u"head "},
        {"set later",
         [](Playlist &p) {
             p.AppendEntry(u"C:\\e.mp3", u"plain", 1);
             p.SetPathAndTitle(p.Count() - 1, u"C:\\e.mp3", u"\r\nnew\r\n");
         },
         u"  new  "},
        {"refreshed",
         [](Playlist &p) {
             p.AppendEntry(u"C:\\f.mp3", u"plain", 1);
             p.RefreshInfo(p.Count() - 1);
         },
         u"looked  up"},
    };
    playlist.SetTitleSource(&titles);
    for (const Case &c : kCases) {
        c.add(playlist);
        const int32_t last = playlist.Count() - 1;
        EXPECT_EQ(playlist.Title(last), c.title) << c.name;
        EXPECT_EQ(playlist.TitleAnsi(last).find_first_of("\r\n"), std::string::npos) << c.name;
    }
    // The source is a local object that dies before the fixture's playlist, so the pointer to it
    // must not stay behind.
    playlist.SetTitleSource(nullptr);
}

TEST_F(PlaylistTest, HostileIndicesGiveNeutralValues) {
    Fill(2);
    // With two entries, 2 is the first index past the end. The smallest int32_t is written as a
    // subtraction because 2147483648 does not fit in an int, so negating it directly would give a
    // wider type.
    const int32_t kBad[] = {-1, 2, -2147483647 - 1, 2147483647, 100000};
    for (int32_t bad : kBad) {
        EXPECT_EQ(playlist.Path(bad), u"");
        EXPECT_EQ(playlist.Title(bad), u"");
        EXPECT_EQ(playlist.Length(bad), -1);
        EXPECT_FALSE(playlist.Line(bad).has_value());
        EXPECT_FALSE(playlist.Selected(bad));
        EXPECT_FALSE(playlist.InfoKnown(bad));
        EXPECT_EQ(playlist.AltCount(bad), 0);
        EXPECT_FALSE(playlist.ExtraInfo(bad).has_value());
        EXPECT_EQ(playlist.StartTime(bad), 0);
        EXPECT_EQ(playlist.RepeatCount(bad), 0);
        EXPECT_EQ(playlist.PathAnsi(bad), "");
        // From here on the calls would change the list if the index were good. With a bad one,
        // even as only one of two arguments, they must do nothing, which the titles and the
        // selected count show after the loop.
        playlist.SetSelected(bad, true);
        playlist.SetPathAndTitle(bad, u"x", u"x");
        playlist.DeleteEntry(bad);
        playlist.SwapEntries(bad, 0);
        playlist.MoveEntry(0, bad);
        playlist.RefreshInfo(bad);
        playlist.SetLengthFromLastLookup(bad);
        EXPECT_EQ(playlist.NextSelected(bad), -1);
    }
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"t0", u"t1"}));
    EXPECT_EQ(playlist.SelectedCount(), 0);
}

TEST_F(PlaylistTest, RunningTotalsFollowEveryChange) {
    Fill(5); // 0 + 1 + 2 + 3 + 4 seconds
    playlist.AppendEntry(u"C:\\u.mp3", u"unknown", -1);
    // Selects one entry of known length (3 seconds) and the unknown one, so each of the four
    // totals has something to count.
    playlist.SetSelected(3, true);
    playlist.SetSelected(5, true);
    PlaylistTotals totals = playlist.Totals();
    EXPECT_EQ(totals.seconds, 10);
    EXPECT_EQ(totals.unknown, 1);
    EXPECT_EQ(totals.selectedSeconds, 3);
    EXPECT_EQ(totals.selectedUnknown, 1);
    playlist.DeleteEntry(3);
    // Sets the remembered length that SetLengthFromLastLookup then stores in an entry. The unknown
    // entry moved from 5 to 4 with the deletion, so seconds become 10 - 3 + 30 = 37 and the
    // selected seconds 3 - 3 + 30 = 30.
    playlist.SetLastLength(30);
    playlist.SetLengthFromLastLookup(4); // the unknown one
    totals = playlist.Totals();
    EXPECT_EQ(totals.seconds, 37);
    EXPECT_EQ(totals.unknown, 0);
    EXPECT_EQ(totals.selectedSeconds, 30);
    EXPECT_EQ(playlist.SelectedCount(), 1);
}

// Appends grow the array by half again at least (with 512 spare slots at the start), so
// filling 100,000 entries reallocates 13 times where "count + 512" would take about 195;
// deletions shrink it to count + 1 once more than 512 slots are free, and only then.
TEST_F(PlaylistTest, CapacityGrowsGeometricallyAndShrinksAtTheFreeMark) {
    AppendNumbered(playlist, 0);
    int32_t capacity = playlist.Capacity();
    // One entry plus the 512 spare slots.
    EXPECT_EQ(capacity, 513);
    int growths = 0;
    for (int k = 1; k < 100000; ++k) {
        AppendNumbered(playlist, k);
        const int32_t now = playlist.Capacity();
        if (now == capacity)
            continue;
        ++growths;
        // The half is rounded down: from 513 the next capacity must be at least 513 + 256 = 769.
        ASSERT_GE(now, capacity + capacity / 2) << "at " << playlist.Count();
        capacity = now;
    }
    EXPECT_LE(growths, 13);
    EXPECT_GT(capacity, 100000 + 512); // appends never shrink

    // The appends left more than 512 slots unused, so the very first deletion already shrinks the
    // array.
    playlist.DeleteEntry(playlist.Count() - 1);
    capacity = playlist.Capacity();
    EXPECT_EQ(capacity, playlist.Count() + 1);
    for (int k = 0; k < 512; ++k)
        playlist.DeleteEntry(playlist.Count() - 1);
    EXPECT_EQ(playlist.Capacity(), capacity); // exactly 512 free: kept
    playlist.DeleteEntry(playlist.Count() - 1);
    EXPECT_EQ(playlist.Capacity(), playlist.Count() + 1);
    // Deleting many at once follows the same rule.
    std::vector<int32_t> tail(1000);
    std::iota(tail.begin(), tail.end(), playlist.Count() - 1000);
    playlist.DeleteEntries(tail);
    EXPECT_EQ(playlist.Capacity(), playlist.Count() + 1);
    // 100000 entries less 1, 512, 1 and 1000 leave 98486. All deletions took the tail, so each
    // title still matches its index and the last one is 98485.
    EXPECT_EQ(playlist.Title(playlist.Count() - 1), u"t98485");
}

TEST_F(PlaylistTest, CachedTitlesAndRefresh) {
    class Titles final : public TitleSource {
    public:
        // The text returned shows how the playlist asked: "read_" and the path without its first
        // three characters when the file may be read now, a placeholder otherwise.
        Info LookupTitle(std::u16string_view path, bool readNow) override {
            ++lookups;
            return {readNow ? u"read_" + std::u16string(path.substr(3)) : u"placeholder", 42};
        }
        // Turning underscores into blanks makes it visible that looked-up titles pass through
        // here: "read_Song.mp3" must arrive in the list as "read Song.mp3".
        std::u16string FixTitle(std::u16string_view title) override {
            std::u16string fixed(title);
            std::replace(fixed.begin(), fixed.end(), u'_', u' ');
            return fixed;
        }
        int lookups = 0;
    } titles;
    playlist.SetTitleSource(&titles);
    playlist.AppendEntry(u"C:\\Song.mp3", std::nullopt, -1);
    EXPECT_EQ(playlist.Title(0), u"placeholder");
    // An entry that holds only a placeholder is no source for a cached title; after RefreshInfo
    // has read the file, the same search finds it, ignoring case.
    EXPECT_FALSE(playlist.FindCachedTitle(u"c:\\song.MP3").has_value());
    playlist.RefreshInfo(0);
    EXPECT_EQ(playlist.Title(0), u"read Song.mp3");
    EXPECT_EQ(playlist.Length(0), 42);
    // Wipes the remembered length, so the 42 found below can only have been put there by
    // FindCachedTitle.
    playlist.SetLastLength(-1);
    EXPECT_EQ(playlist.FindCachedTitle(u"c:\\song.MP3").value_or(u""), u"read Song.mp3");
    EXPECT_EQ(playlist.LastLength(), 42);
    // From now on an append without a title reads the file at once, so the entry is known without
    // a RefreshInfo.
    settings.readInfoOnAdd = true;
    playlist.AppendEntry(u"C:\\Other.mp3", std::nullopt, -1);
    EXPECT_TRUE(playlist.InfoKnown(1));
    EXPECT_EQ(playlist.Title(1), u"read Other.mp3");
    playlist.SetTitleSource(nullptr);
}

// Notices and file-reading lookups run with the lock free, so another thread can use the
// playlist from inside them (as the UI thread does when a notice is sent to it).
TEST_F(PlaylistTest, NoticesAndLookupsRunWithoutTheLock) {
    struct Probe final : PlaylistObserver, TitleSource {
        explicit Probe(Playlist &p) : playlist(p) {}
        // Has to ask from a second thread: the lock lets its own holder in again, as the appends
        // under the Guard below show, so a call from this thread would prove nothing.
        bool OtherThreadGetsIn() {
            auto other = std::async(std::launch::async, [this] { return playlist.Count(); });
            return other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        }
        // Once false, the flag stays false, so one bad notice among several is enough to fail the
        // test.
        void OnPlaylistChanged() override { noticeFree = noticeFree && OtherThreadGetsIn(); }
        Info LookupTitle(std::u16string_view, bool readNow) override {
            // Only lookups that read the file are held to the rule; one that merely wants a
            // placeholder is not checked.
            if (readNow)
                lookupFree = lookupFree && OtherThreadGetsIn();
            return {u"t", 1};
        }
        std::u16string FixTitle(std::u16string_view t) override { return std::u16string(t); }
        Playlist &playlist;
        bool noticeFree = true;
        bool lookupFree = true;
    } probe(playlist);
    playlist.SetObserver(&probe);
    playlist.SetTitleSource(&probe);
    settings.readInfoOnAdd = true;
    playlist.AppendEntry(u"C:\\a.mp3", std::nullopt, -1);
    playlist.RefreshInfo(0);
    playlist.RefreshInfoForPath(u"c:\\A.MP3");
    EXPECT_TRUE(probe.noticeFree);
    EXPECT_TRUE(probe.lookupFree);
    // Under a caller's guard the notice waits for the guard to go.
    int before = observer.changes;
    // Notices go back to the counting observer, which saw none while the probe was attached; this
    // also removes one of the two pointers to the local probe.
    playlist.SetObserver(&observer);
    {
        Playlist::Guard guard(playlist);
        AppendNumbered(playlist, 1);
        AppendNumbered(playlist, 2);
        EXPECT_EQ(observer.changes, before);
    }
    // The two appends under the guard are merged into a single notice.
    EXPECT_EQ(observer.changes, before + 1);
    EXPECT_TRUE(playlist.Modified());
    playlist.SetTitleSource(nullptr);
}

// After every operation of a random sequence, a built order is a permutation of the entries.
TEST_F(PlaylistTest, ShuffleOrderStaysAPermutation) {
    settings.repeat = true;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SeededRandom ops(seed);
        playlist.Clear();
        // Fills 0 to 29 entries, so a sequence can also start on an empty list.
        Fill(static_cast<int>(ops.Next32() % 30));
        (void)playlist.ShuffleStep(0);
        for (int step = 0; step < 300; ++step) {
            const int32_t count = playlist.Count();
            // Ranges from -1 to count, so the index just before the list and the one just past it
            // are tried too. The + 2 keeps the divisor above zero for an empty list.
            const int32_t any = static_cast<int32_t>(ops.Next32() % (count + 2)) - 1;
            switch (ops.Next32() % 12) {
            case 0:
                AppendNumbered(playlist, step);
                break;
            case 1:
                playlist.DeleteEntry(any);
                break;
            case 2: {
                // Mixes good, bad and repeated indices: -1 gives -1, 0 and 2, while 0 gives 0, 0
                // and 3.
                const std::vector<int32_t> some = {any, any / 2, any + 3};
                playlist.DeleteEntries(some);
                break;
            }
            case 3:
                playlist.SwapEntries(any, static_cast<int32_t>(ops.Next32() % (count + 1)));
                break;
            case 4:
                playlist.MoveEntry(any, static_cast<int32_t>(ops.Next32() % (count + 1)));
                break;
            case 5:
                playlist.SortRange(static_cast<int32_t>(ops.Next32() % 3), any);
                break;
            case 6:
                playlist.Randomize();
                break;
            case 7:
                playlist.BeginInsertAt(any);
                AppendNumbered(playlist, step);
                AppendNumbered(playlist, step + 1);
                playlist.EndInsert();
                break;
            case 8:
                playlist.Reverse();
                break;
            case 9:
                (void)playlist.ShuffleStep(-1000000000);
                break;
            default:
                (void)playlist.ShuffleStep(1);
                break;
            }
            const int32_t now = playlist.Count();
            // Holds whether or not an order is built: the current index must name an entry as long
            // as there is one.
            ASSERT_TRUE(now == 0 || (playlist.Current() >= 0 && playlist.Current() < now));
            // Some operations may drop the order instead of updating it, and then there is nothing
            // to compare.
            if (!playlist.ShuffleOrderValid())
                continue;
            int32_t position = 0;
            std::vector<int32_t> order = playlist.ShuffleOrderSnapshot(&position);
            // std::max lets position 0 pass for an empty list, where no position would be below
            // the count.
            ASSERT_TRUE(position >= 0 && position < std::max(now, 1)) << seed << " " << step;
            std::sort(order.begin(), order.end());
            // After sorting, order[k] == k for each k means that no entry index is missing or
            // taken twice.
            for (int32_t k = 0; k < now; ++k)
                ASSERT_EQ(order[k], k) << "seed " << seed << " step " << step;
        }
        // A step always leaves a valid order behind.
        (void)playlist.ShuffleStep(1);
        EXPECT_TRUE(playlist.Count() == 0 || playlist.ShuffleOrderValid());
    }
}

} // namespace
} // namespace velmor
