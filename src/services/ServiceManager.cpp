// The registry's list operations and the dispatch table that plug-ins reach it through.

#include "services/ServiceManager.h"

#include "services/SystemCallbacks.h"

#include <algorithm>

namespace velmor {

namespace {
// Keeps two lists under one lock: the registered factories in order of arrival, and the pairs that
// record which factory an interface came from. Clients find a factory by type or GUID, take an
// interface from it themselves, and record it with Lock so that Release can later route it back.
// Deregistering a factory also drops its pairs. Calls into factories and events are made outside
// the lock, so what they do cannot block other threads on it. dispatch maps the service codes onto
// these methods.
constexpr std::size_t kGrowStep = 32;
} // namespace

ServiceManager::ServiceManager(SystemCallbacks &events) : events_(events) {
    factories_.reserve(kGrowStep);
}

// The factory is questioned before the lock is taken, because its answers run foreign code. This
// happens even for a factory that then turns out to be listed already.
bool ServiceManager::Register(Dispatchable *factory) {
    if (factory == nullptr)
        return false;
    Registered entry{factory, 0, {}, false};
    // A factory that does not answer is listed under type 0.
    entry.type = DispatchValue<uint32_t>(factory, VELMOR_FACTORY_TYPE, 0u);
    entry.hasGuid = DispatchInto(factory, VELMOR_FACTORY_GUID, &entry.guid);
    {
        RecursiveLock guard(lock_);
        // The check and the append share one lock scope, so two threads registering the same
        // factory cannot both pass.
        if (std::any_of(factories_.begin(), factories_.end(),
                        [&](const Registered &r) { return r.factory == factory; }))
            return false;
        // Grows by a fixed 32 entries when full, for example from 32 to 64, instead of leaving the
        // growth to the vector.
        if (factories_.size() == factories_.capacity())
            factories_.reserve(factories_.size() + kGrowStep);
        factories_.push_back(entry);
    }
    // Sent after the entry is in the list and the lock is released, so the factory can already
    // find itself in the registry.
    DispatchSend(factory, VELMOR_FACTORY_NOTIFY, int32_t{VELMOR_NOTIFY_REGISTERED}, intptr_t{0},
                 intptr_t{0});
    events_.Raise(VELMOR_EVENT_SERVICE, VELMOR_SVC_REGISTERED, static_cast<intptr_t>(entry.type),
                  reinterpret_cast<intptr_t>(factory));
    return true;
}

// The factory is still called after its entry is gone, so it must stay alive until this returns.
bool ServiceManager::Deregister(Dispatchable *factory) {
    if (factory == nullptr)
        return false;
    uint32_t type = 0;
    {
        RecursiveLock guard(lock_);
        auto it = std::find_if(factories_.begin(), factories_.end(),
                               [&](const Registered &r) { return r.factory == factory; });
        if (it == factories_.end())
            return false;
        // Copied out because the event below needs the type after the entry is erased.
        type = it->type;
        factories_.erase(it);
        // A later release must not call into a factory that is going away.
        std::erase_if(locked_, [&](const LockedPair &p) { return p.factory == factory; });
    }
    // Here the event comes before the notification, the reverse of Register; listeners hear of the
    // removal before the factory does.
    events_.Raise(VELMOR_EVENT_SERVICE, VELMOR_SVC_DEREGISTERED, static_cast<intptr_t>(type),
                  reinterpret_cast<intptr_t>(factory));
    DispatchSend(factory, VELMOR_FACTORY_NOTIFY, int32_t{VELMOR_NOTIFY_DEREGISTERED}, intptr_t{0},
                 intptr_t{0});
    return true;
}

int ServiceManager::CountOfType(uint32_t type) const {
    RecursiveLock guard(lock_);
    return static_cast<int>(std::count_if(factories_.begin(), factories_.end(),
                                          [&](const Registered &r) { return r.type == type; }));
}

// n counts down over matching entries only: with types A, B, A, asking for A with n = 1 skips the
// first A and B and returns the third entry. A negative or too large n gives null, which lets
// callers loop until null.
Dispatchable *ServiceManager::Enumerate(uint32_t type, int n) const {
    if (n < 0)
        return nullptr;
    RecursiveLock guard(lock_);
    for (const Registered &r : factories_) {
        if (r.type != type)
            continue;
        if (n-- == 0)
            return r.factory;
    }
    return nullptr;
}

Dispatchable *ServiceManager::FindByGuid(const VelmorGuid &guid) const {
    RecursiveLock guard(lock_);
    for (const Registered &r : factories_)
        if (r.hasGuid && r.guid == guid)
            return r.factory;
    return nullptr;
}

bool ServiceManager::IsRegistered(Dispatchable *factory) const {
    if (factory == nullptr)
        return false;
    RecursiveLock guard(lock_);
    return std::any_of(factories_.begin(), factories_.end(),
                       [&](const Registered &r) { return r.factory == factory; });
}

// Each call adds a pair, even for an interface already listed, so one locked twice needs two calls
// of Release or Unlock. The factory is not checked against the list.
bool ServiceManager::Lock(Dispatchable *factory, Dispatchable *iface) {
    if (factory == nullptr || iface == nullptr)
        return false;
    RecursiveLock guard(lock_);
    locked_.push_back({iface, factory});
    return true;
}

// Finding and erasing under one lock means that two threads giving back the same interface cannot
// both get the same pair. Of several pairs for one interface, the oldest goes first.
ServiceManager::LockedPair ServiceManager::TakePair(Dispatchable *iface) {
    if (iface == nullptr)
        return {nullptr, nullptr};
    RecursiveLock guard(lock_);
    auto it = std::find_if(locked_.begin(), locked_.end(),
                           [&](const LockedPair &p) { return p.iface == iface; });
    if (it == locked_.end())
        return {nullptr, nullptr};
    // Copied before the erase, which invalidates the iterator.
    const LockedPair pair = *it;
    locked_.erase(it);
    return pair;
}

bool ServiceManager::Release(Dispatchable *iface) {
    const LockedPair pair = TakePair(iface);
    if (pair.factory == nullptr)
        return false;
    // TakePair has let go of the lock by now, so the factory may call back into the registry. The
    // pair is already gone, so a nested Release of the same interface does not find it again.
    DispatchSend(pair.factory, VELMOR_FACTORY_RELEASE_INTERFACE, pair.iface);
    return true;
}

bool ServiceManager::Unlock(Dispatchable *iface) {
    // Lock refuses a null factory, so a null here can only mean that no pair was found.
    return TakePair(iface).factory != nullptr;
}

int32_t VELMOR_THISCALL ServiceManager::dispatch(int32_t code, void *result, void **args,
                                                 int32_t count) {
    switch (code) {
    case VELMOR_SM_REGISTER:
    case VELMOR_SM_DEREGISTER: {
        Dispatchable *factory = nullptr;
        if (!DispatchArg(args, count, 0, factory))
            return 0;
        // The return value says only that the code was handled; a refusal, such as a duplicate or
        // unlisted factory, shows as 0 in result.
        const bool done = code == VELMOR_SM_REGISTER ? Register(factory) : Deregister(factory);
        DispatchResult<int32_t>(result, done ? 1 : 0);
        return 1;
    }
    case VELMOR_SM_COUNT: {
        uint32_t type = 0;
        if (!DispatchArg(args, count, 0, type))
            return 0;
        DispatchResult<int32_t>(result, CountOfType(type));
        return 1;
    }
    case VELMOR_SM_ENUMERATE: {
        uint32_t type = 0;
        int32_t n = 0;
        if (!DispatchArg(args, count, 0, type) || !DispatchArg(args, count, 1, n))
            return 0;
        DispatchResult(result, Enumerate(type, n));
        return 1;
    }
    case VELMOR_SM_BY_GUID: {
        VelmorGuid guid{};
        if (!DispatchArg(args, count, 0, guid))
            return 0;
        DispatchResult(result, FindByGuid(guid));
        return 1;
    }
    case VELMOR_SM_LOCK: {
        Dispatchable *factory = nullptr;
        Dispatchable *iface = nullptr;
        if (!DispatchArg(args, count, 0, factory) || !DispatchArg(args, count, 1, iface))
            return 0;
        DispatchResult<int32_t>(result, Lock(factory, iface) ? 1 : 0);
        return 1;
    }
    case VELMOR_SM_CLIENT_LOCK:
        // Answers 1 without reading arguments or touching the lists, so no pair is recorded and a
        // later release finds nothing from this call.
        DispatchResult<int32_t>(result, 1);
        return 1;
    case VELMOR_SM_RELEASE:
    case VELMOR_SM_UNLOCK: {
        Dispatchable *iface = nullptr;
        if (!DispatchArg(args, count, 0, iface))
            return 0;
        const bool found = code == VELMOR_SM_RELEASE ? Release(iface) : Unlock(iface);
        DispatchResult<int32_t>(result, found ? 1 : 0);
        return 1;
    }
    case VELMOR_SM_TYPE_NAME:
        // Handled, but the answer is a null text for every type; callers must be ready for that.
        DispatchResult<const char *>(result, nullptr);
        return 1;
    case VELMOR_SM_IS_REGISTERED: {
        Dispatchable *factory = nullptr;
        // The factory is the second argument here; the first is not read.
        if (!DispatchArg(args, count, 1, factory))
            return 0;
        DispatchResult<int32_t>(result, IsRegistered(factory) ? 1 : 0);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor
