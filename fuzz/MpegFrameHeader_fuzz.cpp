// Fuzz target for the MPEG audio frame header and stream search: every 4 bytes that pass are a
// header of the tables' values with a frame that a stream can hold, a found stream starts on
// such a header and its next frame is of the same stream, and Xing counts stay in range.
#include "FuzzMain.h"

#include "media/XingHeader.h"

#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckHeader(const velmor::MpegFrameHeader &h) {
    Require(h.version == 10 || h.version == 20 || h.version == 25);
    Require(h.layer >= 1 && h.layer <= 3);
    Require(h.bitrateKbps >= 8 && h.bitrateKbps <= 448);
    Require(h.sampleRate >= 8000 && h.sampleRate <= 48000);
    Require(h.channels == (h.channelMode == 3 ? 1 : 2));
    // The largest frame: layer II/III at 320 kbps and 8 kHz (MPEG 2.5) or layer I at 448 kbps.
    Require(h.frameBytes >= 4 && h.frameBytes <= 2881 + 4);
    Require(h.samplesPerFrame == 384 || h.samplesPerFrame == 576 || h.samplesPerFrame == 1152);
    Require(velmor::SameMpegStream(h, h));
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    for (std::size_t at = 0; at + 4 <= size; ++at)
        if (const auto h = velmor::ParseMpegFrameHeader(in.subspan(at, 4)))
            CheckHeader(*h);
    for (const bool whole : {false, true}) {
        const auto start = velmor::FindMpegStream(in, size, whole);
        if (!start)
            continue;
        Require(start->offset + 4 <= size);
        CheckHeader(start->header);
        const auto again = velmor::ParseMpegFrameHeader(in.subspan(start->offset, 4));
        Require(again && velmor::SameMpegStream(*again, start->header) &&
                again->frameBytes == start->header.frameBytes);
        const std::size_t next = start->offset + static_cast<std::size_t>(start->header.frameBytes);
        if (next + 4 <= size && !whole) {
            const auto second = velmor::ParseMpegFrameHeader(in.subspan(next, 4));
            Require(second && velmor::SameMpegStream(*second, start->header));
        }
        if (const auto xing = velmor::ParseXingFrame(in.subspan(start->offset), start->header)) {
            Require(xing->encoderDelay >= 0 && xing->encoderDelay < 4096);
            Require(xing->encoderPadding >= 0 && xing->encoderPadding < 4096);
            if (const auto samples = velmor::XingSampleCount(*xing, start->header))
                Require(*samples <= std::uint64_t{0xFFFFFFFF} * 1152);
        }
    }
}
