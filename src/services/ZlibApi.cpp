// Forwarders to the linked zlib.
#include "services/ZlibApi.h"

#include "velmor/ServiceApis.h"

#include <zlib.h>

namespace velmor {
namespace {

// Calls fn(stream) for the codes whose only argument is the stream.
template <int (*Fn)(z_streamp)> int32_t StreamOnly(void *result, void **args, int32_t count) {
    // When the argument can't be read, zlib is not called and result is left alone.
    z_streamp stream = nullptr;
    if (!DispatchArg(args, count, 0, stream))
        return 0;
    // zlib's own status goes to result, negative for errors such as Z_STREAM_ERROR (-2). The
    // returned 1 only says that the code was served, so a caller has to look at both.
    DispatchResult<int32_t>(result, Fn(stream));
    return 1;
}

template <int (*Fn)(z_streamp, int)>
int32_t StreamAndFlush(void *result, void **args, int32_t count) {
    // Both arguments are required: a call with the stream alone returns 0 instead of running with
    // a default flush mode.
    z_streamp stream = nullptr;
    int32_t flush = 0;
    if (!DispatchArg(args, count, 0, stream) || !DispatchArg(args, count, 1, flush))
        return 0;
    DispatchResult<int32_t>(result, Fn(stream, flush));
    return 1;
}

} // namespace

int32_t VELMOR_THISCALL ZlibApi::dispatch(int32_t code, void *result, void **args, int32_t count) {
    switch (code) {
    case VELMOR_ZLIB_INFLATE_RESET:
        return StreamOnly<inflateReset>(result, args, count);
    case VELMOR_ZLIB_INFLATE_INIT: {
        z_streamp stream = nullptr;
        const char *version = nullptr;
        int32_t size = 0;
        if (!DispatchArg(args, count, 0, stream) || !DispatchArg(args, count, 1, version) ||
            !DispatchArg(args, count, 2, size))
            return 0;
        // zlib's inflateInit macro would fill in this module's ZLIB_VERSION and sizeof(z_stream).
        // The underscore form takes the plug-in's values instead, so zlib can compare them with
        // the linked library.
        DispatchResult<int32_t>(result, inflateInit_(stream, version, size));
        return 1;
    }
    case VELMOR_ZLIB_INFLATE_INIT2: {
        z_streamp stream = nullptr;
        int32_t windowBits = 0;
        const char *version = nullptr;
        int32_t size = 0;
        if (!DispatchArg(args, count, 0, stream) || !DispatchArg(args, count, 1, windowBits) ||
            !DispatchArg(args, count, 2, version) || !DispatchArg(args, count, 3, size))
            return 0;
        // windowBits goes through unchanged and selects the format as in zlib: 15 is a zlib stream
        // with a 32 KB window, -15 raw deflate, 31 gzip.
        DispatchResult<int32_t>(result, inflateInit2_(stream, windowBits, version, size));
        return 1;
    }
    case VELMOR_ZLIB_INFLATE:
        return StreamAndFlush<inflate>(result, args, count);
    case VELMOR_ZLIB_INFLATE_END:
        return StreamOnly<inflateEnd>(result, args, count);
    case VELMOR_ZLIB_CRC32: {
        // The running value: start with 0 and pass each result back with the next block to get the
        // CRC of all blocks together.
        uint32_t crc = 0;
        const Bytef *data = nullptr;
        uint32_t length = 0;
        if (!DispatchArg(args, count, 0, crc) || !DispatchArg(args, count, 1, data) ||
            !DispatchArg(args, count, 2, length))
            return 0;
        // zlib answers a null buffer with the initial value whatever the length.
        DispatchResult<uint32_t>(result, static_cast<uint32_t>(crc32(crc, data, length)));
        return 1;
    }
    case VELMOR_ZLIB_DEFLATE_RESET:
        return StreamOnly<deflateReset>(result, args, count);
    case VELMOR_ZLIB_DEFLATE_INIT2: {
        z_streamp stream = nullptr;
        // Six of the eight arguments are plain integers, so swapped indices would still compile.
        // version sits at 6, between strategy and size.
        int32_t level = 0, method = 0, windowBits = 0, memLevel = 0, strategy = 0, size = 0;
        const char *version = nullptr;
        if (!DispatchArg(args, count, 0, stream) || !DispatchArg(args, count, 1, level) ||
            !DispatchArg(args, count, 2, method) || !DispatchArg(args, count, 3, windowBits) ||
            !DispatchArg(args, count, 4, memLevel) || !DispatchArg(args, count, 5, strategy) ||
            !DispatchArg(args, count, 6, version) || !DispatchArg(args, count, 7, size))
            return 0;
        DispatchResult<int32_t>(result, deflateInit2_(stream, level, method, windowBits, memLevel,
                                                      strategy, version, size));
        return 1;
    }
    case VELMOR_ZLIB_DEFLATE:
        return StreamAndFlush<deflate>(result, args, count);
    case VELMOR_ZLIB_DEFLATE_END:
        return StreamOnly<deflateEnd>(result, args, count);
    // An unknown code gets the same 0 as unreadable arguments.
    default:
        return 0;
    }
}

} // namespace velmor
