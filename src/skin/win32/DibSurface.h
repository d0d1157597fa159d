// Off-screen surfaces as DIB sections selected into memory DCs. The 32-bit ones are top-down,
// so their memory is a PixelView the compositor draws into, and GDI (TrueType text, the
// presentation blits) works on the same pixels. The 8-bit one is the visualization surface.
#pragma once

#include "skin/Image.h"
#include "skin/SkinTextFiles.h"
#include "base/win32/Handles.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace velmor {

class DibSurface {
public:
    // nullptr when the system refuses the bitmap.
    static std::unique_ptr<DibSurface> Create(int width, int height);
    ~DibSurface();
    DibSurface(const DibSurface &) = delete;
    DibSurface &operator=(const DibSurface &) = delete;

    HDC Dc() const { return dc_.Get(); }
    HBITMAP Bitmap() const { return bitmap_.Get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Flushes GDI's batch first, so the memory holds what GDI drew.
    PixelView View();
    // A copy of the pixels as an Image.
    Image Snapshot();

private:
    DibSurface() = default;
    MemoryDcHandle dc_;
    BitmapHandle bitmap_;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t *bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The visualization surface: 152 x 32, 8 bits, bottom-up (row 0 of the memory is the bottom
// line), its colour table the 24 visualization colours (blue, green, red, 0).
class VisSurface {
public:
    static constexpr int kWidth = 152;
    static constexpr int kHeight = 32;
    static std::unique_ptr<VisSurface> Create(const VisColours &colours);
    ~VisSurface();
    VisSurface(const VisSurface &) = delete;
    VisSurface &operator=(const VisSurface &) = delete;

    HDC Dc() const { return dc_.Get(); }
    // kWidth bytes a row, bottom row first.
    std::uint8_t *Pixels() const { return bits_; }
    void SetColours(const VisColours &colours);

private:
    VisSurface() = default;
    MemoryDcHandle dc_;
    BitmapHandle bitmap_;
    HGDIOBJ previous_ = nullptr;
    std::uint8_t *bits_ = nullptr;
};

// A 32-bit DIB section holding the image (top-down), for plug-ins that ask for a skin bitmap;
// the caller owns it.
BitmapHandle CreateBitmapOf(const Image &image);

} // namespace velmor
