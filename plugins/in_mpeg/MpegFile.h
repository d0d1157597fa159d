// An MPEG audio file opened for decoding with libmpg123: probing (a clear failure for files
// that are no MPEG audio), tags, exact length with the encoder delay and padding trimmed,
// sample-accurate seeking and reading 16-bit or 32-bit float PCM.
// One object per thread at a time; not copyable.
#pragma once

#include "base/win32/Handles.h"
#include "media/Id3.h"
#include "media/XingHeader.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct mpg123_handle_struct;

namespace velmor::inmpeg {

struct MpegProbe {
    std::uint64_t fileSize = 0;
    std::uint64_t audioStart = 0; // first frame
    std::uint64_t audioEnd = 0;   // before an ID3v1 tag
    MpegFrameHeader first;
    std::optional<XingInfo> xing;
    TagFields tags;
};

// Reads tags and the stream's first frame from an open file (the handle stays the caller's).
// nullopt when the file is no playable MPEG audio (no two consecutive frames near the start,
// an ID3 tag that claims more than the file holds, an unreadable file).
std::optional<MpegProbe> ProbeMpegFile(HANDLE file);

class MpegFile {
public:
    ~MpegFile();
    MpegFile(const MpegFile &) = delete;
    MpegFile &operator=(const MpegFile &) = delete;

    // Takes ownership of `file` (closed on failure too). float32 selects 32-bit float output.
    static std::unique_ptr<MpegFile> Open(HANDLE file, bool float32 = false);

    const MpegProbe &Probe() const { return probe_; }
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    int BitsPerSample() const { return float_ ? 32 : 16; }
    int BytesPerFrame() const { return channels_ * BitsPerSample() / 8; }
    std::uint64_t LengthSamples() const { return length_; }
    std::int32_t LengthMs() const;
    // Average over the whole stream for VBR, the frame's bit rate for CBR (kbps).
    int BitrateKbps() const { return bitrate_; }
    bool Vbr() const { return vbr_; }

    // Reads up to `bytes` of PCM (whole sample frames). 0 at the end; -1 on a decoder error.
    [[nodiscard]] long Read(void *buffer, std::size_t bytes);
    // Sample-accurate; returns the sample position reached, or -1.
    [[nodiscard]] long long SeekSample(std::uint64_t sample);
    std::uint64_t Position() const { return position_; }

private:
    MpegFile() = default;
    FileHandle file_;
    mpg123_handle_struct *mh_ = nullptr;
    MpegProbe probe_;
    int rate_ = 0;
    int channels_ = 0;
    bool float_ = false;
    bool vbr_ = false;
    int bitrate_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0;
};

// "formatinformation" text of an opened file.
std::u16string FormatInformation(const MpegFile &f);

} // namespace velmor::inmpeg
