// Windows bitmap decoding with every length checked before it is used: skin files come from
// anywhere, and a bad one must only fall back, never crash or read past its end.
#include "skin/BmpReader.h"

#include <algorithm>
#include <array>
#include <bit>

namespace velmor {
namespace {

// Turns the bytes of a Windows bitmap into an Image, and an Image back into a 24-bit bitmap file.
// ReadHeader comes first and reduces the header variants to one Header with size, depth, channel
// masks, palette and pixel position. DecodeBmp then picks DecodeRle or DecodeUncompressed by the
// compression field. Both read through Reader, whose Has must approve a range before the unchecked
// getters touch it. EncodeBmp24 stands apart and uses only the Put helpers.
constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

// Little-endian access to bytes it doesn't own. The getters check nothing: a caller makes one Has
// call for a whole header, table, pixel block or run and then reads inside it.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Subtracting instead of adding keeps a huge n from wrapping. With 100 bytes, Has(98, 2) holds
    // and Has(98, 3) fails; offset 101 fails before the subtraction could go below zero.
    bool Has(std::size_t offset, std::size_t n) const {
        return offset <= bytes_.size() && n <= bytes_.size() - offset;
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    }
    std::uint32_t U32(std::size_t at) const {
        // The bytes are made unsigned before shifting, because a byte promotes to int, where 0x80
        // shifted by 24 would reach the sign bit.
        return static_cast<std::uint32_t>(bytes_[at]) | (std::uint32_t{bytes_[at + 1]} << 8) |
               (std::uint32_t{bytes_[at + 2]} << 16) | (std::uint32_t{bytes_[at + 3]} << 24);
    }
    std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
};

// One colour channel of a bit-field pixel, widened or narrowed to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static Channel From(std::uint32_t mask) {
        Channel c;
        c.mask = mask;
        if (mask == 0)
            return c;
        // The green mask 0x07E0 gives shift 5 and 6 bits. A zero mask returned above with bits 0,
        // for which Take gives 0.
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask >> c.shift);
        return c;
    }
    std::uint8_t Take(std::uint32_t pixel) const {
        if (bits == 0)
            return 0;
        std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return static_cast<std::uint8_t>(v >> (bits - 8));
        // Repeat the bits downwards, so full scale maps to 255.
        std::uint32_t out = 0;
        // With 5 bits, v = 16 (10000) becomes 1000010000 = 528 after two rounds, and dropping the
        // 2 surplus bits leaves 132. v = 31 gives 1023 >> 2 = 255.
        int filled = 0;
        for (; filled < 8; filled += bits)
            out = (out << bits) | v;
        return static_cast<std::uint8_t>(out >> (filled - 8));
    }
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0; // absolute
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = kBiRgb;
    std::array<Channel, 3> masks; // red, green, blue
    std::vector<std::uint32_t> palette;
    std::size_t pixelOffset = 0;
};

// Walks from the optional file header through the info header and the masks to the colour table. A
// Header it returns has sides from 1 up to the limits and a depth that suits its compression; both
// decoders rely on that and don't check again.
std::optional<Header> ReadHeader(const Reader &in) {
    std::size_t dib = 0;
    std::optional<std::uint32_t> fileOffBits;
    // Without the 14-byte 'BM' header the data is taken as a bare DIB, with the info header at
    // offset 0.
    if (in.Has(0, 14) && in.U8(0) == 'B' && in.U8(1) == 'M') {
        dib = 14;
        fileOffBits = in.U32(10);
    }
    if (!in.Has(dib, 4))
        return std::nullopt;
    const std::uint32_t headerSize = in.U32(dib);
    Header h;
    std::size_t paletteEntrySize = 4;
    std::uint32_t colorsUsed = 0;
    std::size_t afterHeader = 0;
    // The oldest header form: unsigned 16-bit sides, so rows are bottom-up, no compression field,
    // and palette entries of 3 bytes instead of 4.
    if (headerSize == 12) {
        if (!in.Has(dib, 12))
            return std::nullopt;
        h.width = in.U16(dib + 4);
        h.height = in.U16(dib + 6);
        if (in.U16(dib + 8) != 1)
            return std::nullopt;
        h.bpp = in.U16(dib + 10);
        paletteEntrySize = 3;
        afterHeader = dib + 12;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
        if (!in.Has(dib, headerSize))
            return std::nullopt;
        h.width = static_cast<std::int32_t>(in.U32(dib + 4));
        // Held in 64 bits because -2147483648 can't be negated in 32. A negative height marks rows
        // stored top-down.
        const std::int64_t height = static_cast<std::int32_t>(in.U32(dib + 8));
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        if (in.U16(dib + 12) != 1)
            return std::nullopt;
        h.bpp = in.U16(dib + 14);
        h.compression = in.U32(dib + 16);
        colorsUsed = in.U32(dib + 32);
        afterHeader = dib + headerSize;
        if (h.compression == kBiBitfields) {
            // The masks sit at offset 40 in either case: behind a 40-byte header, where they push
            // the colour table back by 12 bytes, or inside a longer one.
            std::size_t maskAt = dib + 40;
            if (headerSize == 40) {
                if (!in.Has(afterHeader, 12))
                    return std::nullopt;
                afterHeader += 12;
            }
            h.masks = {Channel::From(in.U32(maskAt)), Channel::From(in.U32(maskAt + 4)),
                       Channel::From(in.U32(maskAt + 8))};
        }
    } else {
        return std::nullopt;
    }

    if (h.width <= 0 || h.height <= 0 || h.width > kBmpMaxSide || h.height > kBmpMaxSide ||
        h.width * h.height > kBmpMaxPixels)
        return std::nullopt;
    switch (h.compression) {
    case kBiRgb:
        if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
            return std::nullopt;
        // Plain 16-bit pixels are 5-5-5. Setting the masks here lets DecodeUncompressed treat them
        // like bit-field pixels.
        if (h.bpp == 16)
            h.masks = {Channel::From(0x7C00), Channel::From(0x03E0), Channel::From(0x001F)};
        break;
    case kBiRle8:
        if (h.bpp != 8 || h.topDown)
            return std::nullopt;
        break;
    case kBiRle4:
        if (h.bpp != 4 || h.topDown)
            return std::nullopt;
        break;
    case kBiBitfields:
        if (h.bpp != 16 && h.bpp != 32)
            return std::nullopt;
        break;
    default:
        return std::nullopt; // JPEG, PNG and the rest are not skin bitmaps
    }

    // The colour table: full for indexed bitmaps unless fewer are named; an optional one of
    // direct-colour bitmaps is skipped.
    std::size_t entries = 0;
    // At 8 bits full is 256: colorsUsed 16 reads 16 entries, while 0 or 300 reads 256. The 12-byte
    // header has no such count, so its table is full.
    if (h.bpp <= 8) {
        const std::uint32_t full = 1u << h.bpp;
        entries = (colorsUsed == 0 || colorsUsed > full) ? full : colorsUsed;
        if (paletteEntrySize == 3)
            entries = full;
    } else if (colorsUsed <= 256) {
        entries = colorsUsed;
    }
    if (!in.Has(afterHeader, entries * paletteEntrySize))
        return std::nullopt;
    if (h.bpp <= 8) {
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t at = afterHeader + i * paletteEntrySize;
            h.palette.push_back(PackRgb({in.U8(at + 2), in.U8(at + 1), in.U8(at)}));
        }
    }
    // Where the pixels start if nothing else is said: 14 + 40 + 256 * 4 = 1078 for an 8-bit file
    // with a 40-byte header and a full table.
    const std::size_t packed = afterHeader + entries * paletteEntrySize;
    h.pixelOffset = packed;
    // A file header's offset wins when it points past the headers and into the file.
    if (fileOffBits && *fileOffBits >= afterHeader && *fileOffBits < in.Size())
        h.pixelOffset = *fileOffBits;
    return h;
}

// A palette may be shorter than the depth allows, so a pixel can name an entry beyond it; such a
// pixel gets 0.
std::uint32_t PaletteColour(const Header &h, std::uint32_t index) {
    return index < h.palette.size() ? h.palette[index] : 0;
}

std::optional<Image> DecodeUncompressed(const Reader &in, const Header &h) {
    // Rows are padded to 4 bytes. Three pixels at 24 bits make 72 bits, (72 + 31) / 32 = 3, so 12
    // bytes hold 9 of colour.
    const std::int64_t stride = ((h.width * h.bpp + 31) / 32) * 4;
    // Covers all rows at once, so the reads in the loops need no check. A file cut short is
    // refused as a whole.
    if (!in.Has(h.pixelOffset, static_cast<std::size_t>(stride * h.height)))
        return std::nullopt;
    const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
    Image image(w, ht);
    for (int row = 0; row < ht; ++row) {
        const int y = h.topDown ? row : ht - 1 - row;
        const std::size_t base = h.pixelOffset + static_cast<std::size_t>(row * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = 0;
            switch (h.bpp) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
                p = PaletteColour(h, (in.U8(base + x / 8) >> (7 - x % 8)) & 1);
                break;
            case 4:
                p = PaletteColour(h, (in.U8(base + x / 2) >> (x % 2 ? 0 : 4)) & 0xF);
                break;
            case 8:
                p = PaletteColour(h, in.U8(base + x));
                break;
            case 16: {
                const std::uint32_t v = in.U16(base + 2 * static_cast<std::size_t>(x));
                p = PackRgb({h.masks[0].Take(v), h.masks[1].Take(v), h.masks[2].Take(v)});
                break;
            }
            case 24: {
                const std::size_t at = base + 3 * static_cast<std::size_t>(x);
                p = PackRgb({in.U8(at + 2), in.U8(at + 1), in.U8(at)});
                break;
            }
            case 32: {
                const std::size_t at = base + 4 * static_cast<std::size_t>(x);
                if (h.compression == kBiBitfields) {
                    const std::uint32_t v = in.U32(at);
                    p = PackRgb({h.masks[0].Take(v), h.masks[1].Take(v), h.masks[2].Take(v)});
                } else {
                    p = PackRgb({in.U8(at + 2), in.U8(at + 1), in.U8(at)});
                }
                break;
            }
            default:
                return std::nullopt;
            }
            image.SetRaw(x, y, p);
        }
    }
    return image;
}

// RLE8 / RLE4 into an image; rows are bottom-up. Runs that overflow a row are clipped, a delta
// or an end-of-line past the last row ends the picture.
std::optional<Image> DecodeRle(const Reader &in, const Header &h) {
    const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
    const bool four = h.compression == kBiRle4;
    Image image(w, ht);
    int x = 0, row = 0; // row counts from the bottom
    // x advances even when the pixel is clipped, and nothing wraps: only an end-of-line or a delta
    // leads to another row.
    auto put = [&](std::uint32_t index) {
        if (x < w && row < ht)
            image.SetRaw(x, ht - 1 - row, PaletteColour(h, index));
        ++x;
    };
    std::size_t at = h.pixelOffset;
    while (row < ht) {
        if (!in.Has(at, 2))
            break; // a stream without its end marker keeps what it drew
        const std::uint8_t count = in.U8(at), value = in.U8(at + 1);
        at += 2;
        if (count > 0) {
            // For RLE4 the two halves of value alternate: count 5 with 0x1A draws 1, A, 1, A, 1.
            for (int i = 0; i < count && x < w; ++i)
                put(four ? ((i % 2) ? (value & 0xF) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (!in.Has(at, 2))
                break;
            // The move is relative, and the pixels it passes over stay as they were in the new
            // Image.
            x += in.U8(at);
            row += in.U8(at + 1);
            at += 2;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            // In RLE4, 5 pixels take 3 bytes and at moves on by 4. The check leaves out the
            // padding byte, so a run at the very end is still drawn; at may then lie one past the
            // end, which the next Has refuses.
            const std::size_t bytes = four ? (value + 1u) / 2u : value;
            if (!in.Has(at, bytes))
                break;
            for (int i = 0; i < value; ++i) {
                const std::uint8_t b = in.U8(at + (four ? i / 2 : i));
                put(four ? ((i % 2) ? (b & 0xF) : (b >> 4)) : b);
            }
            at += bytes + (bytes & 1);
        }
    }
    return image;
}

// Low byte first, matching Reader::U16: 54 is written as 36 00 in hex.
void Put16(std::vector<std::uint8_t> &out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

// Damaged pixel data is handled in two ways: a broken RLE stream still gives the part that was
// drawn, while short uncompressed data gives nullopt.
std::optional<Image> DecodeBmp(std::span<const std::uint8_t> bytes) {
    const Reader in(bytes);
    const std::optional<Header> h = ReadHeader(in);
    if (!h)
        return std::nullopt;
    if (h->compression == kBiRle8 || h->compression == kBiRle4)
        return DecodeRle(in, *h);
    return DecodeUncompressed(in, *h);
}

std::vector<std::uint8_t> EncodeBmp24(const Image &image) {
    // Width 5 needs 15 bytes, and (15 + 3) / 4 * 4 = 16, so each row ends with one padding byte.
    const std::uint32_t stride = ((static_cast<std::uint32_t>(image.Width()) * 3 + 3) / 4) * 4;
    const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(image.Height());
    std::vector<std::uint8_t> out;
    out.reserve(54 + dataSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + dataSize);
    Put32(out, 0);
    // The pixels follow the 14-byte file header and the 40-byte info header directly, as 24-bit
    // colour needs no palette.
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(image.Width()));
    Put32(out, static_cast<std::uint32_t>(image.Height()));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, kBiRgb);
    Put32(out, dataSize);
    Put32(out, 2835), Put32(out, 2835), Put32(out, 0), Put32(out, 0);
    // The positive height written above declares bottom-up rows, so the last row goes out first.
    for (int y = image.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb c = UnpackRgb(image.Raw(x, y));
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(image.Width()) * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

} // namespace velmor
