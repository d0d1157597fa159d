// The two hand-overs between threads: the callback slot (a context-free callback finds its
// target only while an installation lives) and the observer list (a removed observer is never
// called again once Remove has returned).
#include "base/CallbackSlot.h"
#include "base/ObserverList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace velmor {
namespace {

using Clock = std::chrono::steady_clock;

// Looks at done() until it holds or five seconds have passed.
bool WaitFor(const std::function<bool()> &done) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > end)
            return done();
        std::this_thread::yield();
    }
    return true;
}

// True when still() held at every look for a fifth of a second.
bool StaysFor200Ms(const std::function<bool()> &still) {
    const auto end = Clock::now() + std::chrono::milliseconds(200);
    while (Clock::now() < end) {
        if (!still())
            return false;
        std::this_thread::yield();
    }
    return still();
}

struct Target {
    int answer = 0;
};

TEST(CallbackSlot, AnInstallationOwnsTheSlotUntilItEnds) {
    CallbackSlot<Target> slot;
    Target first{1};
    Target second{2};
    const auto ask = [&] { return slot.With(-1, [](Target &t) { return t.answer; }); };
    EXPECT_EQ(ask(), -1) << "nothing installed";

    std::optional<CallbackSlot<Target>::Installation> owner = slot.TryInstall(first);
    ASSERT_TRUE(owner);
    EXPECT_EQ(ask(), 1);
    EXPECT_FALSE(slot.TryInstall(second)) << "the slot is taken";
    EXPECT_EQ(ask(), 1);

    // Moved, the installation still serves; the moved-from one ends nothing.
    std::optional<CallbackSlot<Target>::Installation> moved = std::move(owner);
    owner.reset();
    EXPECT_EQ(ask(), 1);

    moved.reset();
    EXPECT_EQ(ask(), -1) << "an ended installation reaches nobody";
    owner = slot.TryInstall(second);
    ASSERT_TRUE(owner);
    EXPECT_EQ(ask(), 2);
}

TEST(CallbackSlot, EndingWaitsForTheCallbackStillInside) {
    CallbackSlot<Target> slot;
    Target target{7};
    std::optional<CallbackSlot<Target>::Installation> owner = slot.TryInstall(target);
    ASSERT_TRUE(owner);
    std::atomic<bool> inside{false}, release{false}, ending{false}, ended{false};
    std::atomic<int> answered{0};

    std::thread decoder([&] {
        slot.With([&](Target &t) {
            inside = true;
            while (!release)
                std::this_thread::yield();
            answered = t.answer; // the target must still be there
        });
    });
    ASSERT_TRUE(WaitFor([&] { return inside.load(); }));
    std::thread host([&] {
        ending = true;
        owner.reset();
        ended = true;
    });
    ASSERT_TRUE(WaitFor([&] { return ending.load(); }));
    EXPECT_TRUE(StaysFor200Ms([&] { return !ended; })) << "ended under a running callback";
    release = true;
    decoder.join();
    host.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(answered, 7);
    EXPECT_EQ(slot.With(-1, [](Target &t) { return t.answer; }), -1);
}

struct Counter {
    std::vector<int> *log;
    int id;
};

TEST(ObserverList, ANotificationReachesTheObserversPresentWhenItStarts) {
    std::vector<int> log;
    ObserverList<Counter> list;
    Counter a{&log, 1};
    Counter b{&log, 2};
    Counter late{&log, 3};
    list.Add(a);
    list.Add(b);
    bool added = false;
    list.Notify([&](Counter &c) {
        c.log->push_back(c.id);
        if (!added) {
            added = true;
            list.Add(late); // from inside: reached from the next notification on
        }
    });
    EXPECT_EQ(log, (std::vector<int>{1, 2}));

    log.clear();
    list.Remove(a);
    list.Notify([](Counter &c) { c.log->push_back(c.id); });
    EXPECT_EQ(log, (std::vector<int>{2, 3}));

    // The first answer other than none decides, in the order they were added.
    EXPECT_EQ(list.Ask(-1, [](Counter &c) { return c.id == 2 ? -1 : c.id * 10; }), 30);
    EXPECT_EQ(list.Ask(-1, [](Counter &) { return -1; }), -1);
}

TEST(ObserverList, RemoveWaitsForANotificationInProgressElsewhere) {
    ObserverList<Counter> list;
    std::vector<int> log;
    Counter watcher{&log, 1};
    list.Add(watcher);
    std::atomic<bool> inside{false}, release{false}, removing{false}, removed{false};

    std::thread notifier([&] {
        list.Notify([&](Counter &c) {
            inside = true;
            while (!release)
                std::this_thread::yield();
            c.log->push_back(c.id);
        });
    });
    ASSERT_TRUE(WaitFor([&] { return inside.load(); }));
    std::thread ui([&] {
        removing = true;
        list.Remove(watcher);
        removed = true;
    });
    ASSERT_TRUE(WaitFor([&] { return removing.load(); }));
    EXPECT_TRUE(StaysFor200Ms([&] { return !removed; })) << "returned under a running notice";
    release = true;
    notifier.join();
    ui.join();
    EXPECT_EQ(log, (std::vector<int>{1}));
    list.Notify([](Counter &c) { c.log->push_back(c.id); });
    EXPECT_EQ(log, (std::vector<int>{1})) << "a removed observer is not called again";
}

} // namespace
} // namespace velmor
