// The shuffle order: first-build pinning, wrap with and without repeat, the windowed morph,
// and where insertions land.
#include "playlist/ShuffleOrder.h"

#include "PlaylistTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace velmor {
namespace {

using testing::SeededRandom;

// Takes the order by value, so sorting leaves the caller's order alone. Once sorted, a permutation
// of 0 to count - 1 must hold k at slot k, so a gap and a duplicate both fail: {0, 2, 2} sorts to
// 0, 2, 2 and stops at slot 1.
bool IsPermutation(std::vector<int32_t> order, int32_t count) {
    // Checked first, because the loop below indexes up to count - 1.
    if (static_cast<int32_t>(order.size()) != count)
        return false;
    std::sort(order.begin(), order.end());
    for (int32_t k = 0; k < count; ++k)
        if (order[k] != k)
            return false;
    return true;
}

TEST(ShuffleOrder, FirstBuildKeepsCurrentFirstLaterRebuildsDoNot) {
    int pinnedLater = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SeededRandom random(seed);
        ShuffleOrder order(random);
        const ShuffleOrder::StepResult first = order.Step(0, 50, 17, false, 50);
        EXPECT_EQ(first.current, 17);
        EXPECT_EQ(order.Order()[0], 17);
        // Forces the next step to build a new order. A step has already been made by now, so entry
        // 17 is no longer pinned to the front.
        order.MarkDirty();
        (void)order.Step(0, 50, 17, false, 50);
        pinnedLater += order.Order()[0] == 17;
        EXPECT_TRUE(IsPermutation(order.Order(), 50));
    }
    // An even shuffle of 50 puts entry 17 first about once in 50 builds, so 40 seeds give about
    // one hit. The limit of 5 leaves room for chance, while pinning on the rebuild would give 40.
    EXPECT_LT(pinnedLater, 5);
}

TEST(ShuffleOrder, EndsClampOrWrap) {
    SeededRandom random;
    ShuffleOrder order(random);
    (void)order.Step(0, 5, 0, false, 50);
    // Four single steps lead from slot 0 to slot 4, the last one. Passing -1 as the current entry
    // continues from the order's own position.
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(order.Step(1, 5, -1, false, 50).wrapped, 0);
    const std::vector<int32_t> before = order.Order();
    // The fifth step would leave the order. Without repeat the position stays on slot 4, but the
    // step still reports the wrap.
    const ShuffleOrder::StepResult clamped = order.Step(1, 5, -1, false, 50);
    EXPECT_EQ(clamped.wrapped, 1);
    EXPECT_EQ(clamped.current, before[4]);
    EXPECT_EQ(order.Position(), 4);
    // A step far past the front is clamped to slot 0 and counts as one wrap, however many lengths
    // it spans.
    const ShuffleOrder::StepResult front = order.Step(-1000000000, 5, -1, false, 50);
    EXPECT_EQ(front.wrapped, 1);
    EXPECT_EQ(order.Position(), 0);
    EXPECT_EQ(order.Order(), before); // no repeat: never morphed
    order.Reset();
    EXPECT_TRUE(order.Order().empty());
    EXPECT_EQ(order.Step(1, 0, 0, false, 50).current, -1); // empty list
}

// Each window shuffle can carry an element back at most w - 1 slots; 10 entries at 50 % give
// windows of 5, so no element moves back 5 or more, yet the order changes.
TEST(ShuffleOrder, WrapMorphsWindowsNotTheWholeOrder) {
    struct Case {
        int32_t count, rate, window;
    };
    // The window is the rate in percent of the count, held between 2 and the count: 50 % of 10 is
    // 5, 0 % is raised to 2, 10 % of 100 is 10, and 255 % of 7 is cut to 7.
    static const Case kCases[] = {{10, 50, 5}, {10, 0, 2}, {100, 10, 10}, {7, 255, 7}};
    for (const Case &c : kCases) {
        int changed = 0;
        int longestBack = 0;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            SeededRandom random(seed);
            ShuffleOrder order(random);
            (void)order.Step(0, c.count, 0, true, c.rate);
            const std::vector<int32_t> before = order.Order();
            // The first build starts at slot 0, so count - 1 steps reach the last slot without
            // wrapping. The step after the loop is the one that crosses the end and morphs the
            // order.
            for (int k = 0; k < c.count - 1; ++k)
                (void)order.Step(1, c.count, -1, true, c.rate);
            const ShuffleOrder::StepResult wrap = order.Step(1, c.count, -1, true, c.rate);
            EXPECT_EQ(wrap.wrapped, 1);
            EXPECT_EQ(order.Position(), 0);
            const std::vector<int32_t> &after = order.Order();
            ASSERT_TRUE(IsPermutation(after, c.count));
            changed += after != before;
            for (int32_t slot = 0; slot < c.count; ++slot) {
                const auto it = std::find(before.begin(), before.end(), after[slot]);
                // Old slot minus new slot, positive when an entry moved towards the front. An
                // entry that went from slot 9 to slot 5 gives 4, the most a window of 5 allows.
                longestBack = std::max(longestBack, static_cast<int>(it - before.begin()) - slot);
            }
        }
        // A morph may by chance put each entry back where it was, so a few of the 200 seeds may
        // show no change.
        EXPECT_GT(changed, 190) << c.count;
        EXPECT_LE(longestBack, c.window - 1) << c.count;
        EXPECT_EQ(longestBack, c.window - 1) << c.count; // the bound is reached
    }
}

TEST(ShuffleOrder, InsertionsLandAfterThePosition) {
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        SeededRandom random(seed);
        ShuffleOrder order(random);
        (void)order.Step(0, 20, 3, false, 50);
        for (int k = 0; k < 6; ++k)
            (void)order.Step(1, 20, -1, false, 50);
        // Six steps from slot 0 leave the position at 6, so slots 0 to 6 are the seven entries
        // already reached. They are copied because the insertions below change the order in place.
        const std::vector<int32_t> played(order.Order().begin(), order.Order().begin() + 7);
        order.NoteInserted(20);
        // The second index counts the entry just added: the list has 21 entries by now, and 21
        // appends to it.
        order.NoteInserted(21);
        const std::vector<int32_t> &after = order.Order();
        ASSERT_TRUE(IsPermutation(after, 22));
        EXPECT_EQ(std::vector<int32_t>(after.begin(), after.begin() + 7), played);
        EXPECT_EQ(order.Position(), 6);
    }
}

TEST(ShuffleOrder, InsertionInTheMiddleRenumbersOnlyTheOthers) {
    SeededRandom random(3);
    ShuffleOrder order(random);
    (void)order.Step(0, 6, 0, false, 50);
    const std::vector<int32_t> before = order.Order();
    order.NoteInserted(2); // entries 2.. move up by one
    const std::vector<int32_t> &after = order.Order();
    ASSERT_TRUE(IsPermutation(after, 7));
    // Entries from 2 up are renumbered in their old slots, so 0 4 1 2 becomes 0 5 1 3. The new
    // entry 2 is left out of the comparison, since its slot depends on the random numbers.
    std::vector<int32_t> expected;
    for (int32_t v : before)
        expected.push_back(v >= 2 ? v + 1 : v);
    std::vector<int32_t> others;
    for (int32_t v : after)
        if (v != 2)
            others.push_back(v);
    EXPECT_EQ(others, expected);
}

TEST(ShuffleOrder, RemovalKeepsThePositionOnItsItem) {
    SeededRandom random(5);
    ShuffleOrder order(random);
    (void)order.Step(0, 10, 0, false, 50);
    for (int k = 0; k < 5; ++k)
        (void)order.Step(1, 10, -1, false, 50);
    const int32_t playing = order.Order()[5];
    // Slot 2 lies before the position at slot 5, so removing its entry moves the playing one to
    // another slot. The position must follow it.
    const int32_t earlier = order.Order()[2];
    order.NoteRemoved(earlier);
    ASSERT_TRUE(IsPermutation(order.Order(), 9));
    // Entries above the removed one drop by one: with 7 playing and 3 removed, the position must
    // now hold 6.
    EXPECT_EQ(order.Order()[order.Position()], playing > earlier ? playing - 1 : playing);
    // Removing the playing one steps back, so the next step plays what followed it.
    const int32_t removed = order.Order()[order.Position()];
    // Read before the removal, which renumbers the entries. The step afterwards passes 8, the
    // count left after both removals.
    const int32_t next = order.Order()[order.Position() + 1];
    order.NoteRemoved(removed);
    EXPECT_EQ(order.Step(1, 8, -1, false, 50).current, next > removed ? next - 1 : next);
}

} // namespace
} // namespace velmor
