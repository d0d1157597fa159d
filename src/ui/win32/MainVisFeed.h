// The built-in analyser and oscilloscope of the main window: the borderless "VelmorVis" child
// that shows the visualization surface, drawn from the player's analyser frames on the analyser
// thread (the frames bring the idle animation themselves where no analysed audio matches the
// output time).
#pragma once

#include "base/ThreadSafety.h"
#include "config/ConfigStore.h"
#include "playback/AnalyzerFeed.h"
#include "skin/win32/SkinGdi.h"
#include "ui/MainGeometry.h"
#include "ui/VisDrawer.h"

#include <windows.h>

#include <atomic>
#include <functional>

namespace velmor::ui {

// UI thread, except the frames (the analyser thread). The child exists from Create to the
// destructor; frames are drawn from Start to Stop (Stop before the skin's bitmaps unload).
class MainVisFeed final : private AnalyzerFrameObserver {
public:
    MainVisFeed(ConfigStore &config, std::function<SkinGdi *()> skin, AnalyzerFeed &feed);
    ~MainVisFeed();
    MainVisFeed(const MainVisFeed &) = delete;
    MainVisFeed &operator=(const MainVisFeed &) = delete;

    // The child of parent at the layout's place ("VelmorVis", registered here if missing).
    bool Create(HWND parent, HINSTANCE instance, MainLayout layout);
    [[nodiscard]] HWND Child() const { return child_; }
    void SetLayout(MainLayout layout);

    void Start();
    void Stop();

    // What the UI thread tells the drawing: whether an item plays (stopped, the area shows
    // cleared), whether the main window can show anything (shown, not minimized, not switched
    // off).
    void SetPlaying(bool playing);
    void SetVisible(bool visible);

    // WM_PAINT of the child: the surface's area as last drawn.
    void PaintChild(HDC dc);

private:
    static LRESULT CALLBACK ChildProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam) noexcept;
    // ---- AnalyzerFrameObserver (the analyser thread) ----
    void OnAnalyzerFrame(const AnalyzerFrame &frame) override;
    void OnAnalyzerCleared() override;
    // The area drawn cleared for the current layout, and shown.
    void DrawCleared();
    // Copies the drawn picture into the skin's vis surface and onto the child.
    void Show();

    ConfigStore &config_;
    std::function<SkinGdi *()> skin_;
    HWND child_ = nullptr;
    PixelRect placed_{}; // the child's rectangle as last placed
    WNDPROC previousProc_ = nullptr;
    std::atomic<int> layoutBits_{0}; // bit 0 shade, bit 1 double size

    AnalyzerFeed &feed_;
    bool observing_ = false;
    // The drawing's own picture; the skin's surface gets a copy of it for each showing.
    Mutex pictureLock_;
    VisDrawer drawer_ VELMOR_GUARDED_BY(pictureLock_);
    VisSurface picture_ VELMOR_GUARDED_BY(pictureLock_);

    std::atomic<bool> playing_{false};
    std::atomic<bool> visible_{false};
};

} // namespace velmor::ui
