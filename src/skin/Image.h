// The raster every skin bitmap and surface is held in: 32-bit pixels 0x00RRGGBB, rows top-down,
// which is also the memory layout of a top-down 32-bit Windows DIB section, so the Win32 side
// draws into its surfaces with the same code the native tests use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmor {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

inline constexpr std::uint32_t PackRgb(Rgb c) {
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}
inline constexpr Rgb UnpackRgb(std::uint32_t p) {
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p)};
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect &, const Rect &) = default;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A non-owning view of pixels: a whole Image or the memory of a DIB section.
struct PixelView {
    std::uint32_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0; // in pixels
};

class Image {
public:
    Image() = default;
    Image(int width, int height, std::uint32_t fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    // Bounds-checked: nullopt outside the image.
    std::optional<Rgb> PixelAt(int x, int y) const;
    // Unchecked.
    std::uint32_t Raw(int x, int y) const { return pixels_[Index(x, y)]; }
    void SetRaw(int x, int y, std::uint32_t p) { pixels_[Index(x, y)] = p; }

    PixelView View() { return {pixels_.data(), width_, height_, width_}; }
    const std::vector<std::uint32_t> &Pixels() const { return pixels_; }
    std::vector<std::uint32_t> &Pixels() { return pixels_; }

    // Tightly packed R, G, B bytes, rows top-down (what an RGB screenshot holds).
    std::vector<std::uint8_t> ToRgbBytes() const;

    friend bool operator==(const Image &, const Image &) = default;

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// ---- blitting; every operation clips to both the source and the target ----

// Copies the w x h rectangle at (sx,sy) of src to (dx,dy) of dst. Parts whose source lies
// outside src (a skin bitmap smaller than its layout) leave the target unchanged.
void Blit(PixelView dst, int dx, int dy, const Image &src, int sx, int sy, int w, int h);
// Stretches (sx,sy) sw x sh of src into (dx,dy) dw x dh by nearest pixel: target column i reads
// source column sx + i * sw / dw (rows alike). Source pixels outside src leave the target
// unchanged.
void StretchBlit(PixelView dst, int dx, int dy, int dw, int dh, const Image &src, int sx, int sy,
                 int sw, int sh);
void Fill(PixelView dst, Rect r, std::uint32_t colour);
// Every pixel of r in src as a 2x2 block at (2x, 2y) of dst: the double-size presentation.
void DoubleInto(PixelView dst, const Image &src, Rect r);
void DoubleInto(PixelView dst, PixelView src, Rect r);
Image Doubled(const Image &src);
// The sub-image at r (parts outside src are black).
Image Crop(const Image &src, Rect r);

} // namespace velmor
