// Start-up and shutdown steps of the plug-in host, in the order the UI thread calls them.
#include "host/win32/PluginHost.h"

#include "config/ConfigStore.h"
#include "platform/win32/WideText.h"
#include "services/FileDecodeApi.h"
#include "services/MetadataApi.h"
#include "services/win32/BuiltinServices.h"

#include <algorithm>
#include <climits>

namespace velmor {
namespace {

// Brings the plug-in groups up and down and connects the input plug-ins to the file-decoding and
// metadata services. Each step is a separate call, so the caller sets the order. LoadInputPlugins
// creates the input host and the extended-information host over it, then gives the services
// pointers into the latter; UnloadInputPlugins withdraws those pointers before any module quits.
// Fault settings are gathered afresh for each guarded call through CurrentFaultPolicy.
constexpr int kFaultString = 10;
constexpr int kErrorCaptionString = 4;

} // namespace

// The callbacks capture this and read context_ when they run, so context_ has to be initialized
// before the hosts, as its place first among the members ensures.
PluginHost::PluginHost(PluginHostContext context)
    : context_(std::move(context)), components_([this] { return CurrentFaultPolicy(); }),
      outputs_(
          context_.dialogs, [this](int id) { return context_.strings(id); },
          [this] { return CurrentFaultPolicy(); }),
      generals_([this] { return CurrentFaultPolicy(); }) {}

PluginHost::~PluginHost() = default;

HWND PluginHost::MainWindowHandle() const {
    return context_.mainWindow ? context_.mainWindow() : nullptr;
}

FaultPolicy PluginHost::CurrentFaultPolicy() const {
    FaultPolicy policy;
    policy.noVisseh = context_.config ? context_.config->Int(Key::no_visseh) : 0;
    policy.dialogs = &context_.dialogs;
    policy.text = context_.strings(kFaultString);
    policy.caption = context_.strings(kErrorCaptionString);
    policy.owner = reinterpret_cast<std::uintptr_t>(MainWindowHandle());
    return policy;
}

void PluginHost::LoadSystemComponents() {
    if (context_.services && context_.services->Created())
        components_.Load(W(context_.systemDir), context_.services->Registry());
}

void PluginHost::UnloadSystemComponents() {
    components_.Unload();
}

void PluginHost::LoadInputPlugins() {
    // A repeated call keeps the existing host, and with it the pointers held by extendedInfo_ and
    // the services, and only scans again.
    if (!inputs_) {
        inputs_ = std::make_unique<InputPluginHost>(context_.config);
        inputs_->SetRestartRequest(context_.requestRestart);
    }
    inputs_->LoadFrom(context_.pluginDir, MainWindowHandle());
    if (!extendedInfo_)
        extendedInfo_ = std::make_unique<ExtendedInfoHost>(*inputs_, context_.config);
    BuiltinServices *services = context_.services;
    if (!services || !services->Created())
        return;
    services->FileDecode().SetSource(&extendedInfo_->Decoders());
    services->Metadata().SetInfoReader(
        [info = extendedInfo_.get()](std::u16string_view path, std::u16string_view field,
                                     char16_t *buffer, std::size_t capacity) {
            // Clamped before narrowing: a capacity of 3000000000 becomes 2147483647 instead of a
            // negative count.
            const auto chars = static_cast<int32_t>(std::min<std::size_t>(capacity, INT32_MAX));
            return info->GetExtendedFileInfo(path, field, buffer, chars);
        });
}

void PluginHost::UnloadInputPlugins() {
    if (!inputs_)
        return;
    // Nothing reaches the modules' exports once their libraries may be gone.
    if (extendedInfo_)
        for (InputModule *module : inputs_->Modules())
            extendedInfo_->ModuleUnloading(*module);
    if (BuiltinServices *services = context_.services; services && services->Created()) {
        services->FileDecode().SetSource(nullptr);
        services->Metadata().SetInfoReader(nullptr);
    }
    inputs_->Quit();
    inputs_->Unload();
}

void PluginHost::LoadOutputPlugins() {
    outputs_.Load(W(context_.pluginDir), MainWindowHandle());
}

void PluginHost::LoadGeneralPlugins() {
    generals_.Load(W(context_.pluginDir), MainWindowHandle());
}

void PluginHost::QuitGeneralPlugins(bool unload) {
    generals_.Unload(unload);
}

// Leaves the services connected and the input libraries loaded; UnloadInputPlugins does the rest.
void PluginHost::QuitPlaybackPlugins() {
    outputs_.Unload();
    if (inputs_)
        inputs_->Quit();
}

} // namespace velmor
