// RIFF/WAVE and RF64 chunk walk with bounds checks at every read.
#include "media/WaveParser.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velmor {
namespace {

// Walks the chunks of a RIFF or RF64 file through a ByteSource and collects the sample format, the
// place and length of the samples, and INFO tags. ParseWave needs fmt before data, because the
// frame count divides by the block alignment that ParseFormat has checked; in RF64 files ds64 must
// also come before data to supply its 64-bit size. Small header chunks are read whole and handed
// to ParseFormat or ParseInfoList, while samples are located but not read. Once data is found, a
// short read ends the walk without an error.
std::uint16_t Le16(const std::uint8_t *p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Le64(const std::uint8_t *p) {
    return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}
bool IsId(const std::uint8_t *p, const char (&id)[5]) {
    return std::memcmp(p, id, 4) == 0;
}

// The sub-format GUIDs of extensible files end with these 14 bytes; the first two bytes are
// the plain format tag.
constexpr std::array<std::uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr std::uint32_t kMaxSampleRate = 768000;

WaveError ParseFormat(const std::uint8_t *p, std::size_t size, WaveFormat &format) {
    if (size < 16)
        return WaveError::Malformed;
    std::uint16_t tag = Le16(p);
    format.channels = Le16(p + 2);
    format.sampleRate = Le32(p + 4);
    format.blockAlign = Le16(p + 12);
    format.containerBits = Le16(p + 14);
    format.validBits = format.containerBits;
    if (tag == kWaveFormatExtensible) {
        // An extensible chunk is the 16 basic bytes, a 2-byte extension size and at least 22 bytes
        // of extension: valid bits at 18, channel mask at 20, sub-format GUID at 24.
        if (size < 40 || Le16(p + 16) < 22)
            return WaveError::Malformed;
        format.validBits = Le16(p + 18);
        format.channelMask = Le32(p + 20);
        if (std::memcmp(p + 26, kSubFormatTail.data(), kSubFormatTail.size()) != 0)
            return WaveError::UnsupportedCodec;
        tag = Le16(p + 24);
        if (format.validBits == 0)
            format.validBits = format.containerBits;
    }
    if (tag == kWaveFormatPcm)
        format.encoding = SampleEncoding::Integer;
    else if (tag == kWaveFormatIeeeFloat)
        format.encoding = SampleEncoding::Float;
    else
        return WaveError::UnsupportedCodec;

    if (format.channels == 0 || format.sampleRate == 0 || format.sampleRate > kMaxSampleRate)
        return WaveError::Malformed;
    if (format.channels > kWaveMaxChannels)
        return WaveError::UnsupportedCodec;
    const bool integerOk = format.encoding == SampleEncoding::Integer &&
                           (format.containerBits == 8 || format.containerBits == 16 ||
                            format.containerBits == 24 || format.containerBits == 32);
    const bool floatOk = format.encoding == SampleEncoding::Float && format.containerBits == 32;
    if (!integerOk && !floatOk)
        return WaveError::UnsupportedCodec;
    // Fewer valid bits than the container holds are accepted, such as 24 in 32; more are not.
    if (format.validBits > format.containerBits)
        return WaveError::Malformed;
    // With at least one channel and 8 container bits, this equality also makes blockAlign nonzero,
    // which ParseWave relies on when it divides. 16-bit stereo must say 2 * 16 / 8 = 4.
    if (format.blockAlign != format.channels * format.containerBits / 8)
        return WaveError::Malformed;
    return WaveError::None;
}

// tags carries over between calls, so kWaveMaxTags limits the whole file rather than one list.
void ParseInfoList(const std::uint8_t *p, std::size_t size, std::vector<WaveTag> &tags) {
    std::size_t at = 0;
    while (at + 8 <= size && tags.size() < kWaveMaxTags) {
        const std::uint32_t length = Le32(p + at + 4);
        const std::size_t body = at + 8;
        if (length > size - body)
            return; // a sub-chunk running past its list ends the list
        std::string value(reinterpret_cast<const char *>(p + body),
                          std::min<std::size_t>(length, kWaveMaxTagBytes));
        value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
        if (!value.empty())
            tags.push_back({std::string(reinterpret_cast<const char *>(p + at), 4), value});
        // Steps by the stored length, not by the shortened value, plus a pad byte after odd
        // lengths: a 5-byte text with its body at 8 puts the next sub-chunk at 14.
        at = body + length + (length & 1);
    }
}

} // namespace

WaveParseResult ParseWave(ByteSource &source) {
    WaveParseResult result;
    const std::uint64_t fileSize = source.Size();
    std::uint8_t head[12];
    if (source.ReadAt(0, head, sizeof head) != sizeof head) {
        result.error = WaveError::NotWave;
        return result;
    }
    const bool rf64 = IsId(head, "RF64");
    if ((!IsId(head, "RIFF") && !rf64) || !IsId(head + 8, "WAVE")) {
        result.error = WaveError::NotWave;
        return result;
    }

    std::uint64_t rf64DataSize = 0;
    bool haveFormat = false;
    bool haveData = false; // past the samples only tags are read; damage there is ignored
    std::uint64_t at = 12;
    while (true) {
        std::uint8_t chunk[8];
        // A file that ends right after its last chunk also leaves through here, as the next header
        // read comes up short. The error tells how far the walk got: NoData once fmt was seen,
        // Truncated before that.
        if (at > fileSize || source.ReadAt(at, chunk, sizeof chunk) != sizeof chunk) {
            if (haveData)
                break;
            result.error = haveFormat ? WaveError::NoData : WaveError::Truncated;
            return result;
        }
        std::uint64_t size = Le32(chunk + 4);
        const std::uint64_t body = at + 8;

        // Steps over later fmt and data chunks as well, so they cannot change what the first data
        // chunk settled.
        if (haveData && !IsId(chunk, "LIST")) {
            at = body + size + (size & 1);
            continue;
        }
        if (IsId(chunk, "data")) {
            if (!haveFormat) {
                result.error = WaveError::NoFormat;
                return result;
            }
            // In RF64 an all-ones 32-bit size is a marker, and the real length comes from ds64;
            // with no ds64 before this point it is 0. A plain RIFF file has the same value taken
            // literally.
            if (rf64 && size == 0xFFFFFFFFu)
                size = rf64DataSize;
            // Clips to what the file holds and counts whole frames only: 1000 declared bytes with
            // 602 present, at 4 bytes a frame, give truncated and 150 frames.
            const std::uint64_t present = std::min(size, fileSize - body);
            result.info.truncated = present < size;
            result.info.dataOffset = body;
            result.info.frameCount = present / result.info.format.blockAlign;
            haveData = true;
            at = body + size + (size & 1);
            continue;
        }

        // Header chunks we read are small; anything larger is not a fmt, ds64 or INFO list a
        // writer would produce, and reading it whole would let a file make us allocate freely.
        constexpr std::uint64_t kMaxHeaderChunk = 1u << 16;
        const bool wanted = IsId(chunk, "fmt ") || IsId(chunk, "ds64") || IsId(chunk, "LIST");
        // Above the limit a fmt chunk is an error, while a LIST or ds64 is stepped over unread.
        if (wanted && size <= kMaxHeaderChunk) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
            if (source.ReadAt(body, bytes.data(), bytes.size()) != bytes.size()) {
                if (haveData)
                    break;
                result.error = WaveError::Truncated;
                return result;
            }
            if (IsId(chunk, "fmt ")) {
                if (const WaveError e = ParseFormat(bytes.data(), bytes.size(), result.info.format);
                    e != WaveError::None) {
                    result.error = e;
                    return result;
                }
                haveFormat = true;
            } else if (IsId(chunk, "ds64")) {
                // Just the data size at offset 8 is used, but 24 bytes are required so that the
                // riff size, data size and sample count are all there. A ds64 inside a plain RIFF
                // file is rejected.
                if (!rf64 || size < 24) {
                    result.error = WaveError::Malformed;
                    return result;
                }
                rf64DataSize = Le64(bytes.data() + 8);
            } else if (size >= 4 && IsId(bytes.data(), "INFO")) {
                ParseInfoList(bytes.data() + 4, bytes.size() - 4, result.info.tags);
            }
        } else if (IsId(chunk, "fmt ")) {
            result.error = WaveError::Malformed;
            return result;
        }
        at = body + size + (size & 1);
    }
    return result;
}

// Returns pointers to string literals, so the caller must not free them. The switch has no
// default, which lets compilers warn when a new WaveError has no text; the last return covers
// values outside the listed cases.
const char16_t *DescribeWaveError(WaveError error) {
    switch (error) {
    case WaveError::None:
        return u"";
    case WaveError::NotWave:
        return u"Файл не является файлом WAVE";
    case WaveError::Truncated:
        return u"Файл обрезан: заголовок неполон";
    case WaveError::Malformed:
        return u"Повреждённый заголовок WAVE";
    case WaveError::UnsupportedCodec:
        return u"Неподдерживаемый формат звука";
    case WaveError::NoFormat:
        return u"В файле нет описания формата";
    case WaveError::NoData:
        return u"В файле нет звуковых данных";
    }
    return u"";
}

} // namespace velmor
