// PNG chunks around one zlib stream of the unfiltered rows.
#include "PngWriter.h"

#include <zlib.h>

#include <string_view>

namespace velmor {
namespace {

// Appends v with its most significant byte first, the order PNG uses for its lengths, sizes and
// checksums; 275 goes out as 00 00 01 13.
void Put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t> &out, std::string_view type,
           const std::vector<std::uint8_t> &data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // The length written above counts the data alone, while the checksum covers the type and the
    // data, so its start is marked after the length and before the type.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

std::vector<std::uint8_t> EncodePng(const Image &image) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(image.Width()));
    Put32(header, static_cast<std::uint32_t>(image.Height()));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no filter, no interlace
    Chunk(out, "IHDR", header);

    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(image.Height()) * (1 + 3 * image.Width()));
    const std::vector<std::uint8_t> rgb = image.ToRgbBytes();
    const std::size_t stride = static_cast<std::size_t>(image.Width()) * 3;
    for (int y = 0; y < image.Height(); ++y) {
        // Each PNG row starts with a filter byte, and 0 means the pixels follow unchanged. A row
        // of 275 pixels thus takes 1 + 825 bytes.
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y * stride),
                   rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
    }
    // compressBound gives the worst case. compress2 reads packedSize as the room available and
    // overwrites it with the bytes used, so the resize below cuts the unused tail.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

} // namespace velmor
