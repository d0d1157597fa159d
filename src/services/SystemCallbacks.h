// The "System Callback API": callbacks registered per event type and the delivery of events to
// them. The player raises 'svc', 'sysm', 'meta' and 'url' events through it; plug-ins may raise
// their own.
#pragma once

#include "base/ThreadSafety.h"
#include "velmor/Dispatchable.h"
#include "velmor/ServiceCodes.h"

#include <cstdint>
#include <vector>

namespace velmor {

// Thread: any. One recursive lock guards the list and is held for a whole delivery, so on the
// delivering thread a callback may register, deregister (itself or others) and raise nested
// events, while other threads wait until the delivery ends. Removal during a delivery is
// deferred to the end of the outermost one: nobody is skipped, and a removed callback is never
// called again, so its owner may destroy it as soon as Deregister returns.
// Callbacks are not owned: their owners deregister them before destroying them.
class SystemCallbacks final : public Dispatchable {
public:
    SystemCallbacks() = default;
    SystemCallbacks(const SystemCallbacks &) = delete;
    SystemCallbacks &operator=(const SystemCallbacks &) = delete;
    ~SystemCallbacks() = default;

    // Asks the callback's event type (its code 101) once and lists it. False for null or a
    // callback that is already listed. Added during a delivery, it gets only later events.
    bool Register(Dispatchable *callback, intptr_t parameter = 0);
    // False when the callback is not listed.
    bool Deregister(Dispatchable *callback);
    // Sends code 200 (message, p1, p2) to every listed callback of eventType, in registration
    // order. Returns how many callbacks were called.
    int Raise(uint32_t eventType, int32_t message, intptr_t p1, intptr_t p2);

    // Before the player opens url in the system browser: true when a callback took it over.
    [[nodiscard]] bool RaiseUrlOpening(const char16_t *url);

    // Number of listed callbacks, those waiting for removal excluded.
    int Count() const;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    struct Entry {
        Dispatchable *callback;
        uint32_t eventType;
        intptr_t parameter;
        bool removed;
    };

    void EraseRemovedLocked() VELMOR_REQUIRES(lock_);

    mutable RecursiveMutex lock_;
    std::vector<Entry> entries_ VELMOR_GUARDED_BY(lock_);
    int depth_ VELMOR_GUARDED_BY(lock_) = 0; // nested deliveries in progress
    bool hasRemoved_ VELMOR_GUARDED_BY(lock_) = false;
};

} // namespace velmor
