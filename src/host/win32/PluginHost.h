// The plug-in host as start-up and shutdown see it: the system components and the input, output
// and general-purpose plug-ins, brought up and taken down in their order, with the services
// they are connected to.
#pragma once

#include "host/win32/ExtendedInfoHost.h"
#include "host/win32/FaultGuard.h"
#include "host/win32/GeneralPlugins.h"
#include "host/win32/InputPlugins.h"
#include "host/win32/OutputPlugins.h"
#include "host/win32/SystemComponents.h"

#include <functional>
#include <memory>
#include <string>

namespace velmor {

class BuiltinServices;
class ConfigStore;
class Dialogs;

// What the host is built over; everything named must outlive it.
struct PluginHostContext {
    ConfigStore *config = nullptr; // null: the defaults (no `no_visseh`, "mp3" default extension)
    Dialogs &dialogs;
    std::function<std::u16string(int)> strings; // the resource module's string table
    std::function<HWND()> mainWindow;           // null before the main window exists
    std::function<void()> requestRestart;       // a declined uninstall asks for a restart
    BuiltinServices *services = nullptr;        // the registry components register into
    std::u16string pluginDir;
    std::u16string systemDir;
};

// UI thread only.
class PluginHost {
public:
    explicit PluginHost(PluginHostContext context);
    ~PluginHost();
    PluginHost(const PluginHost &) = delete;
    PluginHost &operator=(const PluginHost &) = delete;

    void LoadSystemComponents();
    void UnloadSystemComponents();
    // The input plug-ins get the main window; file information and decoding through them are
    // connected to the services.
    void LoadInputPlugins();
    void UnloadInputPlugins();
    void LoadOutputPlugins();
    void LoadGeneralPlugins();
    // Told to quit; unloaded only when unload is set.
    void QuitGeneralPlugins(bool unload);
    // Outputs quit (and free their buffers) first, then the inputs.
    void QuitPlaybackPlugins();

    // The guard settings now: `no_visseh`, the dialogs, strings 10 and 4, the main window.
    [[nodiscard]] FaultPolicy CurrentFaultPolicy() const;

    [[nodiscard]] SystemComponentHost &Components() { return components_; }
    // Null until LoadInputPlugins.
    [[nodiscard]] InputPluginHost *Inputs() { return inputs_.get(); }
    [[nodiscard]] OutputPluginHost &Outputs() { return outputs_; }
    [[nodiscard]] GeneralPluginHost &Generals() { return generals_; }
    // Extended file information and decoding; null until the input plug-ins are loaded.
    [[nodiscard]] ExtendedInfoHost *ExtendedInfo() { return extendedInfo_.get(); }

private:
    [[nodiscard]] HWND MainWindowHandle() const;

    PluginHostContext context_;
    SystemComponentHost components_;
    std::unique_ptr<InputPluginHost> inputs_;
    std::unique_ptr<ExtendedInfoHost> extendedInfo_; // over inputs_, so it goes first
    OutputPluginHost outputs_;
    GeneralPluginHost generals_;
};

} // namespace velmor
