// The analyser child and its drawing thread.
#include "ui/win32/MainVisFeed.h"

#include <algorithm>
#include <cstring>

namespace velmor::ui {
namespace {

constexpr char kVisClass[] = "VelmorVis";
constexpr char kSelfProperty[] = "VelmorVisFeed";
constexpr DWORD kStackBytes = 256 * 1024;

MainLayout LayoutOf(int bits) {
    return {(bits & 1) != 0, (bits & 2) != 0};
}
int BitsOf(MainLayout layout) {
    return (layout.shade ? 1 : 0) | (layout.doubleSize ? 2 : 0);
}

} // namespace

MainVisFeed::MainVisFeed(ConfigStore &config, std::function<SkinGdi *()> skin)
    : config_(config), skin_(std::move(skin)) {}

MainVisFeed::~MainVisFeed() {
    Stop();
    if (child_) {
        RemovePropA(child_, kSelfProperty);
        if (previousProc_)
            SetWindowLongPtrA(child_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
        DestroyWindow(child_);
    }
}

bool MainVisFeed::Create(HWND parent, HINSTANCE instance, MainLayout layout) {
    WNDCLASSA existing{};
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
    clearPending_ = true;
    if (!child_)
        return;
    const PixelRect r = VisChildRect(layout);
    SetWindowPos(child_, nullptr, r.x, r.y, r.width, r.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(child_, nullptr, FALSE);
}

void MainVisFeed::SetFrameSource(std::unique_ptr<AnalyzerFrameSource> source) {
    if (thread_ || !source)
        return;
    source_ = std::move(source);
}

void MainVisFeed::SetPlayback(bool playing, bool paused) {
    playing_ = playing;
    paused_ = paused;
}

void MainVisFeed::SetOutputTime(std::int32_t ms) {
    timeMs_ = ms;
    timeTick_ = GetTickCount();
}

void MainVisFeed::SetVisible(bool visible) { visible_ = visible; }

void MainVisFeed::Start() {
    if (thread_)
        return;
    clearPending_ = true;
    quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!quit_)
        return;
    thread_ = CreateThread(nullptr, kStackBytes, &ThreadEntry, this,
                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread_) {
        CloseHandle(quit_);
        quit_ = nullptr;
    }
}

void MainVisFeed::Stop() {
    if (!thread_)
        return;
    SetEvent(quit_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(quit_);
    thread_ = quit_ = nullptr;
}

DWORD WINAPI MainVisFeed::ThreadEntry(void *self) noexcept {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    try {
        static_cast<MainVisFeed *>(self)->Run();
    } catch (...) {
        // The analyser stops; the player goes on.
    }
    return 0;
}

void MainVisFeed::Run() {
    while (WaitForSingleObject(quit_, kVisTickMs) == WAIT_TIMEOUT)
        Tick();
}

void MainVisFeed::Tick() {
    const int mode = config_.Int(Key::sa);
    const bool drawing = mode != 0 && playing_ && !paused_ && visible_;
    const MainLayout layout = LayoutOf(layoutBits_);
    if (!drawing) {
        // Playback ended, or the idle area changed its size: the area is cleared once.
        if (!playing_ && (clearPending_.exchange(false) || wasDrawing_)) {
            {
                MutexLock guard(pictureLock_);
                drawer_.DrawVisualization({}, true, VisAreaFor(layout), VisStyle::From({}), picture_);
            }
            Show();
        }
        wasDrawing_ = drawing;
        return;
    }
    wasDrawing_ = true;
    const int refresh = std::max(config_.Int(Key::saref), 1);
    frameCounter_ = (frameCounter_ + 1) % refresh;
    const bool draw = frameCounter_ == 0;

    const std::int32_t t =
        timeMs_.load() + static_cast<std::int32_t>(GetTickCount() - timeTick_.load());
    const int kind = mode == 2 ? 2 : 1;
    AnalyzerFrame frame{};
    if (!source_->Frame(t, kind, frame))
        return;
    // 75 bytes and the zero bytes behind them; the oscilloscope takes the second half.
    std::array<std::uint8_t, 80> data{};
    std::copy_n(frame.begin() + (kind == 2 ? 75 : 0), 75, data.begin());

    VisStyle style;
    style.mode = kind;
    style.fire = config_.Int(Key::safire);
    style.falloff = config_.Int(Key::safalloff);
    style.peaks = config_.Int(Key::sa_peaks) != 0;
    style.peakFalloff = config_.Int(Key::sa_peak_falloff);
    {
        MutexLock guard(pictureLock_);
        drawer_.DrawVisualization(data, draw, VisAreaFor(layout), style, picture_);
    }
    if (draw)
        Show();
}

void MainVisFeed::Show() {
    SkinGdi *gdi = skin_();
    if (!gdi || !child_)
        return;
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
    RecursiveLock windowLock(gdi->WindowContextLock());
    RecursiveLock bitmapLock(gdi->BitmapLock());
    ::velmor::VisSurface *surface = gdi->Vis();
    if (!gdi->Loaded() || !surface)
        return;
    {
        MutexLock guard(pictureLock_);
        std::memcpy(surface->Pixels(), picture_.pixels.data(), picture_.pixels.size());
    }
    GdiFlush();
    const PixelSize size = VisAreaSize(VisAreaFor(LayoutOf(layoutBits_)));
    gdi->RealizePalette(dc);
    BitBlt(dc, 0, 0, size.width, size.height, surface->Dc(), 0, 0, SRCCOPY);
}

} // namespace velmor::ui
