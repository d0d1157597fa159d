// in_wave.dll: plays WAVE files on the decoder shell. The file is parsed by media/WaveParser,
// its samples converted by media/SampleConverter; the INFO chunk's tags answer the tag fields.
#include "WaveTags.h"
#include "decoder_shell/DecoderPlugin.h"
#include "media/SampleConverter.h"
#include "media/WaveParser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velmor::inwave {
namespace {

using decoder::File;
using decoder::SampleKind;

// The shell's buffered file as the parser reads it: random access by offset.
class FileBytes final : public ByteSource {
public:
    explicit FileBytes(std::unique_ptr<File> file) : file_(std::move(file)) {}
    std::uint64_t Size() override { return file_->Size(); }
    // A failed seek comes back as 0 bytes, the same answer as the end of the data, so the callers
    // have one case to handle.
    std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t count) override {
        return file_->Seek(offset) ? file_->Read(buffer, count) : 0;
    }

private:
    std::unique_ptr<File> file_;
};

// A float sample from the converted integer samples, for the float reads.
float ToFloat(const std::uint8_t *p, int bits) {
    // Each width is divided by its negative full scale, so results lie in [-1, 1). 8-bit samples
    // are unsigned around 128: 0 gives -1.0, 128 gives 0 and 255 gives 127/128.
    switch (bits) {
    case 8:
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<std::int16_t>(p[0] | p[1] << 8) / 32768.0f;
    default: {
        // The three little-endian bytes go into the top 24 bits so that the sample's sign bit
        // becomes the int32 sign bit. The low byte is zero, so dividing by 256 is exact: FF FF FF
        // becomes -256, then -1.
        const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                         static_cast<std::uint32_t>(p[1]) << 16 |
                                                         static_cast<std::uint32_t>(p[2]) << 24);
        return static_cast<float>(v / 256) / 8388608.0f;
    }
    }
}

class WaveDecoder final : public decoder::Decoder {
public:
    // wave_ is declared before frameCount_ and so is initialised first; the count has to come from
    // the member because the parameter has been moved from by then.
    WaveDecoder(std::unique_ptr<FileBytes> source, WaveInfo wave)
        : source_(std::move(source)), wave_(std::move(wave)), frameCount_(wave_.frameCount) {
        const WaveFormat &f = wave_.format;
        info_.sampleRate = f.sampleRate;
        info_.channels = f.channels;
        info_.bits = OutputBitsFor(f);
        info_.frames = frameCount_;
        // Widened to 64 bits before multiplying. 44100 Hz with 4-byte frames gives 1411 kbps.
        info_.bitrateKbps = static_cast<int>(std::uint64_t{f.sampleRate} * f.blockAlign * 8 / 1000);
        info_.format = *FieldValue(wave_, "formatinformation");
    }

    const decoder::StreamInfo &Info() const override { return info_; }

    std::optional<std::u16string> Tag(std::string_view field) const override {
        // A field with no INFO id is declined here, even if FieldValue could produce a value for
        // it.
        if (InfoIdForField(field).empty())
            return std::nullopt;
        return FieldValue(wave_, field);
    }

    std::u16string Description() const override {
        std::u16string text = info_.format;
        text += u"\n" + *FieldValue(wave_, "length") + u" мс";
        for (const char *field : {"title", "artist", "album", "comment"})
            if (const auto v = FieldValue(wave_, field))
                text += u"\n" + std::u16string(field, field + std::strlen(field)) + u": " + *v;
        return text;
    }

    // Delivers at most kChunkFrames per call, so a short count does not mean the end; only 0 does.
    // With 5000 frames left, a request for 10000 returns 4096, then 904.
    int Read(void *out, int maxFrames, SampleKind kind) override {
        const WaveFormat &f = wave_.format;
        if (maxFrames <= 0 || position_ >= frameCount_)
            return 0;
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>({std::uint64_t(maxFrames), kChunkFrames,
                                     frameCount_ - position_}));
        raw_.resize(want * f.blockAlign);
        // The byte offset is worked out from position_ on every call, which is why Seek need not
        // touch the file.
        const std::size_t got = source_->ReadAt(wave_.dataOffset + position_ * f.blockAlign,
                                                raw_.data(), want * f.blockAlign);
        // A partial frame at the tail is dropped: 10 bytes of 4-byte frames count as 2, and
        // position_ moves by those 2 only.
        const std::size_t frames = got / f.blockAlign;
        if (frames == 0) {
            // Later reads then stop at once and seeks clamp to this point, while info_.frames
            // keeps the length first announced.
            frameCount_ = position_; // the file shrank or failed under us: end here
            return 0;
        }
        if (kind == SampleKind::Integer) {
            ConvertFrames(f, raw_.data(), frames, static_cast<std::uint8_t *>(out));
        } else {
            // Floats are made from the integer output, so they carry no more precision than
            // info_.bits.
            const int bits = info_.bits;
            pcm_.resize(frames * f.channels * (bits / 8));
            ConvertFrames(f, raw_.data(), frames, pcm_.data());
            auto *floats = static_cast<std::uint8_t *>(out);
            for (std::size_t i = 0; i < frames * f.channels; ++i) {
                const float v = ToFloat(pcm_.data() + i * (bits / 8), bits);
                std::memcpy(floats + i * sizeof v, &v, sizeof v);
            }
        }
        position_ += frames;
        return static_cast<int>(frames);
    }

    // A target at or past the end returns false, yet position_ has already moved to the end and
    // the next Read gives 0.
    bool Seek(std::uint64_t frame) override {
        position_ = std::min(frame, frameCount_);
        return position_ < frameCount_;
    }

private:
    static constexpr std::uint64_t kChunkFrames = 4096;

    std::unique_ptr<FileBytes> source_;
    WaveInfo wave_;
    decoder::StreamInfo info_;
    // Starts as the parsed count and can only shrink, when a read comes back empty.
    std::uint64_t frameCount_;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> pcm_;
};

struct Parsed {
    std::unique_ptr<FileBytes> source;
    WaveParseResult result;
};

Parsed Parse(std::unique_ptr<File> file) {
    Parsed p;
    if (!file) {
        // A file that could not be opened arrives as null and is reported like one that is not
        // WAVE; source then stays null.
        p.result.error = WaveError::NotWave;
        return p;
    }
    p.source = std::make_unique<FileBytes>(std::move(file));
    p.result = ParseWave(*p.source);
    return p;
}

std::unique_ptr<decoder::Decoder> OpenWave(std::unique_ptr<File> file) {
    Parsed p = Parse(std::move(file));
    if (p.result.error != WaveError::None)
        return nullptr;
    return std::make_unique<WaveDecoder>(std::move(p.source), std::move(p.result.info));
}

// Opens and parses the file afresh, since OpenWave returns only null and drops the error code.
std::u16string WhyUnreadable(const std::wstring &path) {
    return DescribeWaveError(Parse(File::Open(path.c_str())).result.error);
}

const decoder::Codec kWave = {
    u"WAVE",
    u"Модуль WAVE Velmor 1.0",
    "WAV;WAVE",
    u"Звуковые файлы WAVE (*.WAV)",
    u"Модуль чтения WAVE для Velmor\n"
    u"PCM 8, 16, 24 и 32 бит, 32-бит float, WAVE_FORMAT_EXTENSIBLE, до 8 каналов.",
    OpenWave,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    WhyUnreadable,
};

} // namespace
} // namespace velmor::inwave

using velmor::InputModule;
VELMOR_DECODER_PLUGIN_EXPORTS(velmor::inwave::kWave)
