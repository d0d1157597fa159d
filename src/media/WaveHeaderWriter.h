// Builds the header of a PCM WAVE file being written. The header has one size whatever the
// data length, so a writer reserves it first and rewrites it in place when the length is known:
// a RIFF file with a JUNK chunk while everything fits 32-bit sizes, else RF64 (the JUNK chunk
// becomes ds64 with 64-bit sizes). Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmor {

struct PcmFormat {
    std::uint32_t sampleRate = 0; // Hz
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0; // 8 (unsigned), 16, 24 or 32 (signed)
};

// Plain PCM tag for mono/stereo up to 16 bits, extensible otherwise.
[[nodiscard]] bool NeedsExtensibleFormat(const PcmFormat &format);
[[nodiscard]] std::size_t WaveHeaderSize(const PcmFormat &format);
// Largest data length that still gets a RIFF (32-bit) header.
[[nodiscard]] std::uint64_t MaxRiffDataBytes(const PcmFormat &format);

// The header for dataBytes bytes of samples. The file is then header + data + one zero pad
// byte when dataBytes is odd (counted in the RIFF size).
[[nodiscard]] std::vector<std::uint8_t> BuildWaveHeader(const PcmFormat &format,
                                                        std::uint64_t dataBytes);

} // namespace velmor
