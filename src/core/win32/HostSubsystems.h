// The plug-in host's part of start-up and shutdown: the services, the system components and
// the input, output and general-purpose plug-ins, brought up and taken down in their order.
#pragma once

#include "core/win32/Subsystems.h"
#include "host/win32/FaultGuard.h"
#include "host/win32/GeneralPlugins.h"
#include "host/win32/InputPlugins.h"
#include "host/win32/OutputPlugins.h"
#include "host/win32/SystemComponents.h"
#include "core/win32/Win32ApplicationHost.h"
#include "core/win32/Win32LanguageResources.h"
#include "services/win32/BuiltinServices.h"
#include "host/win32/ExtendedInfoHost.h"

#include <memory>

namespace velmor {

struct App;

// UI thread only. app must outlive the object (both live for the process).
class HostSubsystems : public Subsystems {
public:
    explicit HostSubsystems(App &app);
    ~HostSubsystems() override;

    void CreateServices() override;
    void DestroyServices() override;
    void LoadSystemComponents() override;
    void UnloadSystemComponents() override;
    void LoadInputPlugins() override;
    void UnloadInputPlugins() override;
    void LoadOutputPlugins() override;
    void LoadGeneralPlugins() override;
    void QuitGeneralPlugins(bool unload) override;
    // Outputs quit (and free their buffers) first, then the inputs.
    void QuitPlaybackPlugins() override;

    // The guard settings now: `no_visseh`, the dialogs, strings 10 and 4, the main window.
    [[nodiscard]] FaultPolicy CurrentFaultPolicy() const;

    [[nodiscard]] BuiltinServices &Services() { return services_; }
    [[nodiscard]] SystemComponentHost &Components() { return components_; }
    [[nodiscard]] InputPluginHost &Inputs() { return *inputs_; }
    [[nodiscard]] OutputPluginHost &Outputs() { return outputs_; }
    [[nodiscard]] GeneralPluginHost &Generals() { return generals_; }
    // Extended file information and decoding; null until the input plug-ins are loaded.
    [[nodiscard]] ExtendedInfoHost *ExtendedInfo() { return extendedInfo_.get(); }

private:
    [[nodiscard]] HWND MainWindowHandle() const;

    App &app_;
    // What the Application and Language services are built over; they outlive the services.
    std::unique_ptr<Win32ApplicationHost> applicationHost_;
    std::unique_ptr<Win32LanguageResources> languageResources_;
    BuiltinServices services_;
    SystemComponentHost components_;
    std::unique_ptr<InputPluginHost> inputs_;
    std::unique_ptr<ExtendedInfoHost> extendedInfo_; // over inputs_, so it goes first
    OutputPluginHost outputs_;
    GeneralPluginHost generals_;
};

} // namespace velmor
