// The fault guard: faults inside a call come back as false, on any thread and nested, and the
// thread's handler chain is intact afterwards.
#include "host/win32/FaultGuard.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace velmor {
namespace {

void Fault() {
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

void *ChainHead() {
    void *head;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head));
    return head;
}

struct RecordingDialogs final : Dialogs {
    BoxAnswer Show(std::uintptr_t, const std::u16string &text, const std::u16string &caption,
                   BoxKind) override {
        boxes.push_back(caption + u"|" + text);
        return BoxAnswer::Ok;
    }
    std::vector<std::u16string> boxes;
};

TEST(FaultGuard, FaultsBecomeFalseAndNormalCallsTrue) {
    void *before = ChainHead();
    volatile int ran = 0; // volatile: the store before the fault must not be merged away
    EXPECT_TRUE(RunGuarded([&] { ran = ran + 1; }));
    EXPECT_FALSE(RunGuarded([&] {
        ran = ran + 1;
        Fault();
        ran = 100; // never reached
    }));
    EXPECT_FALSE(RunGuarded([] { RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, nullptr); }));
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(ChainHead(), before);
    // The guard can be used again after a fault.
    EXPECT_FALSE(RunGuarded(Fault));
    EXPECT_EQ(ChainHead(), before);
}

TEST(FaultGuard, NestedGuardsCatchAtTheInnermost) {
    bool inner = true;
    bool afterInner = false;
    const bool outer = RunGuarded([&] {
        inner = RunGuarded(Fault);
        afterInner = true;
    });
    EXPECT_TRUE(outer);
    EXPECT_FALSE(inner);
    EXPECT_TRUE(afterInner);
    // A fault after the inner guard has ended goes to the outer one.
    bool innerOk = false;
    EXPECT_FALSE(RunGuarded([&] {
        innerOk = RunGuarded([] {});
        Fault();
    }));
    EXPECT_TRUE(innerOk);
}

TEST(FaultGuard, EachThreadHasItsOwnFrames) {
    bool results[4] = {true, true, true, true};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&results, i] {
            for (int n = 0; n < 50; ++n)
                results[i] = results[i] && !RunGuarded(Fault) && RunGuarded([] {});
        });
    for (std::thread &t : threads)
        t.join();
    for (bool r : results)
        EXPECT_TRUE(r);
}

TEST(FaultGuard, CallPluginReportsAsAskedAndHonoursTheSetting) {
    RecordingDialogs dialogs;
    FaultPolicy policy;
    policy.dialogs = &dialogs;
    policy.text = u"fault";
    policy.caption = u"error";
    EXPECT_FALSE(CallPlugin(policy, GuardedCalls::General, FaultReport::Box, Fault, u" (1)"));
    EXPECT_FALSE(CallPlugin(policy, GuardedCalls::General, FaultReport::Silent, Fault));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0], u"error|fault (1)");
    // With the guard bit of another kind set the guard stays on.
    policy.noVisseh = 1 | 2;
    EXPECT_FALSE(CallPlugin(policy, GuardedCalls::General, FaultReport::Silent, Fault));
    // With its own bit set the call runs bare: a raised fault reaches the caller's handler.
    policy.noVisseh = 4;
    bool reachedOuter = false;
    bool bareReturned = false;
    reachedOuter = !RunGuarded(
        [&] { bareReturned = CallPlugin(policy, GuardedCalls::General, FaultReport::Box, Fault); });
    EXPECT_TRUE(reachedOuter);
    EXPECT_FALSE(bareReturned);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

} // namespace
} // namespace velmor
