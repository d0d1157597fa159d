// The analyser child and its drawing thread.
#include "ui/win32/MainVisFeed.h"

#include <algorithm>
#include <cstring>

namespace velmor::ui {
namespace {

// Turns analyser frames into a small 8-bit picture and shows it in a child window of the main
// window. OnAnalyzerFrame draws into picture_ under pictureLock_, then Show fetches the child's DC
// and PaintChild copies the picture through the skin's surface to the window. WM_PAINT also ends
// in PaintChild, so a repaint shows the last picture without advancing the falloffs. Create must
// come before Start for the first cleared picture to be visible, and Stop ends the frames before
// the window is destroyed.
constexpr char kVisClass[] = "VelmorVis";
constexpr char kSelfProperty[] = "VelmorVisFeed";

MainLayout LayoutOf(int bits) {
    return {(bits & 1) != 0, (bits & 2) != 0};
}
// Bit 0 is windowshade and bit 1 double size, so both together give 3, which LayoutOf turns back
// into the same layout.
int BitsOf(MainLayout layout) {
    return (layout.shade ? 1 : 0) | (layout.doubleSize ? 2 : 0);
}

} // namespace

MainVisFeed::MainVisFeed(ConfigStore &config, std::function<SkinGdi *()> skin,
                         AnalyzerFeed &feed)
    : config_(config), skin_(std::move(skin)), feed_(feed) {}

MainVisFeed::~MainVisFeed() {
    // Comes first, so no frame is still being drawn to the child while it is taken apart.
    Stop();
    if (child_) {
        // The property and the window procedure are undone before DestroyWindow, so the messages
        // it sends no longer reach this object.
        RemovePropA(child_, kSelfProperty);
        if (previousProc_)
            SetWindowLongPtrA(child_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
        DestroyWindow(child_);
    }
}

bool MainVisFeed::Create(HWND parent, HINSTANCE instance, MainLayout layout) {
    WNDCLASSA existing{};
    // Registering the same class twice for one instance fails, so an existing one is reused.
    if (!GetClassInfoA(instance, kVisClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.lpszClassName = kVisClass;
        RegisterClassA(&wc);
    }
    layoutBits_ = BitsOf(layout);
    const PixelRect r = VisChildRect(layout);
    child_ = CreateWindowExA(0, kVisClass, "", WS_CHILD | WS_VISIBLE, r.x, r.y, r.width, r.height,
                             parent, nullptr, instance, nullptr);
    if (!child_)
        return false;
    placed_ = r;
    // ChildProcedure finds its object through this property, so it is set before that procedure is
    // installed.
    SetPropA(child_, kSelfProperty, this);
    previousProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(child_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildProcedure)));
    return true;
}

LRESULT CALLBACK MainVisFeed::ChildProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) noexcept {
    auto *self = static_cast<MainVisFeed *>(GetPropA(hwnd, kSelfProperty));
    if (!self)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCHITTEST:
        // The mouse goes through to the main window (same thread), at its own coordinates.
        return HTTRANSPARENT;
    // Claims the background as erased, which avoids a flash before PaintChild copies the picture
    // over it.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        // PaintChild takes the window-context lock around the paint.
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hwnd, &ps)) {
            self->PaintChild(dc);
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    default:
        return CallWindowProcA(self->previousProc_, hwnd, message, wParam, lParam);
    }
}

void MainVisFeed::SetLayout(MainLayout layout) {
    layoutBits_ = BitsOf(layout);
    if (!child_)
        return;
    // Each window call costs under Wine: the child moves only when its rectangle changes.
    if (const PixelRect r = VisChildRect(layout); r != placed_) {
        SetWindowPos(child_, nullptr, r.x, r.y, r.width, r.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        placed_ = r;
    }
    // Playing, the next frame draws the new size; stopped, the idle area is cleared at it.
    if (!playing_)
        DrawCleared();
    InvalidateRect(child_, nullptr, FALSE);
}

void MainVisFeed::SetPlaying(bool playing) {
    playing_ = playing;
}

void MainVisFeed::SetVisible(bool visible) { visible_ = visible; }

void MainVisFeed::Start() {
    if (observing_)
        return;
    observing_ = true;
    // Done before the observer is added, so clearing cannot wipe out the first frame.
    DrawCleared();
    feed_.AddObserver(*this);
}

void MainVisFeed::Stop() {
    if (!observing_)
        return;
    // Waits for a frame being drawn on the analyser thread.
    feed_.RemoveObserver(*this);
    observing_ = false;
}

void MainVisFeed::OnAnalyzerFrame(const AnalyzerFrame &frame) {
    if (!visible_)
        return;
    // 75 bytes and the zero bytes behind them.
    std::array<std::uint8_t, 80> data{};
    std::copy(frame.values.begin(), frame.values.end(), data.begin());
    // Filled anew for each frame, so a changed setting takes effect with the next one.
    VisStyle style;
    style.mode = frame.kind == AnalyzerKind::Oscilloscope ? 2 : 1;
    style.fire = config_.Int(Key::safire);
    style.falloff = config_.Int(Key::safalloff);
    style.peaks = config_.Int(Key::sa_peaks) != 0;
    style.peakFalloff = config_.Int(Key::sa_peak_falloff);
    {
        MutexLock guard(pictureLock_);
        drawer_.DrawVisualization(data, frame.refresh, VisAreaFor(LayoutOf(layoutBits_)), style,
                                  picture_);
    }
    // Without refresh the drawer only advanced its falloffs and the picture is unchanged, so there
    // is nothing to show.
    if (frame.refresh)
        Show();
}

void MainVisFeed::OnAnalyzerCleared() {
    DrawCleared();
}

void MainVisFeed::DrawCleared() {
    {
        MutexLock guard(pictureLock_);
        // Empty data with drawing on clears the area at the current size.
        drawer_.DrawVisualization({}, true, VisAreaFor(LayoutOf(layoutBits_)), VisStyle::From({}),
                                  picture_);
    }
    Show();
}

void MainVisFeed::Show() {
    SkinGdi *gdi = skin_();
    if (!gdi || !child_)
        return;
    // The locks are taken in the order drawing, window context, bitmap, picture; code that needs
    // several of them must keep to it.
    VisDrawingScope drawing(gdi->VisDrawing());
    RecursiveLock windowLock(gdi->WindowContextLock());
    WindowDc dc(child_);
    if (!dc.Get())
        return;
    PaintChild(dc.Get());
}

void MainVisFeed::PaintChild(HDC dc) {
    SkinGdi *gdi = skin_();
    if (!gdi)
        return;
    // Show already holds this lock, while WM_PAINT arrives without it; being recursive, it can be
    // taken on both paths.
    RecursiveLock windowLock(gdi->WindowContextLock());
    RecursiveLock bitmapLock(gdi->BitmapLock());
    ::velmor::VisSurface *surface = gdi->Vis();
    if (!gdi->Loaded() || !surface)
        return;
    {
        MutexLock guard(pictureLock_);
        // Copies all 152 x 32 = 4864 bytes whatever the area, so the skin's surface must have the
        // same size and row order.
        std::memcpy(surface->Pixels(), picture_.pixels.data(), picture_.pixels.size());
    }
    GdiFlush();
    const PixelSize size = VisAreaSize(VisAreaFor(LayoutOf(layoutBits_)));
    gdi->RealizePalette(dc);
    // Every area is drawn at the picture's top-left corner, so copying its size from 0, 0 fits
    // each layout.
    BitBlt(dc, 0, 0, size.width, size.height, surface->Dc(), 0, 0, SRCCOPY);
}

} // namespace velmor::ui
