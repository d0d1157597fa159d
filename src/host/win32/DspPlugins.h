// The DSP plug-in host: loads the one configured module from a "dsp_*.dll" of the DSP directory
// (velmorDSPGetHeader2, header versions VELMOR_DSP_VERSION_MIN..MAX, getModule by index), hands
// it to the audio chain as its DSP stage and unloads it again. Every call into the module runs
// inside the fault guard (`no_visseh` bit value 2 turns it off).
#pragma once

#include "host/win32/FaultGuard.h"
#include "playback/AudioChain.h"
#include "base/win32/Handles.h"
#include "velmor/DspModule.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmor {

struct DspHostContext {
    AudioChain &chain;
    std::function<FaultPolicy()> faultPolicy; // read at each load
    std::function<HWND()> mainWindow;         // the modules' parent window (may give null)
};

// What a load came to (the host shows nothing for the failures but a fault).
enum class DspLoadResult {
    Loaded,
    NoName,      // "dspplugin_name" is empty
    NoLibrary,   // the file does not load
    NoHeader,    // no export, no header, or a version outside the accepted range
    NoModule,    // getModule answered null for the index
    InitFaulted, // init faulted (reported; the library stays loaded but unused)
};

// Thread: UI thread only; the module's modifySamples runs on the decoding thread through the
// chain. A fault inside modifySamples takes the module out of the chain at once (the block goes
// on unprocessed) and is reported and the module unloaded on the UI thread soon after.
class DspPluginHost {
public:
    explicit DspPluginHost(DspHostContext context);
    ~DspPluginHost();
    DspPluginHost(const DspPluginHost &) = delete;
    DspPluginHost &operator=(const DspPluginHost &) = delete;

    // LoadDspModule: unloads a loaded module first; then the library name (a file in dir) and
    // the module index. The module is in the chain when the result is Loaded.
    DspLoadResult Load(std::u16string_view dir, std::u16string_view name, int index);
    // UnloadDspModule: out of the chain (waiting for a block in it), quit, the library freed.
    void Unload();
    [[nodiscard]] bool Loaded() const { return stage_ != nullptr; }

private:
    class Stage;
    // From the decoding thread: OnStageFault runs on the UI thread (an asynchronous procedure
    // call, which the main loop's wait takes).
    void QueueFaultNotice();
    static void CALLBACK FaultNotice(ULONG_PTR token) noexcept;
    void OnStageFault();

    DspHostContext context_;
    KernelHandle uiThread_;
    // Cleared when the host goes, so a fault notice still queued finds nobody.
    std::shared_ptr<DspPluginHost *> self_;
    LibraryHandle library_;
    std::unique_ptr<Stage> stage_;
    FaultPolicy policy_; // of the load, used on the decoding thread too
};

} // namespace velmor
