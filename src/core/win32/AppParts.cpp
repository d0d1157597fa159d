// The services' and the plug-in host's parts, over the App.
#include "core/win32/AppParts.h"

#include "core/win32/App.h"
#include "ipc/win32/UserMessages.h"
#include "platform/CodePage.h"

namespace velmor {

// Does nothing until the configuration exists or once the services are created, so a repeated call
// cannot replace the two host objects the services refer to.
void AppServices::Create() {
    if (services_.Created() || !app_.config)
        return;
    applicationHost_ = std::make_unique<Win32ApplicationHost>(app_);
    languageResources_ = std::make_unique<Win32LanguageResources>(app_);
    std::u16string cwd = app_.paths.initialCwd;
    // The working directory determined at start-up wins; the stored setting serves only when that
    // is empty.
    if (cwd.empty())
        cwd = app_.config->Wide(Key::cwd);
    services_.Create(
        {*app_.config,
         *applicationHost_,
         *languageResources_,
         {AnsiToWide(app_.paths.programDir), AnsiToWide(app_.paths.iniDir), std::move(cwd)}});
}

// Reverse of Create: the services go first because they were built over the two objects released
// after them.
void AppServices::Destroy() {
    services_.Destroy();
    languageResources_.reset();
    applicationHost_.reset();
}

namespace {

// Needs app.config and app.dialogs to exist already, since dialogs is dereferenced here. The main
// window may come later: the lambdas keep a reference to app and look the window up at each call,
// giving null while there is none.
PluginHostContext HostContext(App &app, BuiltinServices &services) {
    const auto mainWindow = [&app]() -> HWND {
        return app.mainWindow ? app.mainWindow->Handle() : nullptr;
    };
    return PluginHostContext{
        app.config.get(),
        *app.dialogs,
        [&app](int id) { return app.String(id); },
        mainWindow,
        [mainWindow] {
            // Posted rather than sent, so the caller gets control back before the window handles
            // the restart.
            if (HWND window = mainWindow())
                PostUserCode(window, code::kRestart);
        },
        &services,
        AnsiToWide(app.paths.pluginDir),
        AnsiToWide(app.paths.systemDir),
    };
}

} // namespace

AppPlugins::AppPlugins(App &app, BuiltinServices &services) : host_(HostContext(app, services)) {}

void InstallAudioPart(App &app) {
    auto audio = std::make_unique<AppAudio>(AudioContext{
        *app.config,
        AnsiToWide(app.paths.dspDir),
        AnsiToWide(app.paths.visDir),
        [&app] { return app.plugins ? app.plugins->Host().CurrentFaultPolicy() : FaultPolicy{}; },
        [&app]() -> HWND { return app.mainWindow ? app.mainWindow->Handle() : nullptr; },
    });
    app.audio = audio.get();
    app.parts.audio = std::move(audio);
}

void AppPlaylist::AddBookmark(std::u16string_view path) {
    // A start in bookmark mode has no player of its own yet: one is made to look the title up.
    if (!app_.player)
        app_.player = std::make_unique<AppPlayer>(app_);
    app_.player->Get().AddBookmarkForPath(path);
}

void InstallHostParts(App &app) {
    auto services = std::make_unique<AppServices>(app);
    // The services part comes first because the plug-in host keeps a pointer to its
    // BuiltinServices. Moving the unique_ptrs into app.parts below changes only the owner, not the
    // objects' addresses, so that pointer and the typed ones in app stay valid.
    auto plugins = std::make_unique<AppPlugins>(app, services->Services());
    app.services = services.get();
    app.plugins = plugins.get();
    app.parts.services = std::move(services);
    app.parts.plugins = std::move(plugins);
    app.parts.playlist = std::make_unique<AppPlaylist>(app);
}

} // namespace velmor
