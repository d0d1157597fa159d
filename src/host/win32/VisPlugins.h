// The visualization plug-in host: runs one module of a "vis_*.dll" (velmorVisGetHeader, any
// header version, getModule by index) on a thread of its own, the VisThread, which hands the
// module, frame by frame, the vis data that matches the output time plus the module's latency.
// init, render and quit run inside the fault guard (`no_visseh` bit value 1 turns it off).
#pragma once

#include "base/ThreadSafety.h"
#include "host/PluginHostRules.h"
#include "host/win32/FaultGuard.h"
#include "playback/PlaybackController.h"
#include "playback/VisData.h"
#include "base/win32/Handles.h"
#include "velmor/VisModule.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

class ConfigStore;

struct VisHostContext {
    ConfigStore &config; // visplugin_name, visplugin_num, visplugin_priority, disvis, sa
    VisData &vis;
    std::u16string visDir;
    std::function<FaultPolicy()> faultPolicy; // read at each start
    std::function<HWND()> mainWindow;         // may give null
    // The playing module's output time (any thread), and the play state.
    std::function<std::optional<std::int32_t>()> outputTime;
    std::function<PlayStatus()> playState;
    // SetAnalyzerMode: the built-in analyser off while a module runs ("disvis"), "sa" after.
    std::function<void(int)> setAnalyzerMode;
};

// The thread priority (THREAD_PRIORITY_*) for "visplugin_priority".
[[nodiscard]] int VisThreadPriority(int setting);

// Thread: Start, Stop and ApplyPriority on the UI thread; Running on any thread.
class VisPluginHost {
public:
    explicit VisPluginHost(VisHostContext context);
    ~VisPluginHost();
    VisPluginHost(const VisPluginHost &) = delete;
    VisPluginHost &operator=(const VisPluginHost &) = delete;

    // StartVisPlugin: spec is "file,index", or none for the configuration. A running module is
    // stopped first; nothing starts while one is being stopped or when no name is configured.
    void Start(std::optional<std::u16string_view> spec = std::nullopt);
    // StopVisPlugin: the stop flag, then a wait that keeps this thread's messages moving (so a
    // module's window can close), then one without limit.
    void Stop();
    // A module's thread is running (it may still be loading, or ending by itself).
    [[nodiscard]] bool Running() const { return running_.load(); }
    // "visplugin_priority" again, for a running thread.
    void ApplyPriority();

private:
    static DWORD WINAPI ThreadEntry(void *self) noexcept;
    void Run(const VisPluginChoice &choice);
    // The module's loop; false when it ended on a fault (the library then stays mapped).
    bool RenderLoop(VisModule &module);
    void ReleaseThread();

    VisHostContext context_;
    KernelHandle thread_;
    KernelHandle stopEvent_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    FaultPolicy policy_;     // of the start
    VisPluginChoice choice_; // of the start, read by the thread
    Mutex moduleLock_; // the module record while the thread works with it
    VisModule *module_ VELMOR_GUARDED_BY(moduleLock_) = nullptr;
};

} // namespace velmor
