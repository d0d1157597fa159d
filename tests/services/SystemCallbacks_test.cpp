// Event delivery: by event type and in order, removal during delivery (of oneself and of
// others, nested), registration during delivery, and the 'url' take-over.

#include "services/SystemCallbacks.h"

#include "TestDispatchables.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmor {
namespace {

using test::CallAsPlugin;
using test::Event;
using test::Journal;
using test::RecordingCallback;

constexpr uint32_t kType = VELMOR_EVENT_METADATA;

int32_t RegisterAsPlugin(SystemCallbacks &events, Dispatchable *callback) {
    int32_t r = -1;
    EXPECT_EQ(CallAsPlugin(events, VELMOR_SCB_REGISTER, &r, callback, intptr_t{0}), 1);
    return r;
}

void RaiseAsPlugin(SystemCallbacks &events, uint32_t type, int32_t message, intptr_t p1 = 0,
                   intptr_t p2 = 0) {
    int32_t r = 0;
    EXPECT_EQ(CallAsPlugin(events, VELMOR_SCB_RAISE, &r, type, message, p1, p2), 1);
}

TEST(SystemCallbacks, DeliversByEventTypeInRegistrationOrder) {
    SystemCallbacks events;
    Journal journal;
    RecordingCallback a("a", kType, &journal), b("b", VELMOR_EVENT_URL, &journal),
        c("c", kType, &journal);
    for (Dispatchable *cb : {static_cast<Dispatchable *>(&a), static_cast<Dispatchable *>(&b),
                             static_cast<Dispatchable *>(&c)})
        ASSERT_EQ(RegisterAsPlugin(events, cb), 1);

    RaiseAsPlugin(events, kType, 10, 111, 222);
    EXPECT_EQ(journal, (Journal{"a event 10", "c event 10"}));
    EXPECT_EQ(a.events, (std::vector<Event>{{10, 111, 222}}));
    EXPECT_TRUE(b.events.empty());

    EXPECT_EQ(RegisterAsPlugin(events, &a), 0); // listed once only
    EXPECT_EQ(RegisterAsPlugin(events, nullptr), 0);
    int32_t r = -1;
    EXPECT_EQ(CallAsPlugin(events, VELMOR_SCB_DEREGISTER, &r, static_cast<Dispatchable *>(&c)), 1);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(CallAsPlugin(events, VELMOR_SCB_DEREGISTER, &r, static_cast<Dispatchable *>(&c)), 1);
    EXPECT_EQ(r, 0);
    journal.clear();
    RaiseAsPlugin(events, kType, 20);
    EXPECT_EQ(journal, (Journal{"a event 20"}));

    EXPECT_EQ(events.dispatch(VELMOR_SCB_REGISTER, &r, nullptr, 0), 0);
    EXPECT_EQ(events.dispatch(VELMOR_SCB_RAISE, &r, nullptr, 0), 0);
    EXPECT_EQ(events.dispatch(999, &r, nullptr, 0), 0);
}

TEST(SystemCallbacks, RemovalDuringDeliverySkipsNobody) {
    // Four callbacks; the one at `actor` removes the one at `victim` when it gets the first
    // event. Everyone not removed before their turn hears the first event; the victim hears
    // nothing afterwards.
    struct Case {
        int actor;
        int victim;
        const char *firstEvent;
    };
    const Case kCases[] = {
        {0, 0, "0 1 2 3"}, // the first removes itself
        {1, 1, "0 1 2 3"}, // a middle one removes itself
        {3, 3, "0 1 2 3"}, // the last removes itself
        {1, 0, "0 1 2 3"}, // removes one that was already called
        {1, 2, "0 1 3"},   // removes one whose turn had not come
        {0, 3, "0 1 2"},
    };
    for (const Case &c : kCases) {
        SystemCallbacks events;
        Journal journal;
        std::vector<std::unique_ptr<RecordingCallback>> cbs;
        for (int i = 0; i < 4; ++i)
            cbs.push_back(std::make_unique<RecordingCallback>(std::to_string(i), kType, &journal));
        for (auto &cb : cbs)
            ASSERT_TRUE(events.Register(cb.get()));
        cbs[c.actor]->onEvent = [&, victim = cbs[c.victim].get()](const Event &e) {
            if (e.message == 1) {
                EXPECT_TRUE(events.Deregister(victim));
            }
        };

        events.Raise(kType, 1, 0, 0);
        std::string heard;
        for (const std::string &line : journal)
            heard += (heard.empty() ? "" : " ") + line.substr(0, line.find(' '));
        EXPECT_EQ(heard, c.firstEvent) << "actor " << c.actor << " victim " << c.victim;
        EXPECT_EQ(events.Count(), 3);

        journal.clear();
        events.Raise(kType, 2, 0, 0);
        EXPECT_EQ(journal.size(), 3u);
        EXPECT_TRUE(cbs[c.victim]->events.empty() || cbs[c.victim]->events.back().message == 1);
    }
}

TEST(SystemCallbacks, CallbackRemovedAndDestroyedMidDeliveryIsNotTouched) {
    // Under the address sanitizer this fails if delivery reaches the destroyed object.
    SystemCallbacks events;
    RecordingCallback first("first", kType);
    auto doomed = std::make_unique<RecordingCallback>("doomed", kType);
    RecordingCallback last("last", kType);
    ASSERT_TRUE(events.Register(&first));
    ASSERT_TRUE(events.Register(doomed.get()));
    ASSERT_TRUE(events.Register(&last));
    first.onEvent = [&](const Event &) {
        if (doomed) {
            ASSERT_TRUE(events.Deregister(doomed.get()));
            doomed.reset();
        }
    };
    events.Raise(kType, 1, 0, 0);
    events.Raise(kType, 2, 0, 0);
    EXPECT_EQ(last.events.size(), 2u);
    EXPECT_EQ(events.Count(), 2);
}

TEST(SystemCallbacks, NestedDeliveryDefersRemovalToTheOutermost) {
    SystemCallbacks events;
    Journal journal;
    RecordingCallback outer("outer", kType, &journal);
    RecordingCallback inner("inner", VELMOR_EVENT_URL, &journal);
    RecordingCallback tail("tail", kType, &journal);
    ASSERT_TRUE(events.Register(&outer));
    ASSERT_TRUE(events.Register(&inner));
    ASSERT_TRUE(events.Register(&tail));
    // outer raises a 'url' event; inner, inside it, removes itself and tail.
    outer.onEvent = [&](const Event &e) {
        if (e.message == 1)
            RaiseAsPlugin(events, VELMOR_EVENT_URL, 5);
    };
    inner.onEvent = [&](const Event &) {
        EXPECT_TRUE(events.Deregister(&inner));
        EXPECT_TRUE(events.Deregister(&tail));
        EXPECT_FALSE(events.Deregister(&tail));     // already waiting for removal
        RaiseAsPlugin(events, VELMOR_EVENT_URL, 6); // nobody left for it
    };
    events.Raise(kType, 1, 0, 0);
    EXPECT_EQ(journal, (Journal{"outer event 1", "inner event 5"}));
    EXPECT_EQ(events.Count(), 1);

    // Removed callbacks may come back.
    ASSERT_TRUE(events.Register(&tail));
    journal.clear();
    events.Raise(kType, 2, 0, 0);
    EXPECT_EQ(journal, (Journal{"outer event 2", "tail event 2"}));
}

TEST(SystemCallbacks, RegisteredDuringDeliveryHearsOnlyLaterEvents) {
    SystemCallbacks events;
    Journal journal;
    RecordingCallback a("a", kType, &journal);
    std::vector<std::unique_ptr<RecordingCallback>> added;
    a.onEvent = [&](const Event &e) {
        // Enough additions to make the list reallocate under the running delivery.
        if (e.message != 1)
            return;
        for (int i = 0; i < 40; ++i) {
            added.push_back(std::make_unique<RecordingCallback>("n", kType, &journal));
            ASSERT_TRUE(events.Register(added.back().get()));
        }
    };
    ASSERT_TRUE(events.Register(&a));
    events.Raise(kType, 1, 0, 0);
    EXPECT_EQ(journal.size(), 1u);
    journal.clear();
    EXPECT_EQ(events.Raise(kType, 2, 0, 0), 41);
}

TEST(SystemCallbacks, UrlCallbackTakesTheUrlOver) {
    SystemCallbacks events;
    const char16_t *kUrl = u"http://example.org/";
    EXPECT_FALSE(events.RaiseUrlOpening(kUrl));

    RecordingCallback watcher("w", VELMOR_EVENT_URL);
    ASSERT_TRUE(events.Register(&watcher));
    EXPECT_FALSE(events.RaiseUrlOpening(kUrl));
    ASSERT_EQ(watcher.events.size(), 1u);
    EXPECT_EQ(watcher.events[0].message, VELMOR_URL_OPENING);
    EXPECT_EQ(watcher.events[0].p1, reinterpret_cast<intptr_t>(kUrl));

    watcher.onEvent = [](const Event &e) { *reinterpret_cast<uint8_t *>(e.p2) = 1; };
    EXPECT_TRUE(events.RaiseUrlOpening(kUrl));
}

} // namespace
} // namespace velmor
