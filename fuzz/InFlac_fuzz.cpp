// Fuzz target for in_flac's decoder and metadata walk (libFLAC underneath), built over the
// native stand-in of the decoder shell: any bytes as a FLAC file, an ID3v2 prefix included.
#include "FuzzMain.h"

#include "CodecFuzz.h"
#include "in_flac/FlacLayout.h"

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    velmor::decoder::File file(std::vector<std::uint8_t>(data, data + size));
    if (const auto layout = velmor::inflac::ReadFlacLayout(file)) {
        velmor::fuzzing::Require(!layout->blocks.empty() && layout->audioOffset <= size);
        for (const velmor::inflac::FlacBlock &b : layout->blocks)
            velmor::fuzzing::Require(b.offset + b.length <= size);
        (void)velmor::inflac::ReadFlacComments(file, *layout);
    }
    // A stream may hold more samples than its STREAMINFO says; the decoder plays what is there.
    velmor::fuzzing::CheckDecoder(velmor::decoder::FlacCodec(), data, size, false);
}
