// Turns WAVE sample frames into the PCM an output module takes: 8-bit unsigned, 16- and 24-bit
// signed little-endian. 32-bit integer and 32-bit float samples become 24-bit. Platform-free.
#pragma once

#include "media/WaveParser.h"

#include <cstddef>
#include <cstdint>

namespace velmor {

// Bits per sample of the converted PCM: 8, 16 or 24.
[[nodiscard]] int OutputBitsFor(const WaveFormat &format);

// Converts frameCount frames from in (format.blockAlign bytes each) into out, which must hold
// frameCount * channels * OutputBitsFor(format) / 8 bytes. Returns the bytes written. Float
// samples are clamped to [-1, 1], scaled by 2^23 and rounded half away from zero; NaN is 0.
std::size_t ConvertFrames(const WaveFormat &format, const std::uint8_t *in, std::size_t frameCount,
                          std::uint8_t *out);

// The float rule above for one sample, shared with the tests.
std::int32_t FloatToInt24(float sample);

} // namespace velmor
