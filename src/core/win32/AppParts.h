// The services' and the plug-in host's parts of start-up, filled over the App.
#pragma once

#include "core/win32/StartupParts.h"
#include "core/win32/Win32ApplicationHost.h"
#include "core/win32/Win32LanguageResources.h"
#include "host/win32/PluginHost.h"
#include "services/win32/BuiltinServices.h"

#include <memory>

namespace velmor {

struct App;

// The registry and the built-in services, with the Application and Language services' views of
// the App. UI thread; app must outlive it.
class AppServices final : public ServicesPart {
public:
    explicit AppServices(App &app) : app_(app) {}
    void Create() override;
    void Destroy() override;
    [[nodiscard]] BuiltinServices &Services() { return services_; }

private:
    App &app_;
    // What the Application and Language services are built over; they outlive the services.
    std::unique_ptr<Win32ApplicationHost> applicationHost_;
    std::unique_ptr<Win32LanguageResources> languageResources_;
    BuiltinServices services_;
};

// The plug-in host over the App's paths, settings, dialogs and main window. UI thread; app and
// services must outlive it.
class AppPlugins final : public PluginsPart {
public:
    AppPlugins(App &app, BuiltinServices &services);
    // Once (until unloaded): the start loads them after the first paint, or with the input
    // plug-ins where these are needed sooner.
    void LoadSystemComponents() override {
        if (componentsLoaded_)
            return;
        componentsLoaded_ = true;
        host_.LoadSystemComponents();
    }
    void UnloadSystemComponents() override {
        host_.UnloadSystemComponents();
        componentsLoaded_ = false;
    }
    // Once: the start loads them after the first paint, or sooner where they are first needed;
    // the system components they may ask for come first.
    void LoadInputPlugins() override {
        if (inputsLoaded_)
            return;
        inputsLoaded_ = true;
        LoadSystemComponents();
        host_.LoadInputPlugins();
    }
    void UnloadInputPlugins() override { host_.UnloadInputPlugins(); }
    void LoadOutputPlugins() override { host_.LoadOutputPlugins(); }
    void LoadGeneralPlugins() override { host_.LoadGeneralPlugins(); }
    void QuitGeneralPlugins(bool unload) override { host_.QuitGeneralPlugins(unload); }
    void QuitPlaybackPlugins() override { host_.QuitPlaybackPlugins(); }
    [[nodiscard]] PluginHost &Host() { return host_; }

private:
    PluginHost host_;
    bool componentsLoaded_ = false;
    bool inputsLoaded_ = false;
};

// The playlist's part: bookmarks through the player (made here when a bookmark start has none
// yet). UI thread; app must outlive it.
class AppPlaylist final : public PlaylistPart {
public:
    explicit AppPlaylist(App &app) : app_(app) {}
    void AddBookmark(std::u16string_view path) override;

private:
    App &app_;
};

// Fills the services', the plug-in host's and the playlist's parts of app.
void InstallHostParts(App &app);
// Fills the audio part of app (once the paths and the configuration exist).
void InstallAudioPart(App &app);

} // namespace velmor
