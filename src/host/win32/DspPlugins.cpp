// The DSP plug-in loader and the stage that hands the chain's blocks to the module.
#include "host/win32/DspPlugins.h"

#include "host/win32/LibraryFiles.h"
#include "platform/win32/WideText.h"

namespace velmor {

// The module as the chain's DSP stage. ModifySamples on the decoding thread; after a fault the
// stage passes every block on unchanged.
class DspPluginHost::Stage final : public DspStage {
public:
    Stage(DspPluginHost &host, DspModule &module) : host_(host), module_(module) {}

    int ModifySamples(void *samples, int sampleCount, int bitsPerSample, int channels,
                      int sampleRate) override {
        if (faulted_.load())
            return sampleCount;
        std::int32_t result = sampleCount;
        DspModule *module = &module_;
        const bool returned = CallPlugin(host_.policy_, GuardedCalls::Dsp, FaultReport::Silent, [&] {
            result = module->modifySamples(module, samples, sampleCount, bitsPerSample, channels,
                                           sampleRate);
        });
        if (returned)
            return result;
        faulted_.store(true);
        host_.QueueFaultNotice();
        return sampleCount;
    }

    [[nodiscard]] DspModule &Module() const { return module_; }
    [[nodiscard]] bool Faulted() const { return faulted_.load(); }

private:
    DspPluginHost &host_;
    DspModule &module_;
    std::atomic<bool> faulted_{false};
};

DspPluginHost::DspPluginHost(DspHostContext context)
    : context_(std::move(context)), self_(std::make_shared<DspPluginHost *>(this)) {
    HANDLE thread = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    uiThread_.Reset(thread);
}

DspPluginHost::~DspPluginHost() {
    Unload();
    *self_ = nullptr;
}

DspLoadResult DspPluginHost::Load(std::u16string_view dir, std::u16string_view name, int index) {
    Unload();
    if (name.empty())
        return DspLoadResult::NoName;
    policy_ = context_.faultPolicy ? context_.faultPolicy() : FaultPolicy{};
    const std::wstring path = JoinDir(W(std::u16string(dir)), W(std::u16string(name)));
    // The module's own dependencies are looked up beside it.
    LibraryHandle library(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library)
        return DspLoadResult::NoLibrary;
    const auto getHeader = reinterpret_cast<VelmorDspGetHeader2Function>(
        reinterpret_cast<void *>(GetProcAddress(library.Get(), VELMOR_DSP_EXPORT_NAME)));
    if (!getHeader)
        return DspLoadResult::NoHeader;
    // The header's version is read before anything else in it; reading a bad pointer counts as
    // no header.
    DspModule *module = nullptr;
    bool versionOk = false;
    const bool answered = CallPlugin(policy_, GuardedCalls::Dsp, FaultReport::Silent, [&] {
        DspHeader *header = getHeader();
        if (!header)
            return;
        versionOk =
            header->version >= VELMOR_DSP_VERSION_MIN && header->version <= VELMOR_DSP_VERSION_MAX;
        if (versionOk && header->getModule)
            module = header->getModule(index);
    });
    if (!answered || !versionOk)
        return DspLoadResult::NoHeader;
    if (!module)
        return DspLoadResult::NoModule;
    const HWND parent = context_.mainWindow ? context_.mainWindow() : nullptr;
    const bool initialised = CallPlugin(policy_, GuardedCalls::Dsp, FaultReport::Box, [&] {
        module->parentWindow = parent;
        module->moduleHandle = library.Get();
        // The result carries no meaning for the host.
        if (module->init)
            (void)module->init(module);
    });
    if (!initialised) {
        // Whatever the module started before it faulted may still run: its code stays mapped.
        (void)library.Release();
        return DspLoadResult::InitFaulted;
    }
    library_ = std::move(library);
    stage_ = std::make_unique<Stage>(*this, *module);
    context_.chain.SetDsp(stage_.get());
    return DspLoadResult::Loaded;
}

void DspPluginHost::Unload() {
    if (!stage_)
        return;
    // Waits for a block still inside the module.
    context_.chain.SetDsp(nullptr);
    if (stage_->Faulted()) {
        // A module that faulted is in an unknown state: no quit, and its code stays mapped.
        (void)library_.Release();
        stage_.reset();
        return;
    }
    DspModule *module = &stage_->Module();
    if (module->quit)
        (void)CallPlugin(policy_, GuardedCalls::Dsp, FaultReport::Silent,
                         [&] { module->quit(module); });
    stage_.reset();
    library_.Reset();
}

void DspPluginHost::QueueFaultNotice() {
    auto *token = new std::shared_ptr<DspPluginHost *>(self_);
    if (!uiThread_ || !QueueUserAPC(&DspPluginHost::FaultNotice, uiThread_.Get(),
                                    reinterpret_cast<ULONG_PTR>(token)))
        delete token;
}

void CALLBACK DspPluginHost::FaultNotice(ULONG_PTR token) noexcept {
    const std::unique_ptr<std::shared_ptr<DspPluginHost *>> self(
        reinterpret_cast<std::shared_ptr<DspPluginHost *> *>(token));
    if (DspPluginHost *host = **self)
        host->OnStageFault();
}

void DspPluginHost::OnStageFault() {
    if (!stage_ || !stage_->Faulted())
        return;
    try {
        if (policy_.dialogs)
            policy_.dialogs->Show(policy_.owner, policy_.text, policy_.caption, BoxKind::Error);
    } catch (...) {
        // The module goes in any case.
    }
    Unload();
}

} // namespace velmor
