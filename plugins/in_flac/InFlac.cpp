// in_flac.dll: plays native FLAC files with libFLAC, bit-exact, with sample-accurate seeking
// and Vorbis comment tags (read and written).
#include "FlacLayout.h"
#include "decoder_shell/DecoderPlugin.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velmor::inflac {
namespace {

using decoder::File;
using decoder::SampleKind;
using decoder::StreamInfo;

// Output width for a stream's bits per sample: the WAVE container that holds it.
int OutputBits(int sourceBits) {
    // For example, 12 bits go out as 16 and 20 as 24. Sources above 24 bits also go out as 24,
    // losing their lowest bits in Pack.
    if (sourceBits <= 8)
        return 8;
    if (sourceBits <= 16)
        return 16;
    return 24;
}

// Interleaves frames [from, from + count) of planar samples of `sourceBits` bits into `out`
// as `Bytes`-wide integers (8-bit unsigned, the others little-endian signed), shifted left by
// `shift` (right by -shift when Down). Channels is the channel count, 0 when given at run time.
template <int Bytes, bool Down, int Channels>
void PackInteger(const FLAC__int32 *const planes[], int channels, std::size_t from,
                 std::size_t count, int shift, std::uint8_t *out) {
    // With Channels fixed at compile time the inner loop has a constant bound; the run-time count
    // is used only when it is 0.
    const int n = Channels ? Channels : channels;
    for (std::size_t i = from; i < from + count; ++i)
        for (int c = 0; c < n; ++c) {
            const std::int32_t s = planes[c][i];
            // The left shift goes through unsigned because shifting a negative signed value was
            // undefined before C++20. A 12-bit -1 shifted by 4 becomes -16, as it should.
            const std::int32_t v =
                Down ? s >> shift
                     : static_cast<std::int32_t>(static_cast<std::uint32_t>(s) << shift);
            // 8-bit WAVE samples are unsigned, so -128, 0 and 127 become 0, 128 and 255.
            if constexpr (Bytes == 1) {
                *out++ = static_cast<std::uint8_t>(v + 128);
            } else if constexpr (Bytes == 2) {
                const auto w = static_cast<std::int16_t>(v);
                std::memcpy(out, &w, 2); // the target is little-endian
                out += 2;
            } else {
                out[0] = static_cast<std::uint8_t>(v);
                out[1] = static_cast<std::uint8_t>(v >> 8);
                out[2] = static_cast<std::uint8_t>(v >> 16);
                out += 3;
            }
        }
}

// Turns the run-time channel count into a template argument for mono and stereo; other counts take
// the general loop.
template <int Bytes, bool Down>
void PackInteger(const FLAC__int32 *const planes[], int channels, std::size_t from,
                 std::size_t count, int shift, std::uint8_t *out) {
    switch (channels) {
    case 1:
        return PackInteger<Bytes, Down, 1>(planes, channels, from, count, shift, out);
    case 2:
        return PackInteger<Bytes, Down, 2>(planes, channels, from, count, shift, out);
    }
    PackInteger<Bytes, Down, 0>(planes, channels, from, count, shift, out);
}

// Frames [from, from + count) of libFLAC's planar samples, interleaved straight into the
// delivered format in one pass.
void Pack(const FLAC__int32 *const planes[], int channels, std::size_t from, std::size_t count,
          int sourceBits, int outBits, SampleKind kind, void *out) {
    if (kind == SampleKind::Float) {
        // Full scale is 2^(sourceBits - 1): at 16 bits, -32768 becomes -1.0 and 32767 just under
        // 1.0. The unsigned 1u keeps the shift by 31 valid for 32-bit sources.
        const float scale = 1.0f / static_cast<float>(1u << (sourceBits - 1));
        auto *f = static_cast<float *>(out);
        for (std::size_t i = from; i < from + count; ++i)
            for (int c = 0; c < channels; ++c)
                *f++ = static_cast<float>(planes[c][i]) * scale;
        return;
    }
    auto *b = static_cast<std::uint8_t *>(out);
    // A 12-bit source in 16 bits gives 4, a left shift that fills the container from the top. A
    // 32-bit source in 24 gives -8, so down is set and by is 8.
    const int shift = outBits - sourceBits;
    const bool down = shift < 0;
    const int by = down ? -shift : shift;
    switch (outBits) {
    case 8:
        return down ? PackInteger<1, true>(planes, channels, from, count, by, b)
                    : PackInteger<1, false>(planes, channels, from, count, by, b);
    case 16:
        return down ? PackInteger<2, true>(planes, channels, from, count, by, b)
                    : PackInteger<2, false>(planes, channels, from, count, by, b);
    default:
        return down ? PackInteger<3, true>(planes, channels, from, count, by, b)
                    : PackInteger<3, false>(planes, channels, from, count, by, b);
    }
}

// Pulls audio on demand: Read calls Fill, which runs libFLAC until WriteCb has put one frame
// either into the caller's buffer or into pending_. Nothing is pending when pendingAt_ equals
// pendingFrames_. libFLAC holds a pointer to the object for its callbacks, so it must stay at one
// address while the decoder exists.
class FlacDecoder final : public decoder::Decoder {
public:
    explicit FlacDecoder(std::unique_ptr<File> file) : file_(std::move(file)) {}
    // The decoder goes first, while file_ and the other members its callbacks may use still exist.
    ~FlacDecoder() override {
        if (decoder_)
            FLAC__stream_decoder_delete(decoder_);
    }

    // Reads the metadata and decodes the first frame: a file that yields no audio is refused.
    [[nodiscard]] bool Open() {
        const auto layout = ReadFlacLayout(*file_);
        if (!layout)
            return false;
        comments_ = ReadFlacComments(*file_, *layout);
        // ReadFlacLayout and ReadFlacComments moved the file position, and libFLAC has to see the
        // stream from its start.
        if (!file_->Seek(0))
            return false;
        decoder_ = FLAC__stream_decoder_new();
        if (!decoder_)
            return false;
        FLAC__stream_decoder_set_md5_checking(decoder_, false);
        if (FLAC__stream_decoder_init_stream(decoder_, ReadCb, SeekCb, TellCb, LengthCb, EofCb,
                                             WriteCb, MetadataCb, ErrorCb,
                                             this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;
        // haveInfo_ is set by MetadataCb during this call. It stays false when the STREAMINFO is
        // absent or outside the accepted ranges, and the file is then refused.
        if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || !haveInfo_)
            return false;
        // target_ is empty here, so this first frame waits in pending_ and the first Read delivers
        // it.
        if (!Fill() || pendingFrames_ == 0)
            return false;
        const std::uint64_t audioBytes = file_->Size() - layout->audioOffset;
        // An average over the audio bytes: 30,000,000 bytes for 10,584,000 frames at 44,100 Hz
        // (240 seconds) give 1000 kbps. A stream that does not state its length skips this, which
        // also avoids dividing by zero.
        if (info_.frames)
            info_.bitrateKbps =
                static_cast<int>(audioBytes * 8 * info_.sampleRate / (info_.frames * 1000));
        char text[96];
        std::snprintf(text, sizeof text, "FLAC %d bit, %u Hz, %d ch, %d kbps", sourceBits_,
                      static_cast<unsigned>(info_.sampleRate), info_.channels, info_.bitrateKbps);
        info_.format.assign(text, text + std::strlen(text));
        return true;
    }

    const StreamInfo &Info() const override { return info_; }
    const VorbisComments &Comments() const override { return comments_; }

    // Returns the number of frames written, 0 at the end of the stream and -1 on an error. It may
    // return fewer than maxFrames, because one call never goes beyond one decoded frame.
    int Read(void *out, int maxFrames, SampleKind kind) override {
        if (pendingAt_ == pendingFrames_) {
            // The next frame goes straight into out when it fits there, else it waits.
            target_ = Target{out, static_cast<unsigned>(std::max(maxFrames, 0)), kind, 0};
            const bool ok = Fill();
            const unsigned direct = target_.delivered;
            // Cleared before any return: out belongs to the caller, and a later Seek also reaches
            // WriteCb, which must not write through the old pointer.
            target_ = Target{};
            if (!ok)
                return -1;
            if (direct)
                return static_cast<int>(direct);
            // Fill succeeded without yielding a frame, so the stream has ended.
            if (pendingAt_ == pendingFrames_)
                return 0;
        }
        // With 4096 frames pending and room for 1024, four calls use the frame up and the fifth
        // decodes the next.
        const std::size_t frames =
            std::min<std::size_t>(std::max(maxFrames, 0), pendingFrames_ - pendingAt_);
        const FLAC__int32 *planes[FLAC__MAX_CHANNELS];
        // The planes lie pendingFrames_ apart however much has been delivered; pendingAt_ is
        // applied inside Pack.
        for (int c = 0; c < info_.channels; ++c)
            planes[c] = pending_.data() + std::size_t(c) * pendingFrames_;
        Pack(planes, info_.channels, pendingAt_, frames, sourceBits_, info_.bits, kind, out);
        pendingAt_ += frames;
        return static_cast<int>(frames);
    }

    bool Seek(std::uint64_t frame) override {
        DropPending();
        // A target at or past the known end never reaches libFLAC. atEnd_ alone makes the next
        // Read return 0, and a later Seek can still go back.
        if (info_.frames && frame >= info_.frames) {
            atEnd_ = true;
            return true;
        }
        // Both flags are cleared before the seek because WriteCb can run during it and set failed_
        // again.
        atEnd_ = false;
        failed_ = false;
        // libFLAC hands the frame it lands in, from the sought sample on, to WriteCb.
        if (FLAC__stream_decoder_seek_absolute(decoder_, frame))
            return true;
        // A failed seek leaves the decoder needing a flush before it decodes again.
        FLAC__stream_decoder_flush(decoder_);
        // A frame kept during the failed seek is not at a position the caller can rely on.
        DropPending();
        return false;
    }

private:
    // Where Read wants its samples while libFLAC decodes one frame.
    struct Target {
        void *out = nullptr;
        unsigned room = 0; // frames
        SampleKind kind = SampleKind::Integer;
        unsigned delivered = 0; // frames written to out
    };

    // Only the counters are reset; pending_ keeps its storage for the next frame.
    void DropPending() {
        pendingFrames_ = 0;
        pendingAt_ = 0;
    }

    // Decodes frames until one is delivered or pending or the stream ends; false on an error.
    bool Fill() {
        DropPending();
        // One step of libFLAC may yield no frame, so the loop goes on until WriteCb has changed
        // one of the two counters.
        while (pendingFrames_ == 0 && target_.delivered == 0 && !atEnd_) {
            if (!FLAC__stream_decoder_process_single(decoder_) || failed_)
                return false;
            // The comparison below relies on the order of libFLAC's states: those after
            // END_OF_STREAM are errors, those before it are normal work.
            const auto state = FLAC__stream_decoder_get_state(decoder_);
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
                atEnd_ = true;
            else if (state > FLAC__STREAM_DECODER_END_OF_STREAM)
                return false;
        }
        return true;
    }

    static FlacDecoder &Self(void *data) { return *static_cast<FlacDecoder *>(data); }

    static FLAC__StreamDecoderReadStatus ReadCb(const FLAC__StreamDecoder *, FLAC__byte buffer[],
                                                size_t *bytes, void *data) {
        // With no room in the buffer a read would return 0 and pass for the end of the stream.
        if (*bytes == 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        *bytes = Self(data).file_->Read(buffer, *bytes);
        // A short read is fine, as *bytes tells libFLAC how much arrived; only zero ends the
        // stream.
        return *bytes ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                      : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    static FLAC__StreamDecoderSeekStatus SeekCb(const FLAC__StreamDecoder *, FLAC__uint64 offset,
                                                void *data) {
        return Self(data).file_->Seek(offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                              : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    static FLAC__StreamDecoderTellStatus TellCb(const FLAC__StreamDecoder *, FLAC__uint64 *offset,
                                                void *data) {
        *offset = Self(data).file_->Tell();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    static FLAC__StreamDecoderLengthStatus LengthCb(const FLAC__StreamDecoder *,
                                                    FLAC__uint64 *length, void *data) {
        *length = Self(data).file_->Size();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }
    static FLAC__bool EofCb(const FLAC__StreamDecoder *, void *data) {
        File &f = *Self(data).file_;
        return f.Tell() >= f.Size();
    }
    // Called by libFLAC from inside Fill or Seek, once per decoded frame. The planes in buffer
    // belong to libFLAC and are valid only during the call, so the samples are packed or copied
    // here.
    static FLAC__StreamDecoderWriteStatus WriteCb(const FLAC__StreamDecoder *,
                                                  const FLAC__Frame *frame,
                                                  const FLAC__int32 *const buffer[], void *data) {
        FlacDecoder &self = Self(data);
        const unsigned channels = frame->header.channels;
        // A frame that contradicts the stream's header cannot be delivered as this stream.
        if (!self.haveInfo_ || channels != static_cast<unsigned>(self.info_.channels) ||
            frame->header.bits_per_sample != static_cast<unsigned>(self.sourceBits_)) {
            self.failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        const unsigned n = frame->header.blocksize;
        Target &t = self.target_;
        // Pack writes from the start of out, so a second frame in the same Read would overwrite
        // the first; delivered == 0 rules that out. A frame of 4608 with room for 4096 is kept
        // whole in pending_ instead of being split here.
        if (t.out && t.delivered == 0 && n <= t.room) {
            Pack(buffer, static_cast<int>(channels), 0, n, self.sourceBits_, self.info_.bits,
                 t.kind, t.out);
            t.delivered = n;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        // Kept planar, so the reads that take it in parts can ask for any format.
        self.pending_.resize(std::size_t{n} * channels);
        // Channel c starts at c * n: in a stereo frame of 4096 the second channel begins at index
        // 4096. Read rebuilds its plane pointers from the same layout.
        for (unsigned c = 0; c < channels; ++c)
            std::copy_n(buffer[c], n, self.pending_.data() + std::size_t{c} * n);
        self.pendingFrames_ = n;
        self.pendingAt_ = 0;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    static void MetadataCb(const FLAC__StreamDecoder *, const FLAC__StreamMetadata *m, void *data) {
        if (m->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        FlacDecoder &self = Self(data);
        const auto &s = m->data.stream_info;
        // The limits keep the later arithmetic valid: a zero rate or channel count would leave
        // nothing to play, and Pack's shifts need 4 to 32 bits.
        if (s.sample_rate == 0 || s.channels == 0 || s.channels > 8 || s.bits_per_sample < 4 ||
            s.bits_per_sample > 32)
            return;
        self.haveInfo_ = true;
        self.sourceBits_ = static_cast<int>(s.bits_per_sample);
        self.info_.sampleRate = s.sample_rate;
        self.info_.channels = static_cast<int>(s.channels);
        self.info_.bits = OutputBits(self.sourceBits_);
        // STREAMINFO gives 0 when the length is unknown; Open then leaves the bitrate alone and
        // Seek skips its end test.
        self.info_.frames = s.total_samples;
    }
    static void ErrorCb(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *) {
        // Lost sync and bad frames are skipped by libFLAC; the stream goes on where it can.
    }

    std::unique_ptr<File> file_;
    FLAC__StreamDecoder *decoder_ = nullptr;
    StreamInfo info_;
    VorbisComments comments_;
    // The width of the samples as coded, while info_.bits is the width delivered; Pack needs both.
    int sourceBits_ = 0;
    bool haveInfo_ = false;
    bool atEnd_ = false;
    // Set by WriteCb on a mismatched frame. Reads keep failing until a Seek clears it.
    bool failed_ = false;
    // Filled only while Read is inside Fill; at other times decoded frames go to pending_.
    Target target_;
    std::vector<FLAC__int32> pending_; // a decoded frame, channel after channel
    std::size_t pendingFrames_ = 0;
    std::size_t pendingAt_ = 0; // frames of it already delivered
};

// Ownership of the file passes to the decoder, so a refused file is released together with it.
std::unique_ptr<decoder::Decoder> OpenFlac(std::unique_ptr<File> file) {
    auto d = std::make_unique<FlacDecoder>(std::move(file));
    if (!d->Open())
        return nullptr;
    return d;
}

const decoder::Codec kFlac = {
    u"FLAC",
    u"Модуль FLAC Velmor 1.0",
    "FLAC;FLA",
    u"Файлы FLAC (*.FLAC)",
    u"Модуль чтения FLAC для Velmor\n"
    u"Без потерь, 8–32 бит, до 8 каналов; теги Vorbis comment.\n\n"
    u"Использует libFLAC 1.4.2 (© 2000–2009 Josh Coalson, © 2011–2022 Xiph.Org Foundation)\n"
    u"и libogg 1.3.5 (© 2002 Xiph.org Foundation).\n"
    u"Распространяются по лицензии BSD (3 пункта), без гарантий. Полные тексты лицензий — "
    u"в папке Licenses программы: libFLAC.txt и libogg.txt.",
    OpenFlac,
    WriteFlacComments,
};

} // namespace
} // namespace velmor::inflac

using velmor::InputModule;
VELMOR_DECODER_PLUGIN_EXPORTS(velmor::inflac::kFlac)
