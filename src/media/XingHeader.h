// MPEG audio frame headers (MPEG 1/2/2.5, layers I-III) and the Xing/Info/LAME header in the
// first frame: frame counts for the exact length, the TOC, and the encoder delay and padding
// that gapless playback trims. Pure functions over byte buffers; safe on any input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmor {

struct MpegFrameHeader {
    int version = 0;     // 10 = MPEG 1, 20 = MPEG 2, 25 = MPEG 2.5
    int layer = 0;       // 1..3
    int bitrateKbps = 0; // never 0 ("free format" is rejected)
    int sampleRate = 0;  // Hz
    int channels = 0;    // 1 or 2
    int channelMode = 0; // 0 stereo, 1 joint, 2 dual, 3 mono
    bool crc = false;
    int frameBytes = 0; // whole frame including the header
    int samplesPerFrame = 0;
};

// Decodes the 4 header bytes; nullopt for anything that is not a playable frame header.
std::optional<MpegFrameHeader> ParseMpegFrameHeader(std::span<const std::uint8_t> bytes);

// True when both headers belong to the same stream (version, layer, rate, channel count).
bool SameMpegStream(const MpegFrameHeader &a, const MpegFrameHeader &b);

struct MpegStreamStart {
    std::size_t offset = 0; // of the first frame within the buffer
    MpegFrameHeader header;
};

// The first frame within `data` (searching at most `searchLimit` bytes) that is followed by
// another frame of the same stream, or that ends exactly at the end of `data` when
// `dataIsWholeStream`. Garbage that merely contains a sync word is not taken.
std::optional<MpegStreamStart> FindMpegStream(std::span<const std::uint8_t> data,
                                              std::size_t searchLimit,
                                              bool dataIsWholeStream = false);

struct XingInfo {
    bool vbr = false;                    // "Xing" (VBR) rather than "Info" (CBR)
    std::optional<std::uint32_t> frames; // audio frames, the info frame not counted
    std::optional<std::uint32_t> bytes;  // stream bytes, the info frame counted
    std::optional<std::array<std::uint8_t, 100>> toc;
    std::optional<int> quality;
    bool hasLame = false;   // the LAME extension with delay and padding is present
    std::string encoder;    // e.g. "LAME3.100" (9 bytes, trailing blanks dropped)
    int encoderDelay = 0;   // samples to drop at the start
    int encoderPadding = 0; // samples to drop at the end
};

// Parses the Xing/Info header of the first frame (`frame` starts at its header and holds the
// whole frame). nullopt when the frame carries none.
std::optional<XingInfo> ParseXingFrame(std::span<const std::uint8_t> frame,
                                       const MpegFrameHeader &header);

// The playable sample count of a stream with such a header: frames x samples per frame minus
// delay and padding (the decoder's own 529-sample delay is not counted here); nullopt without
// a frame count.
std::optional<std::uint64_t> XingSampleCount(const XingInfo &info, const MpegFrameHeader &h);

} // namespace velmor
