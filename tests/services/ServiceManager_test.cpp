// The registry driven through dispatch the way plug-ins drive it: registration with its
// notifications and 'svc' events, lookups, the locked-interface list, and bad calls.

#include "services/ServiceManager.h"

#include "TestDispatchables.h"
#include "services/SingleInstanceFactory.h"
#include "services/SystemCallbacks.h"
#include "velmor/ServiceGuids.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace velmor {
namespace {

using test::CallAsPlugin;
using test::Event;
using test::Journal;
using test::RecordingCallback;
using test::RecordingFactory;

// GUIDs that differ only in the first field; the other fields are fixed and non-zero, so none
// equals the all-zero GUID.
constexpr VelmorGuid Guid(uint32_t n) {
    return {n, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
}

// The helpers below go through dispatch and check that the call was handled (1). What the registry
// decided is the separate value they return, so a refused request is still a handled one.
struct Registry : ::testing::Test {
    // Must be declared before manager, whose initializer uses it.
    SystemCallbacks events;
    ServiceManager manager{events};
    // Shared by the watcher and the factories that are given its address, so entries from both
    // stand in the order in which they happened.
    Journal journal;
    RecordingCallback svcWatcher{"watcher", VELMOR_EVENT_SERVICE, &journal};

    void SetUp() override { ASSERT_TRUE(events.Register(&svcWatcher)); }
    // Takes the watcher off the list before the fixture's members are destroyed.
    void TearDown() override { (void)events.Deregister(&svcWatcher); }

    int32_t Register(Dispatchable *factory) {
        // Starts at -1, which is neither a success (1) nor a refusal (0), so a result that was
        // never written fails the comparison.
        int32_t r = -1;
        EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_REGISTER, &r, factory), 1);
        return r;
    }
    int32_t Deregister(Dispatchable *factory) {
        int32_t r = -1;
        EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_DEREGISTER, &r, factory), 1);
        return r;
    }
    int32_t Count(uint32_t type) {
        int32_t r = -1;
        EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_COUNT, &r, type), 1);
        return r;
    }
    Dispatchable *Enumerate(uint32_t type, int32_t n) {
        Dispatchable *r = &svcWatcher; // must be overwritten
        EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_ENUMERATE, &r, type, n), 1);
        return r;
    }
    // Like Enumerate, starts from a non-null pointer so that a null answer must have been written
    // by the registry.
    Dispatchable *ByGuid(VelmorGuid guid) {
        Dispatchable *r = &svcWatcher;
        EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_BY_GUID, &r, guid), 1);
        return r;
    }
    // For the codes that take one interface and answer with an int32_t, such as release and
    // unlock.
    int32_t Simple(int32_t code, Dispatchable *iface) {
        int32_t r = -1;
        EXPECT_EQ(CallAsPlugin(manager, code, &r, iface), 1);
        return r;
    }
};

TEST_F(Registry, RegisterNotifiesFactoryThenRaisesSvcEvent) {
    RecordingFactory f("f", VELMOR_TYPE_TEXT_FEED, Guid(1), &journal);
    EXPECT_EQ(Register(&f), 1);
    // The factory hears of its registration before the watchers do.
    EXPECT_EQ(journal, (Journal{"f notify 100", "watcher event 10"}));
    ASSERT_EQ(svcWatcher.events.size(), 1u);
    // An event carries the message, the factory's type and the factory's address.
    EXPECT_EQ(svcWatcher.events[0], (Event{VELMOR_SVC_REGISTERED, VELMOR_TYPE_TEXT_FEED,
                                           reinterpret_cast<intptr_t>(&f)}));
    // The first argument is 0 although the factory is a text feed, so a 0 there does not keep the
    // factory from being found.
    int32_t listed = 0;
    EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_IS_REGISTERED, &listed, uint32_t{0}, &f), 1);
    EXPECT_EQ(listed, 1);

    journal.clear();
    EXPECT_EQ(Deregister(&f), 1);
    // The event goes out while the factory can still answer; notify 400 comes last.
    EXPECT_EQ(journal, (Journal{"watcher event 20", "f notify 400"}));
    // Only the journal was cleared, so the registration event is still in events and the new one
    // is the last.
    EXPECT_EQ(svcWatcher.events.back(), (Event{VELMOR_SVC_DEREGISTERED, VELMOR_TYPE_TEXT_FEED,
                                               reinterpret_cast<intptr_t>(&f)}));
    EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_IS_REGISTERED, &listed, uint32_t{0}, &f), 1);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(ByGuid(Guid(1)), nullptr);
}

TEST_F(Registry, RefusedRegistrationsSendNothing) {
    RecordingFactory f("f", VELMOR_TYPE_UNIQUE, Guid(1), &journal);
    ASSERT_EQ(Register(&f), 1);
    // Drops the entries of the successful registration, so that an empty journal below speaks for
    // the refused calls alone.
    journal.clear();

    EXPECT_EQ(Register(&f), 0);      // already listed
    EXPECT_EQ(Register(nullptr), 0); // nothing to list
    // Has the type of the listed factory but was never registered itself, so deregistering it must
    // fail and leave the count at 1.
    RecordingFactory stranger("s", VELMOR_TYPE_UNIQUE, Guid(2), &journal);
    EXPECT_EQ(Deregister(&stranger), 0);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(Count(VELMOR_TYPE_UNIQUE), 1);

    EXPECT_EQ(Deregister(&f), 1);
    EXPECT_EQ(Deregister(&f), 0);
    EXPECT_EQ(Count(VELMOR_TYPE_UNIQUE), 0);
}

TEST_F(Registry, CountEnumerateAndGuidLookupFollowRegistrationOrder) {
    RecordingFactory u1("u1", VELMOR_TYPE_UNIQUE, Guid(1));
    RecordingFactory feed1("feed1", VELMOR_TYPE_TEXT_FEED, Guid(2));
    RecordingFactory u2("u2", VELMOR_TYPE_UNIQUE, Guid(3));
    RecordingFactory feed2("feed2", VELMOR_TYPE_TEXT_FEED, Guid(4));
    RecordingFactory sameGuid("same", VELMOR_TYPE_UNIQUE, Guid(3));
    // Built to give no GUID; it still counts as a service of its type and can be enumerated.
    RecordingFactory noGuid("noguid", VELMOR_TYPE_UNIQUE, VelmorGuid{}, nullptr, false);
    for (Dispatchable *f :
         {static_cast<Dispatchable *>(&u1), static_cast<Dispatchable *>(&feed1),
          static_cast<Dispatchable *>(&u2), static_cast<Dispatchable *>(&feed2),
          static_cast<Dispatchable *>(&sameGuid), static_cast<Dispatchable *>(&noGuid)})
        ASSERT_EQ(Register(f), 1);

    EXPECT_EQ(Count(VELMOR_TYPE_TEXT_FEED), 2);
    // u1, u2, sameGuid and noGuid: a repeated GUID does not stop a registration.
    EXPECT_EQ(Count(VELMOR_TYPE_UNIQUE), 4);
    EXPECT_EQ(Count(VELMOR_TYPE_TAG_PROVIDER), 0);

    struct Case {
        uint32_t type;
        int32_t n;
        Dispatchable *expected;
    };
    // The index counts only factories of the asked type, in order of registration. The 'uniq' ones
    // are u1, u2, sameGuid, noGuid, so 1 is u2 and 3 is noGuid, whatever was registered between
    // them. An index past the end or below 0 gives null.
    const Case kCases[] = {
        {VELMOR_TYPE_TEXT_FEED, 0, &feed1},     {VELMOR_TYPE_TEXT_FEED, 1, &feed2},
        {VELMOR_TYPE_TEXT_FEED, 2, nullptr},    {VELMOR_TYPE_TEXT_FEED, -1, nullptr},
        {VELMOR_TYPE_UNIQUE, 1, &u2},           {VELMOR_TYPE_UNIQUE, 3, &noGuid},
        {VELMOR_TYPE_TAG_PROVIDER, 0, nullptr},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Enumerate(c.type, c.n), c.expected) << c.type << " #" << c.n;

    EXPECT_EQ(ByGuid(Guid(3)), &u2); // the first of two with the same GUID
    EXPECT_EQ(ByGuid(Guid(99)), nullptr);
    // A factory that gives no GUID is not found by the all-zero one.
    EXPECT_EQ(ByGuid(VelmorGuid{}), nullptr);

    ASSERT_EQ(Deregister(&feed1), 1);
    // The remaining factories move up: feed2 was number 1 and is now number 0, so an index is not
    // a lasting handle across a deregistration.
    EXPECT_EQ(Enumerate(VELMOR_TYPE_TEXT_FEED, 0), &feed2);
    ASSERT_EQ(Deregister(&u2), 1);
    // With u2 gone, the later factory with the same GUID is the one found.
    EXPECT_EQ(ByGuid(Guid(3)), &sameGuid);
}

// A lock remembers which factory an interface came from. Release looks that up, tells the factory
// and forgets the entry; unlock forgets the entry without telling the factory.
TEST_F(Registry, ReleaseGivesInterfaceBackOnceUnlockDoesNot) {
    RecordingFactory f("f", VELMOR_TYPE_UNIQUE, Guid(1));
    ASSERT_EQ(Register(&f), 1);
    RecordingCallback iface("iface", 0); // any dispatchable serves as an interface
    RecordingCallback other("other", 0);

    int32_t r = -1;
    EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_LOCK, &r, static_cast<Dispatchable *>(&f),
                           static_cast<Dispatchable *>(&iface)),
              1);
    EXPECT_EQ(r, 1);
    // This interface was never locked, so there is no factory to give it back to.
    EXPECT_EQ(Simple(VELMOR_SM_RELEASE, &other), 0);
    EXPECT_EQ(Simple(VELMOR_SM_RELEASE, &iface), 1);
    EXPECT_EQ(f.released, (std::vector<Dispatchable *>{&iface}));
    EXPECT_EQ(Simple(VELMOR_SM_RELEASE, &iface), 0); // forgotten
    // The refused second release did not reach the factory again.
    EXPECT_EQ(f.released.size(), 1u);

    // Locks through the method instead of dispatch; the codes below work on the same list.
    ASSERT_TRUE(manager.Lock(&f, &iface));
    EXPECT_EQ(Simple(VELMOR_SM_UNLOCK, &iface), 1);
    EXPECT_EQ(Simple(VELMOR_SM_UNLOCK, &iface), 0);
    EXPECT_EQ(Simple(VELMOR_SM_RELEASE, &iface), 0);
    // Still the one release from before: neither the unlock nor the refused release after it
    // called the factory.
    EXPECT_EQ(f.released.size(), 1u);

    // A null interface is not remembered.
    EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_LOCK, &r, static_cast<Dispatchable *>(&f),
                           static_cast<Dispatchable *>(nullptr)),
              1);
    // r was 1 from the first lock, so the 0 was written by this call: the code is handled, but the
    // lock is refused.
    EXPECT_EQ(r, 0);
}

// Deregistering also drops the locks that belong to the factory. If they stayed, a later release
// would call a factory that its owner may already have destroyed.
TEST_F(Registry, DeregisteredFactoryIsNeverAskedToRelease) {
    RecordingFactory f("f", VELMOR_TYPE_UNIQUE, Guid(1));
    RecordingCallback iface("iface", 0);
    ASSERT_EQ(Register(&f), 1);
    ASSERT_TRUE(manager.Lock(&f, &iface));
    ASSERT_EQ(Deregister(&f), 1);
    EXPECT_EQ(Simple(VELMOR_SM_RELEASE, &iface), 0);
    EXPECT_TRUE(f.released.empty());
}

TEST_F(Registry, UnknownCodesAndMissingArgumentsAreNotHandled) {
    // An arbitrary value that each unhandled call below must leave as it is.
    int32_t r = 7;
    EXPECT_EQ(manager.dispatch(12345, &r, nullptr, 0), 0);
    const int32_t kNeedArguments[] = {
        VELMOR_SM_REGISTER,  VELMOR_SM_DEREGISTER, VELMOR_SM_COUNT,
        VELMOR_SM_ENUMERATE, VELMOR_SM_BY_GUID,    VELMOR_SM_LOCK,
        VELMOR_SM_RELEASE,   VELMOR_SM_UNLOCK,     VELMOR_SM_IS_REGISTERED};
    for (int32_t code : kNeedArguments)
        EXPECT_EQ(manager.dispatch(code, &r, nullptr, 0), 0) << code;
    // One argument where two are needed; a null slot in the array.
    uint32_t type = VELMOR_TYPE_UNIQUE;
    // Arguments travel as an array of addresses, one for each argument. Enumerate needs a type and
    // an index, so a count of 1 is too short.
    void *one[] = {&type};
    EXPECT_EQ(manager.dispatch(VELMOR_SM_ENUMERATE, &r, one, 1), 0);
    // The count is right here but both slots are null, so checking the count alone would not be
    // enough.
    void *holes[] = {nullptr, nullptr};
    EXPECT_EQ(manager.dispatch(VELMOR_SM_LOCK, &r, holes, 2), 0);
    EXPECT_EQ(r, 7); // nothing written

    EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_CLIENT_LOCK, &r), 1);
    EXPECT_EQ(r, 1);
    // Starts non-null to show that the type name request is handled and writes null.
    const char *name = "x";
    EXPECT_EQ(CallAsPlugin(manager, VELMOR_SM_TYPE_NAME, &name, uint32_t{VELMOR_TYPE_UNIQUE}), 1);
    EXPECT_EQ(name, nullptr);
    // A null result place is allowed.
    EXPECT_EQ(manager.dispatch(VELMOR_SM_CLIENT_LOCK, nullptr, nullptr, 0), 1);
}

TEST_F(Registry, FactoryNotificationRunsWithoutTheRegistryLock) {
    // The factory asks the registry from another thread while it is being notified; that would
    // deadlock if the registry held its lock across the call.
    RecordingFactory f("f", VELMOR_TYPE_UNIQUE, Guid(1));
    // Stays -1 if the other thread gives no answer in time, which then fails the check at the end.
    int seenFromOtherThread = -1;
    f.onNotify = [&](int32_t message) {
        // Other messages, such as the one sent on deregistration, are not of interest here.
        if (message != VELMOR_NOTIFY_REGISTERED)
            return;
        // The async policy forces a second thread. Asking from the notified thread itself would
        // not reveal a lock that the same thread may take twice.
        auto answer =
            std::async(std::launch::async, [&] { return manager.CountOfType(VELMOR_TYPE_UNIQUE); });
        if (answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            seenFromOtherThread = answer.get();
    };
    ASSERT_EQ(Register(&f), 1);
    // A count of 1 also shows that the factory is already listed by the time it is notified.
    EXPECT_EQ(seenFromOtherThread, 1);
}

TEST_F(Registry, BuiltInServiceReachedByGuidAndGivenBack) {
    // How host code reaches a service: by GUID, then the factory's interface with the lock
    // flag, then release through the registry.
    SingleInstanceFactory callbacksFactory("System Callback API", VELMOR_GUID_SYSTEM_CALLBACK_API,
                                           events);
    ASSERT_EQ(Register(&callbacksFactory), 1);
    Dispatchable *factory = ByGuid(VELMOR_GUID_SYSTEM_CALLBACK_API);
    ASSERT_EQ(factory, &callbacksFactory);

    const char *name = nullptr;
    ASSERT_EQ(CallAsPlugin(*factory, VELMOR_FACTORY_NAME, &name), 1);
    EXPECT_STREQ(name, "System Callback API");
    uint32_t type = 0;
    ASSERT_EQ(CallAsPlugin(*factory, VELMOR_FACTORY_TYPE, &type), 1);
    EXPECT_EQ(type, static_cast<uint32_t>(VELMOR_TYPE_UNIQUE));
    Dispatchable *iface = nullptr;
    ASSERT_EQ(CallAsPlugin(*factory, VELMOR_FACTORY_GET_INTERFACE, &iface, int32_t{1}), 1);
    // The factory gives out the very object it was built with, here the fixture's own callback
    // service, not a copy.
    EXPECT_EQ(iface, static_cast<Dispatchable *>(&events));

    int32_t r = 0;
    // Records the interface under its factory; without this step the release below would find no
    // entry and return 0.
    ASSERT_EQ(CallAsPlugin(manager, VELMOR_SM_LOCK, &r, factory, iface), 1);
    EXPECT_EQ(Simple(VELMOR_SM_RELEASE, iface), 1);
    // The factory is a local object and the registry lists it by address, so it has to come off
    // the list before this scope ends.
    ASSERT_EQ(Deregister(&callbacksFactory), 1);
}

} // namespace
} // namespace velmor
