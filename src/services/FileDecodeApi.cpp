// The decode service's answers while no decoder exists.
#include "services/FileDecodeApi.h"

#include "velmor/ServiceApis.h"

namespace velmor {

int32_t VELMOR_THISCALL FileDecodeApi::dispatch(int32_t code, void *result, void **args,
                                                int32_t count) {
    switch (code) {
    case VELMOR_DECODE_OPEN:
    case VELMOR_DECODE_OPEN_NO_PLAYBACK: {
        const char16_t *path = nullptr;
        VelmorDecodeRequest *request = nullptr;
        if (!DispatchArg(args, count, 0, path) || !DispatchArg(args, count, 1, request))
            return 0;
        if (request != nullptr) {
            request->length = 0;
            request->result = VELMOR_DECODE_NO_MODULE;
        }
        DispatchResult<Dispatchable *>(result, nullptr);
        return 1;
    }
    case VELMOR_DECODE_CLOSE: {
        Dispatchable *decoder = nullptr;
        if (!DispatchArg(args, count, 0, decoder))
            return 0;
        DispatchResult<int32_t>(result, 0); // no decoder of ours is ever open
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor
