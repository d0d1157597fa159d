// The two locks of skin drawing, behind scoped guards. The bitmap lock is held while a skin
// bitmap is the copy source and during load, unload and font creation; the window-context lock
// from getting a window's drawing context until it is released, and around every paint. Order:
// the window-context lock may be taken first and the bitmap lock inside it, or the bitmap lock
// alone, never the other way round. Both are re-entrant for the thread that holds them: each is
// a RecursiveMutex, held for a scope with a RecursiveLock.
#pragma once

#include "base/ThreadSafety.h"

#include <atomic>

namespace velmor {

// The visualization thread marks its drawing, so unloading the skin can wait for it to end.
class VisDrawingCount {
public:
    void Begin() { count_.fetch_add(1, std::memory_order_acq_rel); }
    void End() { count_.fetch_sub(1, std::memory_order_acq_rel); }
    bool Busy() const { return count_.load(std::memory_order_acquire) != 0; }

private:
    std::atomic<int> count_{0};
};

class VisDrawingScope {
public:
    explicit VisDrawingScope(VisDrawingCount &count) : count_(count) { count_.Begin(); }
    ~VisDrawingScope() { count_.End(); }
    VisDrawingScope(const VisDrawingScope &) = delete;
    VisDrawingScope &operator=(const VisDrawingScope &) = delete;

private:
    VisDrawingCount &count_;
};

} // namespace velmor
