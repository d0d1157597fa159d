// The ServiceManager: the registry of service factories by GUID and type, and the list of
// interfaces that clients took from factories and give back through it.
#pragma once

#include "base/ThreadSafety.h"
#include "velmor/Dispatchable.h"
#include "velmor/ServiceCodes.h"

#include <cstdint>
#include <vector>

namespace velmor {

class SystemCallbacks;

// Thread: any. The recursive lock is held only while the lists change or are read; calls out
// into factories (notify 100/400, release 310) and the 'svc' events happen after it is let go,
// so a factory or an event callback may call back into the registry from any thread.
// A factory's type and GUID are asked once, when it registers, and kept with it.
// Factories are not owned: their owners deregister them before destroying them. events must
// outlive the manager.
class ServiceManager final : public Dispatchable {
public:
    explicit ServiceManager(SystemCallbacks &events);
    ServiceManager(const ServiceManager &) = delete;
    ServiceManager &operator=(const ServiceManager &) = delete;
    ~ServiceManager() = default;

    // Appends the factory, sends it notify 100 and raises 'svc' 10. False (nothing sent) for
    // null or a factory already listed.
    bool Register(Dispatchable *factory);
    // Removes the factory and forgets interfaces locked from it, raises 'svc' 20 and sends it
    // notify 400. False when it is not listed.
    bool Deregister(Dispatchable *factory);
    int CountOfType(uint32_t type) const;
    // The n-th factory (0-based, registration order) of type, or null.
    Dispatchable *Enumerate(uint32_t type, int n) const;
    // The first factory with this GUID, or null.
    Dispatchable *FindByGuid(const VelmorGuid &guid) const;
    bool IsRegistered(Dispatchable *factory) const;

    // Remembers that iface came from factory; false (nothing kept) when either is null.
    bool Lock(Dispatchable *factory, Dispatchable *iface);
    // Forgets the pair of iface and gives iface back to its factory (code 310). False when no
    // pair holds iface.
    bool Release(Dispatchable *iface);
    // Forgets the pair of iface without giving it back. False when no pair holds iface.
    bool Unlock(Dispatchable *iface);

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    struct Registered {
        Dispatchable *factory;
        uint32_t type;
        VelmorGuid guid;
        bool hasGuid;
    };
    struct LockedPair {
        Dispatchable *iface;
        Dispatchable *factory;
    };

    // The pair of iface removed from the list, or a pair of nulls.
    LockedPair TakePair(Dispatchable *iface);

    SystemCallbacks &events_;
    mutable RecursiveMutex lock_;
    std::vector<Registered> factories_ VELMOR_GUARDED_BY(lock_);
    std::vector<LockedPair> locked_ VELMOR_GUARDED_BY(lock_);
};

} // namespace velmor
