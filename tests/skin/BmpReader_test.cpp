// The bitmap reader against bitmaps written here byte by byte: every depth and compression it
// takes, both row orders and header kinds, and the malformed files it must refuse.
#include "skin/BmpReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits, low byte first, which is the byte order of BMP fields; the casts drop
// the bits above them.
void Put16(Bytes &b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes &b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The cases below fill this struct by position, so the order of the fields must stay as it is.
// Fields at the end can be left out and keep their defaults.
struct Spec {
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: top-down
    std::uint16_t bpp = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    std::vector<std::uint32_t> masks;   // after a 40-byte header (bit fields)
    Bytes pixels;
    bool fileHeader = true;
    std::uint16_t planes = 1;
};

// Header, masks and palette are collected first, because the file header in front of them must
// state where the pixels start. A 24-bit picture without a palette gives 14 + 40 = 54, one with
// three masks 14 + 40 + 12 = 66. Sizes come from the vectors, not from width and height, so a Spec
// can claim more pixels than it holds.
Bytes Build(const Spec &s) {
    Bytes dib;
    Put32(dib, 40);
    Put32(dib, static_cast<std::uint32_t>(s.width));
    Put32(dib, static_cast<std::uint32_t>(s.height));
    Put16(dib, s.planes);
    Put16(dib, s.bpp);
    Put32(dib, s.compression);
    Put32(dib, static_cast<std::uint32_t>(s.pixels.size()));
    Put32(dib, 0), Put32(dib, 0);
    // A count of 0 stands for a full table at 8 bits and below.
    Put32(dib, static_cast<std::uint32_t>(s.palette.size()));
    Put32(dib, 0);
    for (const std::uint32_t m : s.masks)
        Put32(dib, m);
    for (const std::uint32_t c : s.palette) {
        // Entries are stored blue, green, red and a zero byte: 0xFF0000 becomes 00 00 FF 00.
        dib.push_back(static_cast<std::uint8_t>(c));
        dib.push_back(static_cast<std::uint8_t>(c >> 8));
        dib.push_back(static_cast<std::uint8_t>(c >> 16));
        dib.push_back(0);
    }
    Bytes out;
    if (s.fileHeader) {
        out.push_back('B');
        out.push_back('M');
        Put32(out, static_cast<std::uint32_t>(14 + dib.size() + s.pixels.size()));
        Put32(out, 0);
        Put32(out, static_cast<std::uint32_t>(14 + dib.size()));
    }
    out.insert(out.end(), dib.begin(), dib.end());
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// Rows of the expected picture, top-down, as 0xRRGGBB.
using Rows = std::vector<std::vector<std::uint32_t>>;

// A failing ASSERT leaves only this helper, so the caller's loop goes on with its next case. The
// checks come before the accesses they guard: a missing image or a row of another length would
// otherwise be read out of range.
void ExpectPicture(const std::optional<Image> &image, const Rows &rows) {
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->Height(), static_cast<int>(rows.size()));
    for (int y = 0; y < image->Height(); ++y) {
        ASSERT_EQ(image->Width(), static_cast<int>(rows[static_cast<std::size_t>(y)].size()));
        for (int x = 0; x < image->Width(); ++x)
            EXPECT_EQ(image->Raw(x, y), rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                << "at " << x << "," << y;
    }
}

constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0;

TEST(BmpReader, DecodesEveryDepth) {
    struct Case {
        const char *name;
        Spec spec;
        Rows expected;
    };
    // In the delta case the stream reads 1,1 (one R at x 0), 0,2,1,1 (from x 1 one right and one
    // row up), 1,2 (one G at x 2 of the top row) and 0,1 (end). Five-bit channels must reach the
    // full range: 0x7C00 has red 31 and is expected as 255. Packed indices start at the high end,
    // so 0x12 is index 1, then 2.
    const Case kCases[] = {
        // 3x2, bottom row first, rows padded to 4 bytes.
        {"24-bit", {3, 2, 24, 0, {}, {}, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                                          255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         {{W, K, K}, {R, G, B}}},
        {"24-bit top-down", {3, -2, 24, 0, {}, {}, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                                                    255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         {{R, G, B}, {W, K, K}}},
        {"32-bit, alpha ignored", {2, 1, 32, 0, {}, {}, {0, 0, 255, 0x80, 255, 0, 0, 0xFF}},
         {{R, B}}},
        {"32-bit bit fields", {2, 1, 32, 3, {}, {0x0000FF00, 0x00FF0000, 0xFF000000},
                               {0, 0xFF, 0, 0, 0, 0, 0, 0xFF}},
         {{R, B}}},
        {"16-bit 5-5-5", {2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00}}, {{R, B}}},
        {"16-bit 5-6-5 bit fields", {2, 1, 16, 3, {}, {0xF800, 0x07E0, 0x001F},
                                     {0xE0, 0x07, 0x00, 0xF8}},
         {{G, R}}},
        {"8-bit", {3, 1, 8, 0, {R, G, B}, {}, {2, 0, 1, 0}}, {{B, R, G}}},
        {"8-bit index past the table", {2, 1, 8, 0, {R, G}, {}, {1, 7, 0, 0}}, {{G, K}}},
        {"4-bit", {3, 1, 4, 0, {K, W, R}, {}, {0x12, 0x00, 0, 0}}, {{W, R, K}}},
        {"1-bit", {10, 1, 1, 0, {K, W}, {}, {0b10100000, 0b01000000, 0, 0}},
         {{W, K, W, K, K, K, K, K, K, W}}},
        {"packed DIB (resource form)", {1, 1, 24, 0, {}, {}, {0x10, 0x20, 0x30, 0}, false},
         {{0x302010}}},
        // RLE8: a run, end of line; an absolute run (odd, padded); end of bitmap.
        {"RLE8", {4, 2, 8, 1, {K, R, G, B}, {}, {4, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1}},
         {{G, B, R, K}, {R, R, R, R}}},
        // RLE8 delta: skip two pixels right and one row up; skipped pixels are black.
        {"RLE8 delta", {3, 2, 8, 1, {K, R, G}, {}, {1, 1, 0, 2, 1, 1, 1, 2, 0, 1}},
         {{K, K, G}, {R, K, K}}},
        // RLE4: a run alternates the two nibbles; an absolute run of 3 nibbles (2 bytes).
        {"RLE4", {4, 2, 4, 2, {K, R, G, B}, {}, {4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1}},
         {{B, R, G, K}, {R, G, R, G}}},
        // A stream that runs out without its end marker keeps what it drew.
        {"RLE8 cut short", {2, 2, 8, 1, {K, W}, {}, {2, 1}}, {{K, K}, {W, W}}},
        // Runs longer than the row are clipped at its end.
        {"RLE8 overlong run", {2, 1, 8, 1, {K, W}, {}, {9, 1, 0, 1}}, {{W, W}}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectPicture(DecodeBmp(Build(c.spec)), c.expected);
    }
}

TEST(BmpReader, ReadsTheCoreHeader) {
    Bytes file = {'B', 'M'};
    // The stated file size is 0, and the reader has to accept that. The pixel offset is 32: both
    // headers and two palette entries of three bytes.
    Put32(file, 0), Put32(file, 0), Put32(file, 14 + 12 + 6);
    // Length 12 marks the core header, in which width and height take 16 bits each.
    Put32(file, 12), Put16(file, 2), Put16(file, 1), Put16(file, 1), Put16(file, 1);
    file.insert(file.end(), {0, 0, 0, 0xFF, 0xFF, 0xFF}); // black, white (3 bytes each)
    file.insert(file.end(), {0b01000000, 0, 0, 0});
    ExpectPicture(DecodeBmp(file), {{K, W}});
}

TEST(BmpReader, RefusesWhatIsNotASkinBitmap) {
    const Spec good = {2, 2, 24, 0, {}, {}, Bytes(16, 0x40)};
    // The cases below are changed copies of this picture, so it has to decode before their refusal
    // means anything.
    ASSERT_TRUE(DecodeBmp(Build(good)));
    struct Case {
        const char *name;
        Bytes bytes;
    };
    auto with = [&](auto change) {
        Spec s = good;
        change(s);
        return Build(s);
    };
    Bytes truncated = Build(good);
    // Two pixels take 6 bytes, padded to 8, so the byte lost here is padding; even that must be
    // present.
    truncated.resize(truncated.size() - 1);
    Bytes headerOnly = Build(good);
    headerOnly.resize(20);
    const Case kCases[] = {
        {"empty", {}},
        {"only the magic", {'B', 'M'}},
        {"header cut", headerOnly},
        {"pixels cut", truncated},
        {"depth 2", with([](Spec &s) { s.bpp = 2; })},
        {"depth 64", with([](Spec &s) { s.bpp = 64; })},
        {"JPEG inside", with([](Spec &s) { s.compression = 4; })},
        {"PNG inside", with([](Spec &s) { s.compression = 5; })},
        {"RLE8 with 24 bits", with([](Spec &s) { s.compression = 1; })},
        {"RLE top-down", with([](Spec &s) {
             // The stream 0,1 is a valid end of bitmap and the depth fits the compression, which
             // leaves the negative height to refuse.
             s.bpp = 8, s.compression = 1, s.height = -2, s.palette = {0}, s.pixels = {0, 1};
         })},
        {"zero width", with([](Spec &s) { s.width = 0; })},
        {"negative width", with([](Spec &s) { s.width = -2; })},
        {"zero height", with([](Spec &s) { s.height = 0; })},
        {"two planes", with([](Spec &s) { s.planes = 2; })},
        // Claims more pixels than any skin bitmap, without the bytes: refused before any
        // allocation.
        {"huge", with([](Spec &s) { s.width = 100000, s.height = 100000; })},
        {"palette past the end", with([](Spec &s) {
             // With a count of 0 the table would take 256 * 4 bytes, while this file ends right
             // after its 54 header bytes.
             s.bpp = 8, s.pixels.clear();
         })},
    };
    for (const Case &c : kCases)
        EXPECT_FALSE(DecodeBmp(c.bytes)) << c.name;
}

TEST(BmpReader, EncodedImagesReadBackTheSame) {
    Image image(5, 3);
    // Each pixel gets its own colour and the channels grow at different rates, so flipped rows or
    // swapped channels show. Five pixels take 15 bytes, so each row also needs a byte of padding.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.SetRaw(x, y, static_cast<std::uint32_t>(x * 0x102030 + y * 0x050403));
    const auto back = DecodeBmp(EncodeBmp24(image));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, image);
}

} // namespace
} // namespace velmor
