// Reads the structure of a RIFF/WAVE (or RF64) file: its sample format, where the sample data
// lies and the LIST/INFO tags. Platform-free; the caller supplies the bytes through ByteSource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmor {

// Random-access bytes of one file. ReadAt returns the count actually read (short at the end).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() = 0;
    virtual std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t count) = 0;
};

enum class SampleEncoding : std::uint8_t { Integer, Float };

struct WaveFormat {
    SampleEncoding encoding = SampleEncoding::Integer;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;    // Hz
    std::uint16_t containerBits = 0; // bits each sample occupies in the file: 8, 16, 24, 32
    std::uint16_t validBits = 0;     // significant bits (extensible files may say fewer)
    std::uint16_t blockAlign = 0;    // bytes per frame (all channels)
    std::uint32_t channelMask = 0;   // speaker mask of extensible files, else 0
};

struct WaveTag {
    std::string id;    // four-character INFO id, e.g. "INAM"
    std::string value; // raw bytes without the trailing NULs (encoding not known here)
};

struct WaveInfo {
    WaveFormat format;
    std::uint64_t dataOffset = 0; // file offset of the first sample frame
    std::uint64_t frameCount = 0; // whole frames present in the file (a cut file counts less)
    bool truncated = false;       // the data chunk claims more bytes than the file holds
    std::vector<WaveTag> tags;
};

enum class WaveError : std::uint8_t {
    None,
    NotWave,          // no RIFF/RF64 header with the WAVE form
    Truncated,        // the file ends inside the header chunks
    Malformed,        // chunk sizes or format fields that contradict each other
    UnsupportedCodec, // compressed or otherwise unplayable sample format
    NoFormat,         // no fmt chunk before the data
    NoData,           // no data chunk
};

struct WaveParseResult {
    WaveError error = WaveError::None;
    WaveInfo info;
};

inline constexpr std::uint16_t kWaveFormatPcm = 1;
inline constexpr std::uint16_t kWaveFormatIeeeFloat = 3;
inline constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
inline constexpr std::uint16_t kWaveMaxChannels = 8;
// Tags longer than this are cut; a file cannot make the parser hold more than this per tag.
inline constexpr std::size_t kWaveMaxTagBytes = 4096;
inline constexpr std::size_t kWaveMaxTags = 64;

// Parses the header chunks. Playable formats: integer PCM of 8, 16, 24 or 32 bits and 32-bit
// float, 1 to 8 channels, 1 Hz to 768 kHz. Never reads more than a bounded amount per chunk.
[[nodiscard]] WaveParseResult ParseWave(ByteSource &source);

// Short Russian text for an error, for the plug-in's messages.
const char16_t *DescribeWaveError(WaveError error);

} // namespace velmor
