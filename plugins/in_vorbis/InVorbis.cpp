// in_vorbis.dll: plays Ogg Vorbis files with libvorbisfile: 16-bit output as the reference
// decoder rounds it, exact lengths and sample-accurate seeking, Vorbis comment tags.
#include "decoder_shell/DecoderPlugin.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velmor::invorbis {
namespace {

using decoder::File;
using decoder::SampleKind;
using decoder::StreamInfo;

constexpr int kBits = 16;

class VorbisDecoder final : public decoder::Decoder {
public:
    explicit VorbisDecoder(std::unique_ptr<File> file) : file_(std::move(file)) {}
    ~VorbisDecoder() override {
        if (opened_)
            ov_clear(&vf_);
    }

    [[nodiscard]] bool Open() {
        const ov_callbacks callbacks = {ReadCb, SeekCb, nullptr, TellCb};
        if (ov_open_callbacks(this, &vf_, nullptr, 0, callbacks) != 0)
            return false;
        opened_ = true;
        const vorbis_info *vi = ov_info(&vf_, 0);
        if (!vi || vi->channels < 1 || vi->channels > 8 || vi->rate < 1 || !ov_seekable(&vf_))
            return false;
        info_.sampleRate = static_cast<std::uint32_t>(vi->rate);
        info_.channels = vi->channels;
        info_.bits = kBits;
        // A chained file plays its links of the first link's format, up to the first link of
        // another: the track is as long as those links.
        const long links = ov_streams(&vf_);
        playingLinks_ = 1;
        while (playingLinks_ < links && SameFormat(ov_info(&vf_, playingLinks_)))
            ++playingLinks_;
        ogg_int64_t total = 0;
        for (int link = 0; link < playingLinks_; ++link) {
            const ogg_int64_t frames = ov_pcm_total(&vf_, link);
            if (frames < 0)
                return false;
            total += frames;
        }
        info_.frames = static_cast<std::uint64_t>(total);
        // The average over the playing links' audio data, as ov_bitrate takes it, but checked:
        // a damaged file's offsets can run backwards, and the library then converts an
        // infinity to an integer.
        double bits = 0;
        for (int link = 0; link < playingLinks_; ++link)
            bits += 8.0 * static_cast<double>(vf_.offsets[link + 1] - vf_.dataoffsets[link]);
        if (bits <= 0) // short or odd files: the whole file
            bits = 8.0 * static_cast<double>(file_->Size());
        const double kbps =
            info_.frames ? bits * info_.sampleRate / static_cast<double>(info_.frames) / 1000 : 0;
        info_.bitrateKbps = kbps > 0 && kbps < 1e6 ? static_cast<int>(std::lround(kbps)) : 0;
        // After the open the decoder may stand in any link of a chain (the library's scan of
        // the links leaves it there): decoding starts at the first frame of the first.
        if (links > 1 && ov_pcm_seek(&vf_, 0) != 0)
            return false;
        ReadComments();
        // A stream whose first packets do not decode is refused here, not at play time. What
        // they gave is delivered first, rather than decoded again after a seek back.
        probe_.resize(4096);
        int link = 0;
        const long probed =
            ov_read(&vf_, probe_.data(), static_cast<int>(probe_.size()), 0, 2, 1, &link);
        if (probed <= 0 || link != 0)
            return false;
        probe_.resize(static_cast<std::size_t>(probed));
        char text[96];
        std::snprintf(text, sizeof text, "Ogg Vorbis %u Hz, %d ch, %d kbps (average)",
                      static_cast<unsigned>(info_.sampleRate), info_.channels, info_.bitrateKbps);
        info_.format.assign(text, text + std::strlen(text));
        return true;
    }

    const StreamInfo &Info() const override { return info_; }
    const VorbisComments &Comments() const override { return comments_; }

    int Read(void *out, int maxFrames, SampleKind kind) override {
        // Never past the length the track is labelled with: a damaged chain (a link repeated
        // under its own serial number) would otherwise go on beyond it.
        if (position_ >= info_.frames)
            return 0;
        maxFrames = static_cast<int>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(maxFrames), info_.frames - position_));
        const int got = ReadFrames(out, maxFrames, kind);
        if (got > 0)
            position_ += static_cast<std::uint64_t>(got);
        return got;
    }

    bool Seek(std::uint64_t frame) override {
        DropProbe();
        if (frame > info_.frames)
            frame = info_.frames;
        if (ov_pcm_seek(&vf_, static_cast<ogg_int64_t>(frame)) != 0)
            return false;
        position_ = frame;
        return true;
    }

private:
    int ReadFrames(void *out, int maxFrames, SampleKind kind) {
        if (probeAt_ < probe_.size()) {
            if (kind == SampleKind::Integer) {
                const std::size_t frameBytes = std::size_t(info_.channels) * 2;
                const std::size_t bytes = std::min<std::size_t>(std::size_t(maxFrames) * frameBytes,
                                                                probe_.size() - probeAt_);
                std::memcpy(out, probe_.data() + probeAt_, bytes);
                probeAt_ += bytes;
                return static_cast<int>(bytes / frameBytes);
            }
            // Floats are decoded afresh from the start.
            DropProbe();
            if (ov_pcm_seek(&vf_, 0) != 0)
                return -1;
            position_ = 0;
        }
        for (int holes = 0; holes < 64; ++holes) {
            int link = 0;
            long frames = 0;
            if (kind == SampleKind::Integer) {
                // Whole frames of whichever link comes, within the bytes given: a link of
                // another format is refused below, before anything of it counts.
                const long bytes = ov_read(&vf_, static_cast<char *>(out),
                                           maxFrames * info_.channels * 2, 0, 2, 1, &link);
                if (bytes > 0 && link >= playingLinks_)
                    return 0;
                frames = bytes > 0 ? bytes / (info_.channels * 2) : bytes;
            } else {
                float **pcm = nullptr;
                frames = ov_read_float(&vf_, &pcm, maxFrames, &link);
                // The link's own channel count sizes pcm: look before copying.
                if (frames > 0 && link >= playingLinks_)
                    return 0;
                if (frames > 0) {
                    auto *f = static_cast<float *>(out);
                    for (long i = 0; i < frames; ++i)
                        for (int c = 0; c < info_.channels; ++c)
                            *f++ = pcm[c][i];
                }
            }
            if (frames == OV_HOLE)
                continue; // a gap in the data: the next packet follows
            if (frames <= 0)
                return frames == 0 ? 0 : -1;
            return static_cast<int>(frames);
        }
        return -1;
    }

    // A link that can continue this output: the first link's channels and rate.
    bool SameFormat(const vorbis_info *vi) const {
        return vi && vi->channels == info_.channels &&
               static_cast<std::uint32_t>(vi->rate) == info_.sampleRate;
    }

    void DropProbe() {
        probe_.clear();
        probeAt_ = 0;
    }

    // The comment header as the codec stores it, read through the shared parser.
    void ReadComments() {
        vorbis_comment *vc = ov_comment(&vf_, 0);
        ogg_packet packet{};
        if (!vc || vorbis_commentheader_out(vc, &packet) != 0)
            return;
        constexpr long kHeader = 7; // packet type and "vorbis"
        if (packet.bytes > kHeader)
            if (auto c = ParseVorbisComment(
                    {packet.packet + kHeader, static_cast<std::size_t>(packet.bytes - kHeader)}))
                comments_ = std::move(*c);
        ogg_packet_clear(&packet);
    }

    static std::size_t ReadCb(void *buffer, std::size_t size, std::size_t count, void *data) {
        if (size == 0)
            return 0;
        return static_cast<VorbisDecoder *>(data)->file_->Read(buffer, size * count) / size;
    }
    static int SeekCb(void *data, ogg_int64_t offset, int whence) {
        File &f = *static_cast<VorbisDecoder *>(data)->file_;
        std::int64_t base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<std::int64_t>(f.Tell());
        else if (whence == SEEK_END)
            base = static_cast<std::int64_t>(f.Size());
        const std::int64_t to = base + offset;
        return to >= 0 && f.Seek(static_cast<std::uint64_t>(to)) ? 0 : -1;
    }
    static long TellCb(void *data) {
        return static_cast<long>(static_cast<VorbisDecoder *>(data)->file_->Tell());
    }

    std::unique_ptr<File> file_;
    OggVorbis_File vf_{};
    bool opened_ = false;
    int playingLinks_ = 1;       // the links from the first one that this track plays
    std::uint64_t position_ = 0; // the next frame Read delivers
    StreamInfo info_;
    VorbisComments comments_;
    std::vector<char> probe_; // 16-bit output of the first packets, not yet delivered
    std::size_t probeAt_ = 0;
};

std::unique_ptr<decoder::Decoder> OpenVorbis(std::unique_ptr<File> file) {
    auto d = std::make_unique<VorbisDecoder>(std::move(file));
    if (!d->Open())
        return nullptr;
    return d;
}

const decoder::Codec kVorbis = {
    u"Ogg Vorbis",
    u"Модуль Ogg Vorbis Velmor 1.0",
    "OGG;OGA",
    u"Файлы Ogg Vorbis (*.OGG)",
    u"Модуль чтения Ogg Vorbis для Velmor\n"
    u"До 8 каналов, точная длина и перемотка; теги Vorbis comment (только чтение).\n\n"
    u"Использует libvorbis и libvorbisfile 1.3.7 (© 2002–2020 Xiph.org Foundation)\n"
    u"и libogg 1.3.5 (© 2002 Xiph.org Foundation).\n"
    u"Распространяются по лицензии BSD (3 пункта), без гарантий. Полные тексты лицензий — "
    u"в папке Licenses программы: libvorbis.txt и libogg.txt.",
    OpenVorbis,
    nullptr,
};

} // namespace
} // namespace velmor::invorbis

using velmor::InputModule;
VELMOR_DECODER_PLUGIN_EXPORTS(velmor::invorbis::kVorbis)
