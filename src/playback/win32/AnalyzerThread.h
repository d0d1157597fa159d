// The AnalyzerThread: created at start-up with a 256 KiB stack, it raises itself to the highest
// priority and steps the built-in analyser every 16 ms until the player ends.
#pragma once

#include "playback/Analyzer.h"
#include "base/ThreadSafety.h"
#include "base/win32/Handles.h"

#include <windows.h>


namespace velmor {

// Thread: Start, Attach and Stop on the UI thread. The analyser is attached once the player
// exists and detached before it goes; Attach waits for a step in progress, so an analyser
// observer must never wait for the UI thread.
class AnalyzerThread {
public:
    AnalyzerThread() = default;
    ~AnalyzerThread() { Stop(); }
    AnalyzerThread(const AnalyzerThread &) = delete;
    AnalyzerThread &operator=(const AnalyzerThread &) = delete;

    [[nodiscard]] bool Start();
    void Attach(Analyzer *analyzer);
    // The quit event, and the wait for the thread.
    void Stop();
    [[nodiscard]] bool Running() const { return thread_.Valid(); }

    static constexpr DWORD kStepMs = 16;
    static constexpr SIZE_T kStackBytes = 256 * 1024;

private:
    static DWORD WINAPI Entry(void *self) noexcept;
    void Run();

    KernelHandle quit_;
    KernelHandle thread_;
    Mutex lock_; // held through each step
    Analyzer *analyzer_ VELMOR_GUARDED_BY(lock_) = nullptr;
};

} // namespace velmor
