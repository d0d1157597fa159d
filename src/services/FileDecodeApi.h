// The "File Decode API": decoders for plug-ins that want a file's samples without playing it.
// Until the input host provides decoders, every open answers that no module can decode.
#pragma once

#include "velmor/Dispatchable.h"

namespace velmor {

// UI thread. Open codes write VELMOR_DECODE_NO_MODULE into the request (when given), and the
// result is a null decoder; close of anything is refused with 0.
class FileDecodeApi final : public Dispatchable {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;
};

} // namespace velmor
