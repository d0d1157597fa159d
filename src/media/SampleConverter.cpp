// Sample conversion for WAVE playback; the identity formats are a plain copy.
#include "media/SampleConverter.h"

#include <cmath>
#include <cstring>

namespace velmor {

// Reduces WAVE samples to at most 24 bits. OutputBitsFor sizes the output buffer and ConvertFrames
// fills it, so both must sort formats alike: float and 32-bit integer become three bytes per
// sample, the rest is copied unchanged.
int OutputBitsFor(const WaveFormat &format) {
    if (format.encoding == SampleEncoding::Float || format.containerBits == 32)
        return 24;
    return format.containerBits;
}

// NaN is handled first because it fails both limit tests and must not reach the cast. 1.0 scales
// to 8388608, one above the largest value, and becomes 8388607; infinities end at the limits too.
std::int32_t FloatToInt24(float sample) {
    if (std::isnan(sample))
        return 0;
    const double scaled = std::round(static_cast<double>(sample) * 8388608.0);
    if (scaled >= 8388607.0)
        return 8388607;
    if (scaled <= -8388608.0)
        return -8388608;
    return static_cast<std::int32_t>(scaled);
}

namespace {

void Put24(std::uint8_t *out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    out[0] = static_cast<std::uint8_t>(u);
    out[1] = static_cast<std::uint8_t>(u >> 8);
    out[2] = static_cast<std::uint8_t>(u >> 16);
}

} // namespace

std::size_t ConvertFrames(const WaveFormat &format, const std::uint8_t *in, std::size_t frameCount,
                          std::uint8_t *out) {
    const std::size_t samples = frameCount * format.channels;
    if (format.encoding == SampleEncoding::Float) {
        for (std::size_t i = 0; i < samples; ++i) {
            float f;
            std::memcpy(&f, in + 4 * i, 4); // little-endian on every target we build
            Put24(out + 3 * i, FloatToInt24(f));
        }
        return samples * 3;
    }
    if (format.containerBits == 32) {
        // The low byte is dropped without rounding: 0x12345678 becomes 0x123456.
        for (std::size_t i = 0; i < samples; ++i) {
            // The top three bytes are the 24 most significant bits.
            std::memcpy(out + 3 * i, in + 4 * i + 1, 3);
        }
        return samples * 3;
    }
    const std::size_t bytes = samples * format.containerBits / 8;
    std::memcpy(out, in, bytes);
    return bytes;
}

} // namespace velmor
