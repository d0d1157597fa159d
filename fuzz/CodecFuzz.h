// What the codec fuzz targets check of a decoder opened on fuzz bytes: a sane stream format,
// every read within the frames asked for and the buffer given, seeking anywhere (also past the
// end) answered without harm, and no more frames than the stream is labelled with.
#pragma once

#include "NativeCodecs.h"

#include <cstdlib>

namespace velmor::fuzzing {

inline void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Decoding stops after this many frames, so one input costs little time.
inline constexpr std::uint64_t kFramesPerRun = 1 << 17;

inline void CheckDecoder(const decoder::Codec &codec, const std::uint8_t *data, std::size_t size,
                         bool lengthIsExact) {
    for (const decoder::SampleKind kind : {decoder::SampleKind::Integer, decoder::SampleKind::Float}) {
        auto d = testing::OpenBytes(codec, data, size);
        if (!d)
            return;
        const decoder::StreamInfo info = d->Info();
        Require(info.channels >= 1 && info.channels <= 8 && info.sampleRate > 0);
        Require(info.bits == 8 || info.bits == 16 || info.bits == 24);
        // Odd block sizes, so reads meet packet and frame boundaries anywhere.
        const testing::Decoded all = testing::DecodeAll(*d, kind, kFramesPerRun, 333);
        if (lengthIsExact && info.frames != 0)
            Require(all.frames <= info.frames);
        const std::uint64_t targets[] = {info.frames / 2, info.frames + 1000, 0};
        for (const std::uint64_t frame : targets) {
            if (!d->Seek(frame))
                continue;
            const testing::Decoded rest = testing::DecodeAll(*d, kind, 4096, 1000);
            if (lengthIsExact && info.frames != 0)
                Require(frame + rest.frames <= std::max<std::uint64_t>(info.frames, frame));
        }
    }
}

} // namespace velmor::fuzzing
