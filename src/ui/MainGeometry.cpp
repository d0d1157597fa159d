// The main window's layouts in numbers.
#include "ui/MainGeometry.h"

namespace velmor::ui {
namespace {

constexpr int Scale(bool doubleSize) { return doubleSize ? 2 : 1; }

// Halving that rounds toward minus infinity, so positions left of the window (a captured
// drag) stay left of it.
constexpr int HalfDown(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

} // namespace

PixelSize VisAreaSize(VisArea area) {
    switch (area) {
    case VisArea::Normal:
        return {76, 16};
    case VisArea::Double:
        return {152, 32};
    case VisArea::Shade:
        return {38, 5};
    case VisArea::ShadeDouble:
        return {76, 10};
    }
    // Reached only by a value outside the enumerators, which is treated as Normal.
    return {76, 16};
}

PixelSize WindowSize(MainLayout layout) {
    const int s = Scale(layout.doubleSize);
    return {kMainWidth * s, (layout.shade ? kShadeHeight : kMainHeight) * s};
}

// Only the position is scaled, since VisAreaSize already returns the doubled size. Normal mode at
// double size gives {48, 86, 152, 32}; scaling the size too would make it 304x64.
PixelRect VisChildRect(MainLayout layout) {
    const PixelSize size = VisAreaSize(VisAreaFor(layout));
    const PixelPoint at = layout.shade ? PixelPoint{79, 5} : PixelPoint{24, 43};
    const int s = Scale(layout.doubleSize);
    return {at.x * s, at.y * s, size.width, size.height};
}

PixelSize CompositionSize(MainLayout layout) {
    return {kMainWidth, layout.shade ? kShadeHeight : kMainHeight};
}

// With plain division, window x -1 would become 0 and land inside the window; HalfDown keeps it at
// -1, and turns -3 into -2.
PixelPoint ToSkin(PixelPoint window, bool doubleSize) {
    if (!doubleSize)
        return window;
    return {HalfDown(window.x), HalfDown(window.y)};
}

PixelPoint ToWindow(PixelPoint skin, bool doubleSize) {
    const int s = Scale(doubleSize);
    return {skin.x * s, skin.y * s};
}

// Skin bounds are inclusive, so each extent needs the +1 before scaling: {5, 3, 17, 13} at double
// size becomes x 10, y 6, width 26, height 22.
PixelRect ToWindow(SkinRect skin, bool doubleSize) {
    const int s = Scale(doubleSize);
    return {skin.left * s, skin.top * s, (skin.right - skin.left + 1) * s,
            (skin.bottom - skin.top + 1) * s};
}

} // namespace velmor::ui
