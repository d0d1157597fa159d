// MPEG audio frame header and Xing/Info/LAME header decoding.
#include "media/XingHeader.h"

#include <algorithm>
#include <cstring>

namespace velmor {
namespace {

// kbps by [row][index-1]; rows: V1 L1, V1 L2, V1 L3, V2 L1, V2 L2/L3.
constexpr int kBitrates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Rows are MPEG 1, 2 and 2.5. The columns follow the header's two rate bits, of which the value 3
// has no column and is refused before the lookup.
constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

std::uint32_t Be32(const std::uint8_t *p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

} // namespace

// Header fields are decoded in dependency order: version and layer pick the table rows, and the
// bitrate and rate found there give the frame size that FindMpegStream uses to reach the next
// frame.
std::optional<MpegFrameHeader> ParseMpegFrameHeader(std::span<const std::uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    // Refuses the reserved version, layer, rate and emphasis values. It also keeps the table
    // lookups below in bounds: a bitrate index of 1 to 14 becomes column 0 to 13.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3 || (b[3] & 3) == 2)
        return std::nullopt;
    MpegFrameHeader h;
    h.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    h.layer = 4 - layerBits;
    const bool v1 = h.version == 10;
    const int row = v1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    h.bitrateKbps = kBitrates[row][bitrateIndex - 1];
    h.sampleRate = kRates[v1 ? 0 : h.version == 20 ? 1 : 2][rateIndex];
    h.crc = (b[1] & 1) == 0;
    h.channelMode = b[3] >> 6;
    h.channels = h.channelMode == 3 ? 1 : 2;
    const int padding = (b[2] >> 1) & 1;
    const long bits = long{h.bitrateKbps} * 1000;
    if (h.layer == 1) {
        h.frameBytes = static_cast<int>((12 * bits / h.sampleRate + padding) * 4);
        h.samplesPerFrame = 384;
    } else if (h.layer == 2 || v1) {
        // 144 is 1152 samples divided by 8 bits. 128 kbps at 44100 Hz gives 417 bytes, or 418 with
        // padding.
        h.frameBytes = static_cast<int>(144 * bits / h.sampleRate + padding);
        h.samplesPerFrame = 1152;
    } else {
        // Half the samples of the branch above, hence 72: 64 kbps at 22050 Hz gives 208 bytes.
        h.frameBytes = static_cast<int>(72 * bits / h.sampleRate + padding);
        h.samplesPerFrame = 576;
    }
    return h;
}

// Bitrate, padding and channel mode may change between frames of one stream, so they are not
// compared; a switch from stereo to joint stereo still matches.
bool SameMpegStream(const MpegFrameHeader &a, const MpegFrameHeader &b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate &&
           a.channels == b.channels;
}

std::optional<MpegStreamStart> FindMpegStream(std::span<const std::uint8_t> data,
                                              std::size_t searchLimit, bool dataIsWholeStream) {
    if (data.size() < 4)
        return std::nullopt;
    // Last offset with four bytes left for a header. The size check above keeps the subtraction
    // from wrapping.
    const std::size_t last = std::min(searchLimit, data.size() - 4);
    for (std::size_t at = 0; at <= last; ++at) {
        if (data[at] != 0xFF)
            continue;
        const auto h = ParseMpegFrameHeader(data.subspan(at));
        if (!h)
            continue;
        const std::size_t next = at + static_cast<std::size_t>(h->frameBytes);
        // The following header must lie wholly in the buffer to confirm this one. A refused
        // candidate moves the search on by one byte, not by its claimed length, since a real frame
        // may start inside it.
        if (next + 4 <= data.size()) {
            const auto n = ParseMpegFrameHeader(data.subspan(next));
            if (n && SameMpegStream(*h, *n))
                return MpegStreamStart{at, *h};
        } else if (dataIsWholeStream && next == data.size()) {
            return MpegStreamStart{at, *h};
        }
    }
    return std::nullopt;
}

std::optional<XingInfo> ParseXingFrame(std::span<const std::uint8_t> frame,
                                       const MpegFrameHeader &h) {
    const bool v1 = h.version == 10;
    if (h.layer != 3)
        return std::nullopt;
    // The tag follows the header, the optional CRC and the side information. For MPEG 1 stereo
    // without CRC it starts at 4 + 32 = 36.
    const std::size_t sideInfo = v1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    std::size_t at = 4 + (h.crc ? 2 : 0) + sideInfo;
    const std::size_t end = std::min(frame.size(), static_cast<std::size_t>(h.frameBytes));
    // Captures the cursor by reference, so each call tests from the current position. The end is
    // the smaller of buffer and frame length, which keeps reads out of the next frame.
    auto have = [&](std::size_t n) { return at + n <= end; };
    if (!have(8))
        return std::nullopt;
    const std::uint8_t *p = frame.data();
    XingInfo x;
    if (std::memcmp(p + at, "Xing", 4) == 0)
        x.vbr = true;
    else if (std::memcmp(p + at, "Info", 4) != 0)
        return std::nullopt;
    const std::uint32_t flags = Be32(p + at + 4);
    at += 8;
    // Optional fields are packed in this order and an absent one takes no space, so the cursor
    // moves only for set flags. A field cut short ends parsing but keeps the values already read.
    if (flags & 1) {
        if (!have(4))
            return x;
        x.frames = Be32(p + at);
        at += 4;
    }
    if (flags & 2) {
        if (!have(4))
            return x;
        x.bytes = Be32(p + at);
        at += 4;
    }
    if (flags & 4) {
        if (!have(100))
            return x;
        std::array<std::uint8_t, 100> toc{};
        std::memcpy(toc.data(), p + at, 100);
        x.toc = toc;
        at += 100;
    }
    if (flags & 8) {
        if (!have(4))
            return x;
        x.quality = static_cast<int>(Be32(p + at));
        at += 4;
    }
    // The LAME extension: 9 bytes of encoder name, then at offset 21 the 12+12 bit delay and
    // padding.
    if (!have(24))
        return x;
    const std::string name(reinterpret_cast<const char *>(p + at), 9);
    constexpr const char *kEncoders[] = {"LAME", "L3.9", "Lavc", "Lavf"};
    const bool known = std::any_of(std::begin(kEncoders), std::end(kEncoders),
                                   [&](const char *e) { return name.compare(0, 4, e) == 0; });
    if (!known)
        return x;
    x.hasLame = true;
    // The explicit length 2 puts the NUL into the set of trimmed characters; a plain literal would
    // stop before it.
    x.encoder = name.substr(0, name.find_last_not_of(std::string(" \0", 2)) + 1);
    const std::uint8_t *dp = p + at + 21;
    // Two 12-bit values share three bytes: 24 04 50 (hex) gives a delay of 0x240 = 576 and a
    // padding of 0x450 = 1104.
    x.encoderDelay = (dp[0] << 4) | (dp[1] >> 4);
    x.encoderPadding = ((dp[1] & 0x0F) << 8) | dp[2];
    return x;
}

std::optional<std::uint64_t> XingSampleCount(const XingInfo &info, const MpegFrameHeader &h) {
    if (!info.frames)
        return std::nullopt;
    // Widened before multiplying, as a 32-bit frame count times 1152 can exceed 32 bits.
    const std::uint64_t total = std::uint64_t{*info.frames} * h.samplesPerFrame;
    const std::uint64_t trim = static_cast<std::uint64_t>(info.encoderDelay) +
                               static_cast<std::uint64_t>(info.encoderPadding);
    // A trim larger than the total gives 0 instead of wrapping. 100 frames of 1152 samples less
    // 576 and 1104 leave 113520.
    return total > trim ? total - trim : 0;
}

} // namespace velmor
