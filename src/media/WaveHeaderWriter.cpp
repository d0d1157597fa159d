// WAVE header layout for the file writer.
#include "media/WaveHeaderWriter.h"

#include "media/WaveParser.h"

#include <array>
#include <cstring>

namespace velmor {
namespace {

// Lays out the bytes that precede PCM samples, little-endian, in an append-only buffer.
// BuildWaveHeader chooses between RIFF and RF64 by comparing the data length with
// MaxRiffDataBytes, and between the short and the extensible fmt chunk by NeedsExtensibleFormat.
// WaveHeaderSize must equal the number of bytes BuildWaveHeader appends, because the RIFF size is
// computed from it, so a change to the layout has to be made in both.
constexpr std::size_t kDs64Payload = 28; // riff size, data size, sample count (64 bits), table
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

class HeaderBytes {
public:
    void Id(const char (&id)[5]) { bytes_.insert(bytes_.end(), id, id + 4); }
    void Byte(std::uint8_t v) { bytes_.push_back(v); }
    void U16(std::uint32_t v) {
        for (int i = 0; i < 2; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U32(std::uint64_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v) {
        U32(v & kMax32);
        U32(v >> 32);
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Indexed by channel count: 2 gives 0x3, 6 gives 0x3F. Zero channels and counts above 8 give 0,
// which assigns no speaker positions.
std::uint32_t DefaultChannelMask(std::uint16_t channels) {
    // Front left/right, centre, LFE, back left/right, side left/right.
    constexpr std::array<std::uint32_t, 9> kMasks = {0,    0x4,  0x3,   0x7,  0x33,
                                                     0x37, 0x3F, 0x13F, 0x63F};
    return channels < kMasks.size() ? kMasks[channels] : 0;
}

} // namespace

bool NeedsExtensibleFormat(const PcmFormat &format) {
    return format.channels > 2 || format.bitsPerSample > 16;
}

std::size_t WaveHeaderSize(const PcmFormat &format) {
    return 12 + 8 + kDs64Payload + 8 + (NeedsExtensibleFormat(format) ? 40 : 16) + 8;
}

// Plain 16-bit stereo has an 80-byte header, so its limit is 4294967295 - 72 - 1 = 4294967222. The
// final 1 reserves room for the pad byte whether or not the length is odd.
std::uint64_t MaxRiffDataBytes(const PcmFormat &format) {
    // RIFF size = header - 8 + data + pad must fit 32 bits.
    return kMax32 - (WaveHeaderSize(format) - 8) - 1;
}

std::vector<std::uint8_t> BuildWaveHeader(const PcmFormat &format, std::uint64_t dataBytes) {
    const std::uint64_t riffSize = WaveHeaderSize(format) - 8 + dataBytes + (dataBytes & 1);
    const bool rf64 = dataBytes > MaxRiffDataBytes(format);
    const std::uint32_t blockAlign = format.channels * format.bitsPerSample / 8u;

    HeaderBytes h;
    if (rf64) {
        h.Id("RF64");
        h.U32(kMax32);
        h.Id("WAVE");
        h.Id("ds64");
        h.U32(kDs64Payload);
        h.U64(riffSize);
        h.U64(dataBytes);
        h.U64(blockAlign ? dataBytes / blockAlign : 0);
        h.U32(0);
    } else {
        h.Id("RIFF");
        h.U32(riffSize);
        h.Id("WAVE");
        // Same 28-byte payload as ds64, so fmt and data sit at the same offsets in both forms and
        // the header can be replaced without moving samples.
        h.Id("JUNK");
        h.U32(kDs64Payload);
        for (std::size_t i = 0; i < kDs64Payload / 4; ++i)
            h.U32(0);
    }
    const bool extensible = NeedsExtensibleFormat(format);
    h.Id("fmt ");
    h.U32(extensible ? 40 : 16);
    h.U16(extensible ? kWaveFormatExtensible : kWaveFormatPcm);
    h.U16(format.channels);
    h.U32(format.sampleRate);
    h.U32(static_cast<std::uint64_t>(format.sampleRate) * blockAlign);
    h.U16(blockAlign);
    h.U16(format.bitsPerSample);
    if (extensible) {
        // Size of the extension that follows: 2 bytes of valid bits, 4 of mask and 16 of GUID.
        // With the 16 basic bytes and this field itself, that makes the chunk size of 40.
        h.U16(22);
        h.U16(format.bitsPerSample);
        h.U32(DefaultChannelMask(format.channels));
        // KSDATAFORMAT_SUBTYPE_PCM
        h.U32(0x00000001);
        h.U16(0x0000);
        h.U16(0x0010);
        constexpr std::array<std::uint8_t, 8> kTail = {0x80, 0x00, 0x00, 0xAA,
                                                       0x00, 0x38, 0x9B, 0x71};
        for (std::uint8_t b : kTail)
            h.Byte(b);
    }
    h.Id("data");
    h.U32(rf64 ? kMax32 : dataBytes);
    return h.Take();
}

} // namespace velmor
