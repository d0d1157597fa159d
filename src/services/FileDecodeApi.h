// The "File Decode API": decoders for plug-ins that want a file's samples without playing it.
// The format rules and the decoder objects live here; the platform supplies the PCM readers.
#pragma once

#include "base/ThreadSafety.h"
#include "velmor/Dispatchable.h"
#include "velmor/ServiceApis.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace velmor {

// A PCM format: bits per sample (32 for float), channels, rate in Hz.
struct PcmFormat {
    int32_t bits = 0;
    int32_t channels = 0;
    int32_t rate = 0;
    bool isFloat = false;

    friend bool operator==(const PcmFormat &, const PcmFormat &) = default;
};

// The format a request ends up with for a decoder that delivers `delivered`: 0 takes the
// delivered value, VELMOR_DECODE_NO_UPMIX / _NO_UPSAMPLING cap channels / rate at the
// delivered ones; float requests are 32-bit float.
[[nodiscard]] PcmFormat WantedFormat(const VelmorDecodeRequest &request, PcmFormat delivered);

// Bytes per second of a format; 0 for a format without a size.
[[nodiscard]] int64_t ByteRate(const PcmFormat &format);

// A length in bytes of `from` expressed in `to` (ratio of the byte rates), rounded down to
// whole frames of `to`. Negative lengths (unknown) stay -1; results beyond int32 are capped.
[[nodiscard]] int32_t ScaleLength(int64_t bytes, const PcmFormat &from, const PcmFormat &to);

// ms of a stream in bytes of format: -1 when ms is negative (unknown), capped at INT32_MAX.
[[nodiscard]] int32_t LengthFromMs(int64_t ms, const PcmFormat &format);

// Where a decoder's samples come from. Used by one thread at a time.
class PcmReader {
public:
    virtual ~PcmReader() = default;
    // Up to bytes bytes into buffer; 0 at the end; *error set (when given) after a decoder error.
    [[nodiscard]] virtual int32_t Read(void *buffer, int32_t bytes, bool *error) = 0;
    // Non-zero when the position moved to ms.
    [[nodiscard]] virtual int32_t Seek(int32_t ms) = 0;
    [[nodiscard]] virtual bool CanSeek() const = 0;
};

// The platform's side: opens a reader for path as request asks (request->length and ->result
// written), or null. playback: 10 may decode by playing the file, 11 may not. Any thread.
class DecoderSource {
public:
    virtual ~DecoderSource() = default;
    [[nodiscard]] virtual std::unique_ptr<PcmReader>
    Open(std::u16string_view path, VelmorDecodeRequest &request, bool playback) = 0;
};

// The dispatchable handed to plug-ins: VelmorFileDecoderCode over one reader.
class FileDecoder final : public Dispatchable {
public:
    explicit FileDecoder(std::unique_ptr<PcmReader> reader) : reader_(std::move(reader)) {}
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    std::unique_ptr<PcmReader> reader_;
};

// Any thread. Without a source (before the input modules load, after they unload) every open
// answers VELMOR_DECODE_NO_MODULE. Close (code 20) takes only decoders this service handed out
// and not yet closed; anything else is refused with 0. Decoders left open are destroyed with
// the service.
class FileDecodeApi final : public Dispatchable {
public:
    FileDecodeApi();
    ~FileDecodeApi();
    FileDecodeApi(const FileDecodeApi &) = delete;
    FileDecodeApi &operator=(const FileDecodeApi &) = delete;

    // source must stay valid until it is replaced (null detaches).
    void SetSource(DecoderSource *source);

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    Dispatchable *Open(const char16_t *path, VelmorDecodeRequest *request, bool playback);
    bool Close(Dispatchable *decoder);

    Mutex lock_;
    DecoderSource *source_ VELMOR_GUARDED_BY(lock_) = nullptr;
    std::vector<std::unique_ptr<FileDecoder>> open_ VELMOR_GUARDED_BY(lock_);
};

} // namespace velmor
