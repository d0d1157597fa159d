// The "Album Art API": cover images for media files. Until image loaders and writers exist the
// service finds no art and writes none, answering each request as "not done".
#pragma once

#include "velmor/Dispatchable.h"

namespace velmor {

class MemoryManager;

// UI thread. Lists are allocated through memory (the receiver frees them there), which must
// outlive the service. Every request for an empty or missing path or for a URL answers 1.
class AlbumArtApi final : public Dispatchable {
public:
    explicit AlbumArtApi(MemoryManager &memory) : memory_(memory) {}
    AlbumArtApi(const AlbumArtApi &) = delete;
    AlbumArtApi &operator=(const AlbumArtApi &) = delete;
    ~AlbumArtApi() = default;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    // A list of names (each terminated, ended by an empty one) from the memory service; null
    // when it cannot allocate.
    char16_t *MakeList(const char16_t *const *names, int count);

    MemoryManager &memory_;
};

} // namespace velmor
