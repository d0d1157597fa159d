// The "zlib inflate" service: zlib's stream functions and crc32 for plug-ins that carry no
// zlib of their own.
#pragma once

#include "velmor/Dispatchable.h"

namespace velmor {

// Thread: any (zlib streams are the caller's). Each code forwards to the zlib function of the
// same name; zlib itself refuses null streams and mismatched versions or stream sizes.
class ZlibApi final : public Dispatchable {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;
};

} // namespace velmor
