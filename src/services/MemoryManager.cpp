// Heap operations for plug-ins with their 'sysm' announcements.
#include "services/MemoryManager.h"

#include "services/SystemCallbacks.h"
#include "velmor/ServiceApis.h"

#include <cstdlib>

namespace velmor {

// Wraps the C heap so that memory operations are also raised as events. dispatch unpacks the
// arguments of a code and calls the matching method, whose pointer goes back through result.
// Allocations and reallocations are announced once they have succeeded, a free while the block
// still exists. No list of blocks is kept, so a pointer passed in must come from this same heap.
void *MemoryManager::Allocate(uint32_t size) {
    if (size == 0)
        return nullptr;
    void *block = std::malloc(size);
    if (block == nullptr)
        return nullptr;
    events_.Raise(VELMOR_EVENT_MEMORY, VELMOR_SYSM_ALLOCATED, reinterpret_cast<intptr_t>(block),
                  static_cast<intptr_t>(size));
    return block;
}

void MemoryManager::Free(void *block) {
    if (block == nullptr)
        return;
    // Raised before the free, while the address still belongs to this block and cannot have been
    // handed out again.
    events_.Raise(VELMOR_EVENT_MEMORY, VELMOR_SYSM_FREEING, reinterpret_cast<intptr_t>(block), 0);
    std::free(block);
}

void *MemoryManager::Reallocate(void *block, uint32_t size) {
    // Tested before the size, so a null block with size 0 ends in Allocate(0): null and no event.
    if (block == nullptr)
        return Allocate(size);
    if (size == 0) {
        Free(block);
        return nullptr;
    }
    // The old address is only reported, never dereferenced.
    VelmorReallocation pair{block, nullptr};
    void *moved = std::realloc(block, size);
    // A failed realloc leaves the old block valid, so the caller still owns it.
    if (moved == nullptr)
        return nullptr;
    pair.newBlock = moved;
    // pair is a local, so its address is good only until this method returns.
    events_.Raise(VELMOR_EVENT_MEMORY, VELMOR_SYSM_REALLOCATED, reinterpret_cast<intptr_t>(&pair),
                  static_cast<intptr_t>(size));
    return moved;
}

void MemoryManager::ReportChange(void *block) {
    if (block == nullptr)
        return;
    events_.Raise(VELMOR_EVENT_MEMORY, VELMOR_SYSM_CHANGED, reinterpret_cast<intptr_t>(block), 0);
}

int32_t VELMOR_THISCALL MemoryManager::dispatch(int32_t code, void *result, void **args,
                                                int32_t count) {
    void *block = nullptr;
    uint32_t size = 0;
    switch (code) {
    case VELMOR_MEMORY_ALLOCATE:
        if (!DispatchArg(args, count, 0, size))
            return 0;
        // A failed allocation still counts as handled: result gets null and the code returns 1.
        DispatchResult(result, Allocate(size));
        return 1;
    case VELMOR_MEMORY_FREE:
        if (!DispatchArg(args, count, 0, block))
            return 0;
        Free(block);
        return 1;
    case VELMOR_MEMORY_REALLOCATE:
        if (!DispatchArg(args, count, 0, block) || !DispatchArg(args, count, 1, size))
            return 0;
        DispatchResult(result, Reallocate(block, size));
        return 1;
    case VELMOR_MEMORY_CHANGED:
        if (!DispatchArg(args, count, 0, block))
            return 0;
        ReportChange(block);
        return 1;
    default:
        return 0;
    }
}

} // namespace velmor
