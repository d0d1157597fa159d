// Raster copies with clipping on both sides, so no skin bitmap is ever read past its edge.
#include "skin/Image.h"

#include <algorithm>

namespace velmor {

// Negative sizes become 0, so the image is empty instead of asking for a huge allocation. The
// pixel count uses the clamped members, which works because width_ and height_ are declared before
// pixels_ and so initialised first.
Image::Image(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

std::optional<Rgb> Image::PixelAt(int x, int y) const {
    // The test must precede Index, which casts to an unsigned type: a negative coordinate would
    // turn into a huge offset.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return std::nullopt;
    return UnpackRgb(pixels_[Index(x, y)]);
}

std::vector<std::uint8_t> Image::ToRgbBytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels_.size() * 3);
    for (const std::uint32_t p : pixels_) {
        // The casts keep the low byte of each shift, so the unused top byte of the pixel is
        // dropped: 0x00123456 gives 12, 34, 56 in hex.
        out.push_back(static_cast<std::uint8_t>(p >> 16));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
        out.push_back(static_cast<std::uint8_t>(p));
    }
    return out;
}

void Blit(PixelView dst, int dx, int dy, const Image &src, int sx, int sy, int w, int h) {
    // Clip against the source first, moving the target along, then against the target.
    if (sx < 0) {
        // sx is negative here and must be reset last, since w and dx are computed from it. With sx
        // = -3, w = 10, dx = 5 the copy becomes sx = 0, w = 7, dx = 8.
        w += sx, dx -= sx, sx = 0;
    }
    if (sy < 0) {
        h += sy, dy -= sy, sy = 0;
    }
    w = std::min(w, src.Width() - sx);
    h = std::min(h, src.Height() - sy);
    if (dx < 0) {
        // Moving sx right by the amount taken off w leaves sx + w unchanged, so the source limit
        // applied above still holds.
        w += dx, sx -= dx, dx = 0;
    }
    if (dy < 0) {
        h += dy, sy -= dy, dy = 0;
    }
    w = std::min(w, dst.width - dx);
    h = std::min(h, dst.height - dy);
    // A rectangle wholly outside either side ends up with a zero or negative size, and must stop
    // here before any pointer is formed from it.
    if (w <= 0 || h <= 0)
        return;
    for (int row = 0; row < h; ++row) {
        const std::uint32_t *from = &src.Pixels()[static_cast<std::size_t>(sy + row) *
                                                      static_cast<std::size_t>(src.Width()) +
                                                  static_cast<std::size_t>(sx)];
        std::uint32_t *to = dst.pixels + (dy + row) * dst.stride + dx;
        std::copy(from, from + w, to);
    }
}

void StretchBlit(PixelView dst, int dx, int dy, int dw, int dh, const Image &src, int sx, int sy,
                 int sw, int sh) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    for (int j = 0; j < dh; ++j) {
        const int ty = dy + j;
        // The product is taken in 64 bits so that large sizes cannot overflow. Clipping is per
        // pixel, leaving the scale unaffected: sh = 3 and dh = 6 read rows 0, 0, 1, 1, 2, 2
        // whatever part is visible.
        const int fy = sy + static_cast<int>(static_cast<long long>(j) * sh / dh);
        if (ty < 0 || ty >= dst.height || fy < 0 || fy >= src.Height())
            continue;
        for (int i = 0; i < dw; ++i) {
            const int tx = dx + i;
            const int fx = sx + static_cast<int>(static_cast<long long>(i) * sw / dw);
            if (tx < 0 || tx >= dst.width || fx < 0 || fx >= src.Width())
                continue;
            dst.pixels[ty * dst.stride + tx] = src.Raw(fx, fy);
        }
    }
}

void Fill(PixelView dst, Rect r, std::uint32_t colour) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, dst.width), y1 = std::min(r.y + r.h, dst.height);
    for (int y = y0; y < y1; ++y)
        std::fill(dst.pixels + y * dst.stride + x0, dst.pixels + y * dst.stride + x1, colour);
}

namespace {

// Takes a bare pointer and stride so that both DoubleInto overloads share it. r is in source
// pixels, and a partial r lands where a full redraw would put it.
void DoubleRows(PixelView dst, const std::uint32_t *src, int width, int height,
                std::ptrdiff_t stride, Rect r) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    // Halving the target width rounds down, so column 2x + 1 always exists: a target 275 wide
    // takes 137 source columns and its last column is not written.
    const int x1 = std::min({r.x + r.w, width, dst.width / 2});
    const int y1 = std::min({r.y + r.h, height, dst.height / 2});
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t *from = src + y * stride;
        std::uint32_t *top = dst.pixels + (2 * y) * dst.stride;
        std::uint32_t *bottom = top + dst.stride;
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = from[x];
            top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = p;
        }
    }
}

} // namespace

void DoubleInto(PixelView dst, PixelView src, Rect r) {
    DoubleRows(dst, src.pixels, src.width, src.height, src.stride, r);
}

void DoubleInto(PixelView dst, const Image &src, Rect r) {
    DoubleRows(dst, src.Pixels().data(), src.Width(), src.Height(), src.Width(), r);
}

Image Doubled(const Image &src) {
    Image out(src.Width() * 2, src.Height() * 2);
    DoubleInto(out.View(), src, {0, 0, src.Width(), src.Height()});
    return out;
}

Image Crop(const Image &src, Rect r) {
    // The new image starts as zeros, which is the black that remains wherever Blit clips r against
    // src.
    Image out(r.w, r.h);
    Blit(out.View(), 0, 0, src, r.x, r.y, r.w, r.h);
    return out;
}

} // namespace velmor
