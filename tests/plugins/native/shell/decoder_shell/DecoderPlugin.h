// A native stand-in for the codec plug-ins' decoder shell: the same Decoder, Codec and File
// interface over bytes in memory, with no Windows and no exports, so that a codec plug-in's
// decoding source builds natively for the sanitizers and the fuzzers exactly as it ships.
#pragma once

#include "media/VorbisComment.h"
#include "velmor/Velmor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::decoder {

// The bytes of one "file", read sequentially or at any offset, like the shell's File.
class File {
public:
    explicit File(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::size_t Read(void *buffer, std::size_t count) {
        if (position_ >= bytes_.size())
            return 0;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - position_));
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    // Any offset that fits in a signed 64-bit value, as the shell's File takes it.
    bool Seek(std::uint64_t offset) {
        if (offset > static_cast<std::uint64_t>(INT64_MAX))
            return false;
        position_ = offset;
        return true;
    }
    std::uint64_t Tell() const { return position_; }
    std::uint64_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

enum class SampleKind : std::uint8_t { Integer, Float };

struct StreamInfo {
    std::uint32_t sampleRate = 0;
    int channels = 0;
    int bits = 0;
    std::uint64_t frames = 0;
    int bitrateKbps = 0;
    std::u16string format;
};

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual const StreamInfo &Info() const = 0;
    virtual const VorbisComments &Comments() const = 0;
    [[nodiscard]] virtual int Read(void *out, int maxFrames, SampleKind kind) = 0;
    [[nodiscard]] virtual bool Seek(std::uint64_t frame) = 0;
};

using TagEdits = std::map<std::string, std::u16string>;

// The shell's Codec record, field for field.
struct Codec {
    const char16_t *name;
    const char16_t *description;
    const char *extensions;
    const char16_t *filterName;
    const char16_t *about;
    std::unique_ptr<Decoder> (*open)(std::unique_ptr<File> file);
    bool (*writeComments)(const std::wstring &path, const VorbisComments &comments);
    std::unique_ptr<Decoder> (*openAs)(std::unique_ptr<File> file, SampleKind kind) = nullptr;
    std::optional<std::string> (*tagKey)(std::string_view field) = nullptr;
    bool (*writeTags)(const std::wstring &path, const TagEdits &edits) = nullptr;
    std::u16string (*whyUnreadable)(const std::wstring &path) = nullptr;
};

// The codec the plug-in's source defines with VELMOR_DECODER_PLUGIN_EXPORTS. A build holds
// one codec source, or gives each its own name with VELMOR_STANDIN_CODEC.
#ifndef VELMOR_STANDIN_CODEC
#define VELMOR_STANDIN_CODEC PluginCodec
#endif
const Codec &VELMOR_STANDIN_CODEC();

} // namespace velmor::decoder

#define VELMOR_DECODER_PLUGIN_EXPORTS(codec)                                                       \
    const velmor::decoder::Codec &velmor::decoder::VELMOR_STANDIN_CODEC() {                        \
        return codec;                                                                              \
    }
