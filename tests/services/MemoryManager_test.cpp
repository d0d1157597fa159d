// The memory service through dispatch: blocks, their 'sysm' events, and the requests that do
// nothing (size 0, null blocks) raising none.
#include "services/MemoryManager.h"

#include "TestDispatchables.h"
#include "services/SystemCallbacks.h"
#include "velmor/ServiceApis.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velmor {
namespace {

using test::CallAsPlugin;

// Records the 'sysm' events with their parameters (the reallocation pair read at once).
class MemoryWatcher final : public Dispatchable {
public:
    // Until a reallocation is recorded, pair stays zeroed; for the other messages p1 is never
    // followed as an address of a pair.
    struct Event {
        int32_t message;
        intptr_t p1;
        intptr_t p2;
        VelmorReallocation pair;
    };
    std::vector<Event> events;

    // Answers two codes: which event type it wants, and the notification itself. Returning 0
    // leaves every other code unhandled.
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        if (code == VELMOR_CALLBACK_EVENT_TYPE) {
            DispatchResult<uint32_t>(result, VELMOR_EVENT_MEMORY);
            return 1;
        }
        if (code != VELMOR_CALLBACK_NOTIFY)
            return 0;
        Event e{};
        // All three parameters must arrive before anything is stored, so an incomplete
        // notification shows up later as a missing event.
        if (!DispatchArg(args, count, 0, e.message) || !DispatchArg(args, count, 1, e.p1) ||
            !DispatchArg(args, count, 2, e.p2))
            return 0;
        // p1 is the address of the sender's pair. Copying it now means the checks made after the
        // call do not depend on how long that pair lives.
        if (e.message == VELMOR_SYSM_REALLOCATED)
            e.pair = *reinterpret_cast<const VelmorReallocation *>(e.p1);
        events.push_back(e);
        return 1;
    }
};

class MemoryManagerTest : public testing::Test {
protected:
    MemoryManagerTest() { EXPECT_TRUE(callbacks.Register(&watcher)); }
    // Runs before the members are destroyed, so callbacks does not keep a pointer to a watcher
    // that is gone.
    ~MemoryManagerTest() override { (void)callbacks.Deregister(&watcher); }

    // Must stay declared before memory, whose initializer uses it; members are built in
    // declaration order.
    SystemCallbacks callbacks;
    MemoryWatcher watcher;
    MemoryManager memory{callbacks};
};

TEST_F(MemoryManagerTest, BlockLifeRaisesEachEvent) {
    void *block = nullptr;
    ASSERT_EQ(CallAsPlugin(memory, VELMOR_MEMORY_ALLOCATE, &block, uint32_t{16}), 1);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 16);
    EXPECT_EQ(CallAsPlugin<int32_t>(memory, VELMOR_MEMORY_CHANGED, nullptr, block), 1);

    void *grown = nullptr;
    // From here on block serves only as an address to compare with the recorded events; grown is
    // the one that is read and freed.
    ASSERT_EQ(CallAsPlugin(memory, VELMOR_MEMORY_REALLOCATE, &grown, block, uint32_t{4096}), 1);
    ASSERT_NE(grown, nullptr);
    // Index 15 is the last of the 16 bytes filled, so a copy cut short would show. The unsigned
    // type matters: as a signed char, 0xAB would read as -85 and compare unequal.
    EXPECT_EQ(static_cast<unsigned char *>(grown)[15], 0xAB) << "contents kept";
    EXPECT_EQ(CallAsPlugin<int32_t>(memory, VELMOR_MEMORY_FREE, nullptr, grown), 1);

    // Stops the test on a wrong count, because the checks below index events 0 to 3.
    ASSERT_EQ(watcher.events.size(), 4u);
    EXPECT_EQ(watcher.events[0].message, VELMOR_SYSM_ALLOCATED);
    EXPECT_EQ(watcher.events[0].p1, reinterpret_cast<intptr_t>(block));
    EXPECT_EQ(watcher.events[0].p2, 16);
    EXPECT_EQ(watcher.events[1].message, VELMOR_SYSM_CHANGED);
    EXPECT_EQ(watcher.events[2].message, VELMOR_SYSM_REALLOCATED);
    EXPECT_EQ(watcher.events[2].pair.oldBlock, block);
    EXPECT_EQ(watcher.events[2].pair.newBlock, grown);
    // For a reallocation p2 is the new size, while both addresses travel in the pair.
    EXPECT_EQ(watcher.events[2].p2, 4096);
    EXPECT_EQ(watcher.events[3].message, VELMOR_SYSM_FREEING);
    EXPECT_EQ(watcher.events[3].p1, reinterpret_cast<intptr_t>(grown));
}

TEST_F(MemoryManagerTest, EmptyRequestsGiveNullAndRaiseNothing) {
    // Starts as a non-null value so that the null found afterwards must have been written by the
    // call.
    void *block = reinterpret_cast<void *>(1);
    EXPECT_EQ(CallAsPlugin(memory, VELMOR_MEMORY_ALLOCATE, &block, uint32_t{0}), 1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(CallAsPlugin<int32_t>(memory, VELMOR_MEMORY_FREE, nullptr, (void *)nullptr), 1);
    EXPECT_EQ(CallAsPlugin<int32_t>(memory, VELMOR_MEMORY_CHANGED, nullptr, (void *)nullptr), 1);
    // Leaving the size out is a call that is not handled (0), unlike a size of 0 above, which is
    // handled (1) and gives null.
    EXPECT_EQ(CallAsPlugin<int32_t>(memory, VELMOR_MEMORY_ALLOCATE, nullptr), 0) << "no size";
    EXPECT_TRUE(watcher.events.empty());
}

TEST_F(MemoryManagerTest, ReallocateOfNullAllocatesAndToZeroFrees) {
    void *block = nullptr;
    EXPECT_EQ(CallAsPlugin(memory, VELMOR_MEMORY_REALLOCATE, &block, (void *)nullptr, uint32_t{8}),
              1);
    ASSERT_NE(block, nullptr);
    void *after = reinterpret_cast<void *>(1);
    // Size 0 gives the block back, so no separate free follows.
    EXPECT_EQ(CallAsPlugin(memory, VELMOR_MEMORY_REALLOCATE, &after, block, uint32_t{0}), 1);
    EXPECT_EQ(after, nullptr);
    // Neither edge raises VELMOR_SYSM_REALLOCATED: the two calls are reported as a plain
    // allocation and a plain freeing.
    ASSERT_EQ(watcher.events.size(), 2u);
    EXPECT_EQ(watcher.events[0].message, VELMOR_SYSM_ALLOCATED);
    EXPECT_EQ(watcher.events[1].message, VELMOR_SYSM_FREEING);
}

} // namespace
} // namespace velmor
