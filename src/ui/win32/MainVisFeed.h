// The built-in analyser and oscilloscope of the main window: the borderless "VelmorVis" child
// that shows the visualization surface, and the thread that draws into it every 16 ms from the
// analyser frames (the idle animation where no analysed audio matches the output time).
#pragma once

#include "base/ThreadSafety.h"
#include "config/ConfigStore.h"
#include "skin/win32/SkinGdi.h"
#include "ui/AnalyzerIdle.h"
#include "ui/MainGeometry.h"
#include "ui/VisDrawer.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace velmor::ui {

// Where the analyser frames come from. Called on the feed's thread only.
class AnalyzerFrameSource {
public:
    virtual ~AnalyzerFrameSource() = default;
    // The 150-byte frame (75 spectrum bytes, then 75 oscilloscope bytes) for output time t in
    // ms and the wanted kind (1 spectrum, 2 oscilloscope); false: nothing to draw this tick.
    virtual bool Frame(std::int32_t t, int kind, AnalyzerFrame &frame) = 0;
};

// The idle animation alone: what the analyser shows while no analysed audio reaches it.
class IdleAnalyzerFrames final : public AnalyzerFrameSource {
public:
    bool Frame(std::int32_t, int, AnalyzerFrame &frame) override {
        frame = idle_.Next();
        return true;
    }

private:
    AnalyzerIdleAnimation idle_;
};

inline constexpr int kVisTickMs = 16;

// UI thread, except the drawing thread inside. The child exists from Create to the
// destructor; the thread runs from Start to Stop (Stop before the skin's bitmaps unload).
class MainVisFeed {
public:
    MainVisFeed(ConfigStore &config, std::function<SkinGdi *()> skin);
    ~MainVisFeed();
    MainVisFeed(const MainVisFeed &) = delete;
    MainVisFeed &operator=(const MainVisFeed &) = delete;

    // The child of parent at the layout's place ("VelmorVis", registered here if missing).
    bool Create(HWND parent, HINSTANCE instance, MainLayout layout);
    [[nodiscard]] HWND Child() const { return child_; }
    void SetLayout(MainLayout layout);

    void Start();
    void Stop();
    // Replaces the frame source (before Start, or between Stop and Start).
    void SetFrameSource(std::unique_ptr<AnalyzerFrameSource> source);

    // What the UI thread tells the drawing: playback state, the output time as of now, whether
    // the main window can show anything (shown, not minimized, not switched off).
    void SetPlayback(bool playing, bool paused);
    void SetOutputTime(std::int32_t ms);
    void SetVisible(bool visible);

    // WM_PAINT of the child: the surface's area as last drawn.
    void PaintChild(HDC dc);

private:
    static DWORD WINAPI ThreadEntry(void *self) noexcept;
    static LRESULT CALLBACK ChildProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam) noexcept;
    void Run();
    void Tick();
    // Copies the drawn picture into the skin's vis surface and onto the child.
    void Show();

    ConfigStore &config_;
    std::function<SkinGdi *()> skin_;
    HWND child_ = nullptr;
    WNDPROC previousProc_ = nullptr;
    std::atomic<int> layoutBits_{0}; // bit 0 shade, bit 1 double size

    std::unique_ptr<AnalyzerFrameSource> source_ = std::make_unique<IdleAnalyzerFrames>();
    // The drawing thread's own picture; the skin's surface gets a copy of it for each showing.
    Mutex pictureLock_;
    VisDrawer drawer_ VELMOR_GUARDED_BY(pictureLock_);
    VisSurface picture_ VELMOR_GUARDED_BY(pictureLock_);

    std::atomic<bool> playing_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> visible_{false};
    std::atomic<std::int32_t> timeMs_{0};
    std::atomic<std::uint32_t> timeTick_{0};
    std::atomic<bool> clearPending_{true}; // the idle area is drawn cleared
    bool wasDrawing_ = false;
    int frameCounter_ = 0;

    HANDLE quit_ = nullptr;
    HANDLE thread_ = nullptr;
};

} // namespace velmor::ui
