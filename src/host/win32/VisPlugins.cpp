// The vis plug-in host: the start and stop rules and the VisThread that runs the module.
#include "host/win32/VisPlugins.h"

#include "config/ConfigStore.h"
#include "platform/CodePage.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <cstring>

namespace velmor {
namespace {

// Indexed by the result of VisPriorityLevel, lowest first; the order of the five values is the
// meaning of the level.
constexpr int kThreadPriorities[] = {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                                     THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
                                     THREAD_PRIORITY_HIGHEST};
// StopVisPlugin: 200 waits of 10 ms with the messages dispatched, then without limit.
constexpr int kStopWaits = 200;
constexpr DWORD kStopWaitMs = 10;
// Class atom of the system dialog class.
constexpr ATOM kDialogClassAtom = 32770;

bool IsDialogWindow(HWND window) {
    // GetForegroundWindow may give null, which counts as no dialog here.
    return window && GetClassLongPtrW(window, GCW_ATOM) == kDialogClassAtom;
}

void DispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Not ours to take: the loop that waits for it gets it back.
            PostQuitMessage(static_cast<int>(msg.wParam));
            // Returning at once matters: another PeekMessageW would fetch the quit message just
            // posted, and the loop would never end.
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

int VisThreadPriority(int setting) {
    // The index is not checked here, so VisPriorityLevel has to bring every setting into 0 to 4.
    return kThreadPriorities[VisPriorityLevel(setting)];
}

VisPluginHost::VisPluginHost(VisHostContext context) : context_(std::move(context)) {
    // A manual-reset event, created unset: once Stop sets it, every later wait of the thread sees
    // it until the next Start resets it. If creation fails, Start gives up before it makes a
    // thread.
    stopEvent_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

VisPluginHost::~VisPluginHost() {
    // The thread works on this object through its raw pointer, so it must have ended before the
    // members go.
    Stop();
}

void VisPluginHost::Start(std::optional<std::u16string_view> spec) {
    // Stop dispatches messages while it waits, and one of them may ask for a start; that request
    // is dropped.
    if (stopping_.load())
        return;
    // The thread reads choice_ and policy_ without a lock, so they may be written only once the
    // previous thread is gone.
    Stop();
    context_.vis.ModuleStopped();
    const std::u16string configured = AnsiToWide(context_.config.Str(Key::visplugin_name));
    if (configured.empty())
        return;
    choice_ = spec ? ParseVisSpec(*spec, context_.visDir) : ParseVisSpec(configured, context_.visDir);
    // Without a spec the module number comes from its own setting and replaces whatever index the
    // parsed name gave.
    if (!spec)
        choice_.index = context_.config.Int(Key::visplugin_num);
    policy_ = context_.faultPolicy ? context_.faultPolicy() : FaultPolicy{};
    if (!stopEvent_)
        return;
    // The last Stop left the event set; without the reset the new thread would leave RenderLoop at
    // its first check.
    ResetEvent(stopEvent_.Get());
    // Set before the thread can run, so the false that ThreadEntry stores at its end is not
    // overwritten by a late true.
    running_.store(true);
    // Suspended until its priority is set, so the module runs at that priority from its init.
    thread_.Reset(
        CreateThread(nullptr, 0, &VisPluginHost::ThreadEntry, this, CREATE_SUSPENDED, nullptr));
    if (!thread_) {
        running_.store(false);
        return;
    }
    ApplyPriority();
    ResumeThread(thread_.Get());
}

void VisPluginHost::ApplyPriority() {
    if (thread_)
        SetThreadPriority(thread_.Get(),
                          VisThreadPriority(context_.config.Int(Key::visplugin_priority)));
}

void VisPluginHost::Stop() {
    // thread_ also stays set after a module ended by itself; the next Stop then finds the handle
    // signalled and only cleans up.
    if (!thread_)
        return;
    stopping_.store(true);
    SetEvent(stopEvent_.Get());
    for (int i = 0; i < kStopWaits; ++i) {
        // Anything but a timeout ends the polling, a failed wait included.
        if (WaitForSingleObject(thread_.Get(), kStopWaitMs) != WAIT_TIMEOUT)
            break;
        DispatchPending();
    }
    // Returns at once if the loop already saw the thread end.
    WaitForSingleObject(thread_.Get(), INFINITE);
    ReleaseThread();
    stopping_.store(false);
}

void VisPluginHost::ReleaseThread() {
    // Called after the thread has ended, so clearing module_ and running_ here also covers a
    // thread that left by an exception.
    thread_.Reset();
    MutexLock guard(moduleLock_);
    module_ = nullptr;
    running_.store(false);
}

DWORD WINAPI VisPluginHost::ThreadEntry(void *self) noexcept {
    auto *host = static_cast<VisPluginHost *>(self);
    try {
        host->Run(host->choice_);
    } catch (...) {
        // Nothing leaves a thread entry; the module is forgotten below.
    }
    host->running_.store(false);
    return 0;
}

void VisPluginHost::Run(const VisPluginChoice &choice) {
    // The altered search path makes Windows look for the plug-in's own dependent DLLs beside the
    // plug-in instead of beside the player.
    LibraryHandle library(
        LoadLibraryExW(W(choice.path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library)
        return;
    const auto getHeader = reinterpret_cast<VelmorVisGetHeaderFunction>(
        reinterpret_cast<void *>(GetProcAddress(library.Get(), VELMOR_VIS_EXPORT_NAME)));
    if (!getHeader)
        return;
    const HWND main = context_.mainWindow ? context_.mainWindow() : nullptr;
    VisModule *module = nullptr;
    {
        MutexLock guard(moduleLock_);
        const bool answered =
            CallPlugin(policy_, GuardedCalls::Visualization, FaultReport::Silent, [&] {
                VisHeader *header = getHeader(main);
                if (header && header->getModule)
                    module = header->getModule(choice.index);
            });
        if (!answered || !module)
            return;
        // Filled in before init, so the module can already read its format, parent window and
        // handle there; module_ is published only when the record is complete.
        module->sampleRate = context_.vis.VisSampleRate();
        module->channels = context_.vis.VisChannels();
        module->parentWindow = main;
        module->moduleHandle = library.Get();
        module_ = module;
    }
    // Starts as not ready, so a fault in init, which leaves it untouched, cannot pass for success.
    // A module without init counts as ready.
    std::int32_t ready = 1;
    const bool initReturned = CallPlugin(
        policy_, GuardedCalls::Visualization, FaultReport::WarningBox,
        [&] { ready = module->init ? module->init(module) : 0; }, u" (1)");
    if (!initReturned || ready != 0) {
        // A module that did not get ready is forgotten without quit; whatever it started keeps
        // its code mapped.
        MutexLock guard(moduleLock_);
        module_ = nullptr;
        (void)library.Release();
        return;
    }
    // Read once, so a change of the setting during the run cannot leave the analyser switched off
    // without its restore, or the reverse.
    const bool hideAnalyzer = context_.config.Int(Key::disvis) != 0;
    if (hideAnalyzer && context_.setAnalyzerMode)
        context_.setAnalyzerMode(0);
    // Passed on after init, so channel counts the module sets there are the ones used.
    context_.vis.ModuleStarted(module->spectrumChannels, module->waveformChannels);

    const bool clean = RenderLoop(*module);

    // Feeding ends before quit lets the module tear itself down. Quit is called after a render
    // fault too.
    context_.vis.ModuleStopped();
    if (hideAnalyzer && context_.setAnalyzerMode)
        context_.setAnalyzerMode(context_.config.Int(Key::sa));
    const bool quitReturned = CallPlugin(
        policy_, GuardedCalls::Visualization, FaultReport::WarningBox,
        [&] {
            if (module->quit)
                module->quit(module);
        },
        u" (3)");
    {
        // The module record belongs to the library, so the pointer must be gone before library is
        // destroyed on return.
        MutexLock guard(moduleLock_);
        module_ = nullptr;
    }
    // After a fault the module's state is unknown: its code stays mapped.
    if (!clean || !quitReturned)
        (void)library.Release();
}

bool VisPluginHost::RenderLoop(VisModule &module) {
    bool renderedWhilePlaying = false;
    VisModule *m = &module;
    for (;;) {
        if (WaitForSingleObject(stopEvent_.Get(), 0) == WAIT_OBJECT_0)
            return true;
        MSG msg;
        // One message per pass, with the stop event checked before each, so a full queue cannot
        // hold up a stop; a frame is drawn only when the queue is empty.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return true;
            const HWND foreground = GetForegroundWindow();
            // Gives a dialog opened by the module its keyboard handling, such as Tab and Enter; a
            // message it consumed must not be dispatched again.
            if (IsDialogWindow(foreground) && IsDialogMessageW(foreground, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        // A negative delay would turn into a huge unsigned wait below: -1 would become INFINITE.
        const int delay = std::max(module.delayMs, 0);
        const PlayStatus state = context_.playState ? context_.playState() : PlayStatus::Stopped;
        if (state == PlayStatus::Paused) {
            // min(delay, 1) ms, yet never 0: a paused module must not spin.
            WaitForSingleObject(stopEvent_.Get(), 1);
            continue;
        }
        const bool playing = state == PlayStatus::Playing;
        // What visSetInfo last reported reaches the module before its next frame.
        module.sampleRate = context_.vis.VisSampleRate();
        module.channels = context_.vis.VisChannels();
        std::optional<std::int32_t> t;
        if (playing && context_.outputTime)
            t = context_.outputTime();
        if (t) {
            // Added in 64 bits and then clamped: time 2147483000 with latency 1000 gives
            // 2147484000, which becomes 2147483647 instead of wrapping to a negative time.
            const std::int32_t at =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(
                    std::int64_t(*t) + module.latencyMs, INT32_MIN, INT32_MAX));
            (void)context_.vis.FillVisFrame(at, module.spectrumData, module.waveformData);
        } else {
            std::memset(module.spectrumData, 0, sizeof module.spectrumData);
            std::memset(module.waveformData, 0, sizeof module.waveformData);
        }
        // One more frame after playback ended, then none until it plays again.
        if (playing || renderedWhilePlaying) {
            // While playing this stays true. On the first pass after the end it still lets one
            // frame through, drawn from zeroed data, and turns false, so the display settles on
            // silence.
            renderedWhilePlaying = playing;
            std::int32_t result = 0;
            if (!CallPlugin(
                    policy_, GuardedCalls::Visualization, FaultReport::WarningBox,
                    [&] { result = m->render ? m->render(m) : 0; }, u" (2)"))
                return false;
            // A nonzero result is the module's own wish to end, not a fault: quit still runs and
            // the library is freed.
            if (result != 0)
                return true;
        }
        // Waiting on the stop event instead of sleeping lets Stop cut a long delay short.
        WaitForSingleObject(stopEvent_.Get(), static_cast<DWORD>(delay));
    }
}

} // namespace velmor
