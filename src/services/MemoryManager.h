// The "Memory Manager": a heap shared by plug-ins, so a block allocated by one module can be
// freed by another; every operation is announced as a 'sysm' event.
#pragma once

#include "velmor/Dispatchable.h"

#include <cstdint>

namespace velmor {

class SystemCallbacks;

// Thread: any (the C heap and the event service are thread-safe). events must outlive it.
// Events: 10 after an allocation (block, size), 20 before a free (block), 30 after a
// reallocation (&{old, new}, size), 40 for a reported change (block). Nothing is raised for a
// request that does nothing (size 0, null block) or fails.
class MemoryManager final : public Dispatchable {
public:
    explicit MemoryManager(SystemCallbacks &events) : events_(events) {}
    MemoryManager(const MemoryManager &) = delete;
    MemoryManager &operator=(const MemoryManager &) = delete;
    ~MemoryManager() = default;

    [[nodiscard]] void *Allocate(uint32_t size);
    void Free(void *block);
    // A null block allocates; size 0 frees and returns null; on failure null, block kept.
    [[nodiscard]] void *Reallocate(void *block, uint32_t size);
    void ReportChange(void *block);

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    SystemCallbacks &events_;
};

} // namespace velmor
