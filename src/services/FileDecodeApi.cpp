// The decode service's format rules, its decoder objects and their bookkeeping.
#include "services/FileDecodeApi.h"

#include <algorithm>
#include <limits>

namespace velmor {
namespace {

constexpr int32_t kFloatBits = 32;

// Only the upper end is capped; callers have already dealt with negative lengths.
int32_t CapInt32(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

int64_t FrameBytes(const PcmFormat &format) {
    // 16-bit stereo gives 2 * (16 / 8) = 4 bytes. The division drops fractions, so fewer than 8
    // bits gives 0.
    return int64_t{format.channels} * (format.bits / 8);
}

} // namespace

PcmFormat WantedFormat(const VelmorDecodeRequest &request, PcmFormat delivered) {
    PcmFormat wanted;
    wanted.isFloat = (request.flags & VELMOR_DECODE_FLOAT) != 0;
    // A float request ignores bitsPerSample; otherwise 0 or a negative value takes the delivered
    // size.
    wanted.bits = wanted.isFloat
                      ? kFloatBits
                      : (request.bitsPerSample > 0 ? request.bitsPerSample : delivered.bits);
    wanted.channels = request.channels > 0 ? request.channels : delivered.channels;
    wanted.rate = request.sampleRate > 0 ? request.sampleRate : delivered.rate;
    // The caps come after the defaults and only ever lower a value. With 2 delivered channels, a
    // request for 6 becomes 2, while a request for 1 stays 1 and still mixes down.
    if (request.flags & VELMOR_DECODE_NO_UPMIX)
        wanted.channels = std::min(wanted.channels, delivered.channels);
    if (request.flags & VELMOR_DECODE_NO_UPSAMPLING)
        wanted.rate = std::min(wanted.rate, delivered.rate);
    return wanted;
}

// The result 0 marks an unusable format, which ScaleLength tests before it divides. 44100 Hz
// 16-bit stereo gives 44100 * 4 = 176400.
int64_t ByteRate(const PcmFormat &format) {
    if (format.bits <= 0 || format.channels <= 0 || format.rate <= 0)
        return 0;
    return int64_t{format.rate} * FrameBytes(format);
}

// For example, 176400 bytes of 44100 Hz 16-bit stereo are 44100 frames. At 22050 Hz mono they
// become 22050 frames of 2 bytes, so 44100 bytes.
int32_t ScaleLength(int64_t bytes, const PcmFormat &from, const PcmFormat &to) {
    if (bytes < 0)
        return -1;
    const int64_t fromRate = ByteRate(from);
    const int64_t toRate = ByteRate(to);
    // Non-zero rates also mean non-zero frame sizes, so both divisions below have a valid divisor.
    if (fromRate == 0 || toRate == 0)
        return 0;
    // Frames first, so that the product stays far inside 64 bits for any 32-bit length.
    const int64_t frames = bytes / FrameBytes(from);
    // Multiplying before dividing keeps the precision; the other order would round to 0 whenever
    // frames is below from.rate.
    const int64_t scaledFrames = frames * to.rate / from.rate;
    return CapInt32(scaledFrames * FrameBytes(to));
}

int32_t LengthFromMs(int64_t ms, const PcmFormat &format) {
    if (ms < 0)
        return -1;
    // 1500 ms at 176400 bytes per second gives 264600. A format without a size gives 0.
    return CapInt32(ms * ByteRate(format) / 1000);
}

int32_t VELMOR_THISCALL FileDecoder::dispatch(int32_t code, void *result, void **args,
                                              int32_t count) {
    switch (code) {
    case VELMOR_DECODER_READ:
    case VELMOR_DECODER_READ_CHECKED: {
        void *buffer = nullptr;
        int32_t bytes = 0;
        if (!DispatchArg(args, count, 0, buffer) || !DispatchArg(args, count, 1, bytes))
            return 0;
        int32_t *errorOut = nullptr;
        // The error pointer is optional: a call without it still reads, and the error is just not
        // reported.
        if (code == VELMOR_DECODER_READ_CHECKED)
            (void)DispatchArg(args, count, 2, errorOut);
        bool error = false;
        // For a size of 0 or less the reader is not called, and the answer is 0 bytes without an
        // error.
        const int32_t got = bytes > 0 ? reader_->Read(buffer, bytes, &error) : 0;
        if (errorOut != nullptr)
            *errorOut = error ? 1 : 0;
        // The caller sees a count between 0 and bytes whatever the reader returned, so -1 becomes
        // 0. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow.
        DispatchResult<int32_t>(result, std::clamp(got, 0, std::max(bytes, 0)));
        return 1;
    }
    case VELMOR_DECODER_SEEK: {
        int32_t ms = 0;
        if (!DispatchArg(args, count, 0, ms))
            return 0;
        // A negative position seeks to the start. A reader that cannot seek is not asked and the
        // result is 0.
        DispatchResult<int32_t>(result, reader_->CanSeek() ? reader_->Seek(std::max(ms, 0)) : 0);
        return 1;
    }
    case VELMOR_DECODER_CAN_SEEK:
        DispatchResult<int32_t>(result, reader_->CanSeek() ? 1 : 0);
        return 1;
    default:
        return 0;
    }
}

FileDecodeApi::FileDecodeApi() = default;
FileDecodeApi::~FileDecodeApi() = default;

void FileDecodeApi::SetSource(DecoderSource *source) {
    MutexLock guard(lock_);
    // This affects later opens only; decoders already handed out keep their own readers.
    source_ = source;
}

Dispatchable *FileDecodeApi::Open(const char16_t *path, VelmorDecodeRequest *request,
                                  bool playback) {
    if (request == nullptr)
        return nullptr;
    // Both fields are set before the first check, so every early return below leaves a defined
    // answer in the request.
    request->length = 0;
    request->result = VELMOR_DECODE_NO_MODULE;
    if (path == nullptr || *path == u'\0')
        return nullptr;
    DecoderSource *source = nullptr;
    {
        MutexLock guard(lock_);
        source = source_;
    }
    if (source == nullptr)
        return nullptr;
    // Opening may wait for a decoding thread; other decoders go on meanwhile.
    std::unique_ptr<PcmReader> reader = source->Open(path, *request, playback);
    if (!reader)
        return nullptr;
    // On failure the result stays as the source left it. On success it becomes 0, and the length
    // is the one the source wrote.
    request->result = 0;
    auto decoder = std::make_unique<FileDecoder>(std::move(reader));
    // The plain pointer must be taken before the move, which leaves decoder empty. The object
    // itself does not move, so the handle stays valid until Close.
    Dispatchable *handle = decoder.get();
    MutexLock guard(lock_);
    open_.push_back(std::move(decoder));
    return handle;
}

bool FileDecodeApi::Close(Dispatchable *decoder) {
    // Declared outside the block so that it outlives the guard: the decoder is destroyed at
    // return, after the lock is released.
    std::unique_ptr<FileDecoder> closing;
    {
        MutexLock guard(lock_);
        // The caller's pointer is only compared, never followed, so null, a foreign pointer or an
        // already closed decoder simply finds no match.
        const auto it = std::find_if(open_.begin(), open_.end(),
                                     [&](const auto &open) { return open.get() == decoder; });
        if (it == open_.end())
            return false;
        // Moving the decoder out first leaves an empty entry; erasing it directly would destroy
        // the reader under the lock.
        closing = std::move(*it);
        open_.erase(it);
    }
    return true; // the reader closes outside the lock: it may wait for its module
}

int32_t VELMOR_THISCALL FileDecodeApi::dispatch(int32_t code, void *result, void **args,
                                                int32_t count) {
    switch (code) {
    case VELMOR_DECODE_OPEN:
    case VELMOR_DECODE_OPEN_NO_PLAYBACK: {
        const char16_t *path = nullptr;
        VelmorDecodeRequest *request = nullptr;
        if (!DispatchArg(args, count, 0, path) || !DispatchArg(args, count, 1, request))
            return 0;
        // A failed open is still a handled call: the result is null and the reason is in
        // request->result.
        DispatchResult(result, Open(path, request, code == VELMOR_DECODE_OPEN));
        return 1;
    }
    case VELMOR_DECODE_CLOSE: {
        Dispatchable *decoder = nullptr;
        if (!DispatchArg(args, count, 0, decoder))
            return 0;
        DispatchResult<int32_t>(result, Close(decoder) ? 1 : 0);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor
