// The helpers of NativeCodecs.h, and what the native build of the codecs leaves out.
#include "NativeCodecs.h"

#include "in_flac/FlacLayout.h"

namespace velmor::inflac {

// Tags are written only by the Windows plug-in, through its file replace.
bool WriteFlacComments(const std::wstring &, const VorbisComments &) {
    return false;
}

} // namespace velmor::inflac

namespace velmor::testing {

std::unique_ptr<decoder::Decoder> OpenBytes(const decoder::Codec &codec,
                                            const std::uint8_t *data, std::size_t size) {
    auto file = std::make_unique<decoder::File>(std::vector<std::uint8_t>(data, data + size));
    return codec.openAs ? codec.openAs(std::move(file), decoder::SampleKind::Integer)
                        : codec.open(std::move(file));
}

Decoded DecodeAll(decoder::Decoder &decoder, decoder::SampleKind kind, std::uint64_t maxFrames,
                  int blockFrames) {
    const decoder::StreamInfo &info = decoder.Info();
    const std::size_t sampleBytes =
        kind == decoder::SampleKind::Float ? 4 : static_cast<std::size_t>(info.bits / 8);
    const std::size_t frameBytes = sampleBytes * static_cast<std::size_t>(info.channels);
    Decoded out;
    // An exact-size block, so that a write past the frames asked for shows under ASan.
    std::vector<std::uint8_t> block(frameBytes * static_cast<std::size_t>(blockFrames));
    while (out.frames < maxFrames) {
        const int got = decoder.Read(block.data(), blockFrames, kind);
        if (got < 0) {
            out.failed = true;
            break;
        }
        if (got == 0)
            break;
        out.bytes.insert(out.bytes.end(), block.begin(),
                         block.begin() + static_cast<std::ptrdiff_t>(frameBytes * got));
        out.frames += static_cast<std::uint64_t>(got);
    }
    return out;
}

} // namespace velmor::testing
