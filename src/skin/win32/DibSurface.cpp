// DIB sections for the composition surfaces and the visualization surface.
#include "skin/win32/DibSurface.h"

#include <algorithm>
#include <cstring>

namespace velmor {
namespace {

// Creates bitmaps whose pixels are ordinary memory and GDI drawing targets at once. Each surface's
// Create makes the DIB section and a memory DC, checks both together with the pixel pointer, and
// only then selects the bitmap. The object displaced by that selection is kept so that the
// destructor can put it back. The pixel pointers belong to the bitmaps and must not outlive them.
BITMAPINFOHEADER TopDown32(int width, int height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    return h;
}

} // namespace

std::unique_ptr<DibSurface> DibSurface::Create(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<DibSurface> s(new DibSurface);
    BITMAPINFO info{};
    info.bmiHeader = TopDown32(width, height);
    void *bits = nullptr;
    s->bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    s->dc_.Reset(CreateCompatibleDC(nullptr));
    // On failure s releases whichever handle was made; previous_ is still null, so the destructor
    // skips its reselect.
    if (!s->bitmap_ || !s->dc_ || !bits)
        return nullptr;
    s->bits_ = static_cast<std::uint32_t *>(bits);
    s->width_ = width;
    s->height_ = height;
    s->previous_ = SelectObject(s->dc_.Get(), s->bitmap_.Get());
    return s;
}

DibSurface::~DibSurface() {
    // GDI does not delete a bitmap that is still selected into a DC, so it is taken out here,
    // before the handle members are destroyed.
    if (dc_ && previous_)
        SelectObject(dc_.Get(), previous_);
}

PixelView DibSurface::View() {
    GdiFlush();
    // Rows of 32-bit pixels carry no padding, so the width is also the step from one row to the
    // next.
    return {bits_, width_, height_, width_};
}

Image DibSurface::Snapshot() {
    const PixelView v = View();
    Image image(width_, height_);
    std::copy(v.pixels, v.pixels + static_cast<std::ptrdiff_t>(width_) * height_, image.Pixels().begin());
    return image;
}

std::unique_ptr<VisSurface> VisSurface::Create(const VisColours &colours) {
    std::unique_ptr<VisSurface> s(new VisSurface);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = kWidth;
    info.header.biHeight = kHeight; // bottom-up
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = static_cast<DWORD>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        info.colours[i] = {colours[i].b, colours[i].g, colours[i].r, 0};
    void *bits = nullptr;
    s->bitmap_.Reset(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info),
                                      DIB_RGB_COLORS, &bits, nullptr, 0));
    s->dc_.Reset(CreateCompatibleDC(nullptr));
    if (!s->bitmap_ || !s->dc_ || !bits)
        return nullptr;
    s->bits_ = static_cast<std::uint8_t *>(bits);
    // DIB rows are padded to 4 bytes; 152 is a multiple of 4, so 152 * 32 = 4864 bytes cover the
    // whole bitmap.
    std::memset(s->bits_, 0, static_cast<std::size_t>(kWidth) * kHeight);
    s->previous_ = SelectObject(s->dc_.Get(), s->bitmap_.Get());
    return s;
}

VisSurface::~VisSurface() {
    if (dc_ && previous_)
        SelectObject(dc_.Get(), previous_);
}

void VisSurface::SetColours(const VisColours &colours) {
    RGBQUAD table[kVisColourCount];
    for (std::size_t i = 0; i < colours.size(); ++i)
        table[i] = {colours[i].b, colours[i].g, colours[i].r, 0};
    // This acts on the DIB selected into the DC, so it relies on the selection made in Create. The
    // pixels are indices and stay as they are; later blits show them in the new colours.
    SetDIBColorTable(dc_.Get(), 0, static_cast<UINT>(colours.size()), table);
}

BitmapHandle CreateBitmapOf(const Image &image) {
    BITMAPINFO info{};
    info.bmiHeader = TopDown32(image.Width(), image.Height());
    void *bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (bitmap && bits)
        std::copy(image.Pixels().begin(), image.Pixels().end(), static_cast<std::uint32_t *>(bits));
    return bitmap;
}

} // namespace velmor
