// Start-up and shutdown steps of the plug-in host, in the order the UI thread calls them.
#include "core/win32/HostSubsystems.h"

#include "core/win32/App.h"
#include "ipc/win32/UserMessages.h"
#include "platform/win32/WideText.h"
#include "platform/CodePage.h"
#include "services/FileDecodeApi.h"
#include "services/MetadataApi.h"

#include <algorithm>
#include <climits>

namespace velmor {
namespace {

// Brings the plug-in host up and down for the UI thread, each step taking its directories,
// settings and window from the shared App. The services come first, because the system components
// load into their registry and the input plug-ins are published through them as decoder source and
// metadata reader. Taking down runs the other way: the published pointers are withdrawn before the
// input modules are unloaded. Steps that need the services do nothing, or skip that part, while
// they are not created.
constexpr int kFaultString = 10;
constexpr int kErrorCaptionString = 4;

std::wstring WideDir(const std::string &ansiDir) {
    return W(AnsiToWide(ansiDir));
}

} // namespace

// The lambdas keep this and build the policy or string when called, so a setting or main window
// that changes later is picked up without telling the hosts.
HostSubsystems::HostSubsystems(App &app)
    : app_(app), components_([this] { return CurrentFaultPolicy(); }),
      outputs_(
          *app.dialogs, [this](int id) { return app_.String(id); },
          [this] { return CurrentFaultPolicy(); }),
      generals_([this] { return CurrentFaultPolicy(); }) {}

HostSubsystems::~HostSubsystems() = default;

HWND HostSubsystems::MainWindowHandle() const {
    return app_.mainWindow ? app_.mainWindow->Handle() : nullptr;
}

FaultPolicy HostSubsystems::CurrentFaultPolicy() const {
    FaultPolicy policy;
    // Falls back to 0 while there is no configuration, so a policy can be asked for at any point
    // of the start.
    policy.noVisseh = app_.config ? app_.config->Int(Key::no_visseh) : 0;
    policy.dialogs = app_.dialogs.get();
    policy.text = app_.String(kFaultString);
    policy.caption = app_.String(kErrorCaptionString);
    policy.owner = reinterpret_cast<std::uintptr_t>(MainWindowHandle());
    return policy;
}

void HostSubsystems::CreateServices() {
    if (services_.Created() || !app_.config)
        return;
    applicationHost_ = std::make_unique<Win32ApplicationHost>(app_);
    languageResources_ = std::make_unique<Win32LanguageResources>(app_);
    // The directory the process started in wins; the configured one is used only when that is
    // empty.
    std::u16string cwd = app_.paths.initialCwd;
    if (cwd.empty())
        cwd = app_.config->Wide(Key::cwd);
    services_.Create({*app_.config, *applicationHost_, *languageResources_,
                      {AnsiToWide(app_.paths.programDir), AnsiToWide(app_.paths.iniDir),
                       std::move(cwd)}});
}

void HostSubsystems::DestroyServices() {
    services_.Destroy();
    languageResources_.reset();
    applicationHost_.reset();
}

void HostSubsystems::LoadSystemComponents() {
    if (services_.Created())
        components_.Load(WideDir(app_.paths.systemDir), services_.Registry());
}

void HostSubsystems::UnloadSystemComponents() {
    components_.Unload();
}

void HostSubsystems::LoadInputPlugins() {
    // The host is made once and kept after an unload, while LoadFrom below runs on each call.
    if (!inputs_) {
        inputs_ = std::make_unique<InputPluginHost>(app_.config.get());
        inputs_->SetRestartRequest([this] {
            // The window is looked up when the restart is requested; without one the request is
            // dropped.
            if (HWND window = MainWindowHandle())
                PostUserCode(window, code::kRestart);
        });
    }
    inputs_->LoadFrom(AnsiToWide(app_.paths.pluginDir), MainWindowHandle());
    if (!extendedInfo_)
        extendedInfo_ = std::make_unique<ExtendedInfoHost>(*inputs_, app_.config.get());
    // Without services the plug-ins stay loaded but are not published.
    if (!services_.Created())
        return;
    services_.FileDecode().SetSource(&extendedInfo_->Decoders());
    services_.Metadata().SetInfoReader(
        [info = extendedInfo_.get()](std::u16string_view path, std::u16string_view field,
                                     char16_t *buffer, std::size_t capacity) {
            // The plug-in call takes a signed 32-bit count, so a larger capacity is cut:
            // 3,000,000,000 is passed as 2,147,483,647.
            const auto chars = static_cast<int32_t>(std::min<std::size_t>(capacity, INT32_MAX));
            return info->GetExtendedFileInfo(path, field, buffer, chars);
        });
}

void HostSubsystems::UnloadInputPlugins() {
    if (!inputs_)
        return;
    // Nothing reaches the modules' exports once their libraries may be gone.
    if (extendedInfo_)
        for (InputModule *module : inputs_->Modules())
            extendedInfo_->ModuleUnloading(*module);
    if (services_.Created()) {
        services_.FileDecode().SetSource(nullptr);
        services_.Metadata().SetInfoReader(nullptr);
    }
    inputs_->Quit();
    inputs_->Unload();
}

void HostSubsystems::LoadOutputPlugins() {
    outputs_.Load(WideDir(app_.paths.pluginDir), MainWindowHandle());
}

void HostSubsystems::LoadGeneralPlugins() {
    generals_.Load(WideDir(app_.paths.pluginDir), MainWindowHandle());
}

void HostSubsystems::QuitGeneralPlugins(bool unload) {
    generals_.Unload(unload);
}

// Quits the inputs without unloading their modules; UnloadInputPlugins does that.
void HostSubsystems::QuitPlaybackPlugins() {
    outputs_.Unload();
    if (inputs_)
        inputs_->Quit();
}

} // namespace velmor
