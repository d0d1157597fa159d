// The metadata layout of a native FLAC file (optional ID3v2 prefix, "fLaC", metadata blocks),
// read to get at the Vorbis comment block and to write a retagged copy.
#pragma once

#include "decoder_shell/DecoderPlugin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmor::inflac {

inline constexpr std::uint8_t kStreamInfoBlock = 0;
inline constexpr std::uint8_t kCommentBlock = 4;

struct FlacBlock {
    std::uint8_t type = 0;
    std::uint64_t offset = 0; // of the block's data, after its 4-byte header
    std::uint32_t length = 0; // bytes of data (24-bit field)
};

struct FlacLayout {
    std::uint64_t markerOffset = 0; // where "fLaC" starts (after an ID3v2 prefix)
    std::vector<FlacBlock> blocks;  // in file order; the first is STREAMINFO
    std::uint64_t audioOffset = 0;  // first byte after the last metadata block
};

// Walks the metadata; nullopt when the file is not native FLAC or a block runs past its end.
[[nodiscard]] std::optional<FlacLayout> ReadFlacLayout(decoder::File &file);

// The comments of the file's VORBIS_COMMENT block; empty comments when it has none or the
// block is malformed.
[[nodiscard]] VorbisComments ReadFlacComments(decoder::File &file, const FlacLayout &layout);

// Rewrites `path` with `comments` in place of its comment block: the new file is written
// beside it and then replaces it, so a failure leaves the original untouched.
[[nodiscard]] bool WriteFlacComments(const std::wstring &path, const VorbisComments &comments);

} // namespace velmor::inflac
