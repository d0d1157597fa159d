// Event delivery with deferred removal: entries are flagged while a delivery runs and erased
// when the outermost delivery ends, so indices stay valid for every delivery on the stack.

#include "services/SystemCallbacks.h"

#include <algorithm>

namespace velmor {

bool SystemCallbacks::Register(Dispatchable *callback, intptr_t parameter) {
    if (callback == nullptr)
        return false;
    // Asked before taking the lock: the callback's own code must not run under it.
    const uint32_t type = DispatchValue<uint32_t>(callback, VELMOR_CALLBACK_EVENT_TYPE, 0u);
    RecursiveLock guard(lock_);
    for (const Entry &e : entries_)
        if (e.callback == callback && !e.removed)
            return false;
    entries_.push_back({callback, type, parameter, false});
    return true;
}

bool SystemCallbacks::Deregister(Dispatchable *callback) {
    if (callback == nullptr)
        return false;
    RecursiveLock guard(lock_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &e = entries_[i];
        if (e.callback != callback || e.removed)
            continue;
        if (depth_ > 0) {
            e.removed = true;
            hasRemoved_ = true;
        } else {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
    }
    return false;
}

int SystemCallbacks::Raise(uint32_t eventType, int32_t message, intptr_t p1, intptr_t p2) {
    RecursiveLock guard(lock_);
    ++depth_;
    int called = 0;
    // Entries appended during this delivery are not reached: they get later events only.
    const std::size_t end = entries_.size();
    for (std::size_t i = 0; i < end; ++i) {
        // Re-read each time: a nested Register may have reallocated the vector.
        const Entry e = entries_[i];
        if (e.removed || e.eventType != eventType)
            continue;
        DispatchSend(e.callback, VELMOR_CALLBACK_NOTIFY, message, p1, p2);
        ++called;
    }
    if (--depth_ == 0 && hasRemoved_)
        EraseRemovedLocked();
    return called;
}

bool SystemCallbacks::RaiseUrlOpening(const char16_t *url) {
    uint8_t handled = 0;
    Raise(VELMOR_EVENT_URL, VELMOR_URL_OPENING, reinterpret_cast<intptr_t>(url),
          reinterpret_cast<intptr_t>(&handled));
    return handled != 0;
}

int SystemCallbacks::Count() const {
    RecursiveLock guard(lock_);
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry &e) { return !e.removed; }));
}

void SystemCallbacks::EraseRemovedLocked() {
    std::erase_if(entries_, [](const Entry &e) { return e.removed; });
    hasRemoved_ = false;
}

int32_t VELMOR_THISCALL SystemCallbacks::dispatch(int32_t code, void *result, void **args,
                                                  int32_t count) {
    switch (code) {
    case VELMOR_SCB_DEREGISTER: {
        Dispatchable *callback = nullptr;
        if (!DispatchArg(args, count, 0, callback))
            return 0;
        DispatchResult<int32_t>(result, Deregister(callback) ? 1 : 0);
        return 1;
    }
    case VELMOR_SCB_REGISTER: {
        Dispatchable *callback = nullptr;
        intptr_t parameter = 0;
        if (!DispatchArg(args, count, 0, callback))
            return 0;
        (void)DispatchArg(args, count, 1, parameter); // optional
        DispatchResult<int32_t>(result, Register(callback, parameter) ? 1 : 0);
        return 1;
    }
    case VELMOR_SCB_RAISE: {
        uint32_t type = 0;
        int32_t message = 0;
        intptr_t p1 = 0, p2 = 0;
        if (!DispatchArg(args, count, 0, type) || !DispatchArg(args, count, 1, message))
            return 0;
        (void)DispatchArg(args, count, 2, p1);
        (void)DispatchArg(args, count, 3, p2);
        Raise(type, message, p1, p2);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor
