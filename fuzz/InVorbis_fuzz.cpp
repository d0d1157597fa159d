// Fuzz target for in_vorbis's decoder (libvorbisfile underneath), built over the native stand-in
// of the decoder shell: any bytes as an Ogg file, chained links of any format included.
#include "FuzzMain.h"

#include "CodecFuzz.h"

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    velmor::fuzzing::CheckDecoder(velmor::decoder::VorbisCodec(), data, size, true);
}
