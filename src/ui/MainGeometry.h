// The main window's sizes in its four layouts (normal or windowshade, at 1x or double size),
// the place of the visualization child, and the conversions between window pixels and skin
// pixels. At double size everything is composed at 1x and stretched x2.
#pragma once

#include "ui/MainHitTable.h"

namespace velmor::ui {

inline constexpr int kMainWidth = 275;
inline constexpr int kMainHeight = 116;
inline constexpr int kShadeHeight = 14;

struct PixelSize {
    int width, height;
    friend constexpr bool operator==(PixelSize, PixelSize) = default;
};
struct PixelPoint {
    int x, y;
    friend constexpr bool operator==(PixelPoint, PixelPoint) = default;
};
struct PixelRect {
    int x, y, width, height;
    friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

struct MainLayout {
    bool shade = false;
    bool doubleSize = false;
    friend constexpr bool operator==(MainLayout, MainLayout) = default;
};

// The built-in visualization's four area sizes.
enum class VisArea : int {
    Normal,      // 76x16
    Double,      // 152x32, the normal picture with every pixel as a 2x2 block
    Shade,       // 38x5
    ShadeDouble, // 76x10, drawn at that resolution
};
[[nodiscard]] constexpr VisArea VisAreaFor(MainLayout layout) {
    if (layout.shade)
        return layout.doubleSize ? VisArea::ShadeDouble : VisArea::Shade;
    return layout.doubleSize ? VisArea::Double : VisArea::Normal;
}
[[nodiscard]] PixelSize VisAreaSize(VisArea area);

// The window's client size in window pixels.
[[nodiscard]] PixelSize WindowSize(MainLayout layout);
// The visualization child's rectangle in the main window, in window pixels.
[[nodiscard]] PixelRect VisChildRect(MainLayout layout);
// The size of the composition rectangle presented for a complete redraw (skin pixels).
[[nodiscard]] PixelSize CompositionSize(MainLayout layout);

// A mouse position in window pixels to skin pixels (halved, rounding down, at double size).
[[nodiscard]] PixelPoint ToSkin(PixelPoint window, bool doubleSize);
// A skin point or rectangle to window pixels.
[[nodiscard]] PixelPoint ToWindow(PixelPoint skin, bool doubleSize);
[[nodiscard]] PixelRect ToWindow(SkinRect skin, bool doubleSize);

// Where the main window's own menus open, in skin pixels (ToWindow doubles them).
inline constexpr PixelPoint kMainMenuAnchor = {6, 13};
inline constexpr PixelPoint kOptionsMenuAnchor = {14, 25};
inline constexpr PixelPoint kVisualizationMenuAnchor = {14, 56};

} // namespace velmor::ui
