// FLAC metadata walking: where the blocks are, and the comments of the comment block.
#include "FlacLayout.h"

#include <cstring>

namespace velmor::inflac {
namespace {

// Bounds the walk and the list, since empty blocks take only four bytes each and a large file
// could hold millions.
constexpr std::uint32_t kMaxBlocks = 1024;

// A short read counts as failure, so callers never parse a partly filled buffer.
bool ReadExact(decoder::File &file, std::uint64_t offset, void *buffer, std::size_t count) {
    return file.Seek(offset) && file.Read(buffer, count) == count;
}

} // namespace

std::optional<FlacLayout> ReadFlacLayout(decoder::File &file) {
    FlacLayout layout;
    const std::uint64_t size = file.Size();
    std::uint8_t head[10];
    if (!ReadExact(file, 0, head, 10))
        return std::nullopt;
    if (std::memcmp(head, "ID3", 3) == 0) {
        // Syncsafe size, plus the footer when flagged.
        const std::uint64_t tag = (head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 |
                                  (head[8] & 0x7F) << 7 | (head[9] & 0x7F);
        // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the marker is at 267, or at 277 with a
        // footer.
        layout.markerOffset = 10 + tag + ((head[5] & 0x10) ? 10 : 0);
    }
    std::uint8_t marker[4];
    if (!ReadExact(file, layout.markerOffset, marker, 4) || std::memcmp(marker, "fLaC", 4) != 0)
        return std::nullopt;
    std::uint64_t at = layout.markerOffset + 4;
    for (bool last = false; !last;) {
        std::uint8_t h[4];
        if (layout.blocks.size() >= kMaxBlocks || !ReadExact(file, at, h, 4))
            return std::nullopt;
        last = (h[0] & 0x80) != 0;
        FlacBlock b;
        b.type = h[0] & 0x7F;
        // The length is big-endian: bytes 0, 16, 0 mean 4096.
        b.length = std::uint32_t{h[1]} << 16 | std::uint32_t{h[2]} << 8 | h[3];
        b.offset = at + 4;
        // The sum is 64-bit and cannot wrap. This check keeps audioOffset within the file, which
        // lets callers subtract it from the size. Type 127 is invalid in FLAC.
        if (b.offset + b.length > size || b.type == 127)
            return std::nullopt;
        if (layout.blocks.empty() && (b.type != kStreamInfoBlock || b.length != 34))
            return std::nullopt;
        layout.blocks.push_back(b);
        at = b.offset + b.length;
    }
    layout.audioOffset = at;
    return layout;
}

// The first comment block decides: if it cannot be read or parsed, later ones are not tried.
VorbisComments ReadFlacComments(decoder::File &file, const FlacLayout &layout) {
    for (const FlacBlock &b : layout.blocks) {
        if (b.type != kCommentBlock)
            continue;
        std::vector<std::uint8_t> data(b.length);
        if (!ReadExact(file, b.offset, data.data(), data.size()))
            break;
        if (auto c = ParseVorbisComment(data))
            return std::move(*c);
        break;
    }
    return {};
}

} // namespace velmor::inflac
