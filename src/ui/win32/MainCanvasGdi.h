// The main window's canvas over the skin's GDI side: each element group is drawn by the
// compositor onto the composition surface (the song title in TrueType by GDI on the same
// surface) and its rectangle presented to the window, at double size through the doubled
// surface. UI thread.
#pragma once

#include "skin/win32/SkinGdi.h"
#include "ui/MainFace.h"

#include <windows.h>

#include <functional>

namespace velmor::ui {

// The rectangle an element group covers on the composition surface (skin pixels).
[[nodiscard]] Rect ElementRect(MainElement element, MainLayout layout);

class MainCanvasGdi final : public MainCanvas {
public:
    // skin: the loaded skin's GDI side, or null while there is none.
    MainCanvasGdi(HWND window, std::function<SkinGdi *()> skin)
        : window_(window), skin_(std::move(skin)) {}

    void Suspend() override { ++suspended_; }
    void Resume() override;
    void Draw(MainElement element, const MainFace &face) override;

    // WM_PAINT: the update rectangle from the composition (or doubled) surface.
    void Paint(HDC dc, const RECT &update, MainLayout layout);
    // Presents a rectangle of skin pixels now (unless suspended).
    void Present(Rect r, MainLayout layout);

private:
    void DrawSongTitle(SkinGdi &gdi, DibSurface &surface, const MainFace &face);

    HWND window_;
    std::function<SkinGdi *()> skin_;
    int suspended_ = 0;
    MainLayout layout_{}; // of the last drawing, for the presentation after Resume
};

} // namespace velmor::ui
