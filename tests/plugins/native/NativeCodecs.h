// The codec plug-ins' decoders as the native build has them (over the stand-in shell), and
// small helpers to open and decode bytes with them. Shared by the native codec tests and the
// codec fuzz targets.
#pragma once

#include "decoder_shell/DecoderPlugin.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmor::decoder {

const Codec &VorbisCodec(); // in_vorbis
const Codec &FlacCodec();   // in_flac

} // namespace velmor::decoder

namespace velmor::testing {

// The codec's decoder over a copy of bytes; null when the codec refuses them.
std::unique_ptr<decoder::Decoder> OpenBytes(const decoder::Codec &codec,
                                            const std::uint8_t *data, std::size_t size);

struct Decoded {
    std::vector<std::uint8_t> bytes; // interleaved samples, as the kind delivers them
    std::uint64_t frames = 0;
    bool failed = false; // a Read answered -1
};

// Reads until the end (at most maxFrames frames, in blocks of blockFrames).
Decoded DecodeAll(decoder::Decoder &decoder, decoder::SampleKind kind,
                  std::uint64_t maxFrames = UINT64_MAX, int blockFrames = 1024);

} // namespace velmor::testing
