// The process-wide state of a running player: what start-up determined, the platform services
// and the objects the UI thread brings up. One instance, made by the first thread and handed
// to the UI thread; nothing else in the program is a mutable global.
#pragma once

#include "core/AppPaths.h"
#include "core/CommandLine.h"
#include "core/DeferredStart.h"
#include "config/ConfigStore.h"
#include "core/win32/AppParts.h"
#include "core/win32/AppPlayer.h"
#include "core/win32/AudioStartup.h"
#include "core/win32/FrontEnd.h"
#include "core/win32/MainLoop.h"
#include "core/win32/MainWindow.h"
#include "core/win32/ResourceModule.h"
#include "core/win32/SkinStartup.h"
#include "core/win32/StartupParts.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/ProfileFile.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmor {

class MainWindow;

struct App;

// The settings store's view of the rest of the program: the default list files and the current
// position `pilp`. UI thread. Before the player exists the list is left alone and the stored
// position kept as it is. The default list loads in the background: the position read at start
// applies once it is in, and the position and lists saved wait for a load still running.
class PlayerConfigHooks final : public ConfigHooks {
public:
    explicit PlayerConfigHooks(App &app) : app_(app) {}

    // Registry writes for the skin MIME type come with the shell integration.
    void RegisterSkinMime(bool) override {}
    void LoadDefaultPlaylist() override;
    void SetPlaylistPosition(std::int32_t pos) override;
    std::optional<std::int32_t> PlaylistPosition() override;
    // Also code 120. A failed write leaves the previous files as they were.
    void SavePlaylists() override;

private:
    Player *ThePlayer();

    App &app_;
};

// Accelerator tables of the classic windows, in this order.
enum AcceleratorSlot { kAccelMain, kAccelEqualizer, kAccelPlaylist, kAccelCount };

struct App {
    // ---- set by the first thread (read-only afterwards) ----
    HINSTANCE instance = nullptr;
    int showCommand = SW_SHOWNORMAL;
    std::u16string programFile; // full path of the program file
    std::u16string className;   // window class name and instance key
    std::u16string title = std::u16string(kAppTitle);
    std::u16string tempDir; // the system temporary directory, with trailing '\'
    StartupOptions options;
    std::u16string remaining; // the entries to open
    std::u16string restartSwitches; // CommandLineResult::restartSwitches
    AppPaths paths;
    KernelHandle instanceEvent; // kept open for the process lifetime when we created it

    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<FileSystem> fs;
    std::unique_ptr<Environment> env;
    std::unique_ptr<ProfileFile> ini;
    PlayerConfigHooks configHooks{*this};
    std::unique_ptr<ConfigStore> config;
    // The subsystems' steps of start-up and shutdown; the services' and the plug-in host's
    // parts are filled once the paths exist (the same objects, typed, below).
    StartupParts parts;
    AppServices *services = nullptr;
    AppPlugins *plugins = nullptr;
    AppSkin *skin = nullptr; // the skin part (core/win32/SkinStartup), typed
    AppAudio *audio = nullptr; // the audio part (core/win32/AudioStartup), typed

    // ---- UI thread ----
    DWORD uiThreadId = 0;
    KernelHandle uiThread; // duplicated handle: target of queued procedure calls
    std::unique_ptr<ResourceModule> resources;
    std::array<HACCEL, kAccelCount> accelerators{};
    UINT taskbarCreatedMessage = 0;
    UINT wheelMessage = 0;
    MessageRouting routing;
    std::unique_ptr<AppPlayer> player; // from just before the main window on
    std::unique_ptr<MainWindow> mainWindow;
    // Menus, the windows' commands, accelerators, wheel, tray and dialogs (with the main window).
    std::unique_ptr<FrontEnd> frontEnd;

    bool ole = false;
    // What the start leaves until the main window has painted (UiThread).
    DeferredStart lateStart;

    std::u16string String(int id) { return resources ? resources->String(id) : u""; }
};

inline Player *PlayerConfigHooks::ThePlayer() {
    return app_.player ? &app_.player->Get() : nullptr;
}

inline void PlayerConfigHooks::LoadDefaultPlaylist() {
    if (Player *player = ThePlayer())
        player->LoadDefaultList();
}

inline void PlayerConfigHooks::SetPlaylistPosition(std::int32_t pos) {
    if (Player *player = ThePlayer())
        player->RestorePosition(pos);
}

inline std::optional<std::int32_t> PlayerConfigHooks::PlaylistPosition() {
    Player *player = ThePlayer();
    if (!player)
        return std::nullopt;
    return player->SettledPosition();
}

inline void PlayerConfigHooks::SavePlaylists() {
    if (Player *player = ThePlayer())
        (void)player->SaveDefaultList();
}

} // namespace velmor
