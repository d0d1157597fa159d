// The parts of start-up and shutdown that belong to the subsystems around the core. The UI
// thread calls each step in its fixed place; every subsystem fills its own part (a class derived
// from it, set into App::parts when the subsystem is built), and a part not filled does nothing.
#pragma once

#include <memory>
#include <string_view>

namespace velmor {

// Every step runs on the UI thread and may not throw.

// The service registry and the built-in services.
class ServicesPart {
public:
    virtual ~ServicesPart() = default;
    virtual void Create() {}
    virtual void Destroy() {}
};

// The plug-in host.
class PluginsPart {
public:
    virtual ~PluginsPart() = default;
    virtual void LoadSystemComponents() {}
    virtual void UnloadSystemComponents() {}
    // The input plug-ins, which are given the main window.
    virtual void LoadInputPlugins() {}
    virtual void UnloadInputPlugins() {}
    virtual void LoadOutputPlugins() {}
    virtual void LoadGeneralPlugins() {}
    // Told to quit; unloaded only when unload is set.
    virtual void QuitGeneralPlugins(bool unload) { (void)unload; }
    // Output and input plug-ins told to quit.
    virtual void QuitPlaybackPlugins() {}
};

// The first-run setup wizard.
class SetupPart {
public:
    virtual ~SetupPart() = default;
    // The wizard's pages, registered with the services.
    virtual void RegisterPages() {}
    // The wizard itself; true when it ran to its end.
    virtual bool RunWizard() { return true; }
};

// The classic windows: the skinned main window, docking and frames, menus, the video window and
// the equalizer presets.
class WindowsPart {
public:
    virtual ~WindowsPart() = default;
    // The embedded-frame list lock and the thread's resource record (docking and frames).
    virtual void InitFrames() {}
    // The main window's two drawing locks.
    virtual void InitDrawingLocks() {}
    // The built-in presets written to "Velmor.q1" when it is missing (equalizer).
    virtual void WriteDefaultEqPresets() {}
    // The current title, looked up again.
    virtual void RefreshTitle() {}
    // The video window and the playlist editor's analyser child.
    virtual void CreateVideoWindow() {}
    // The main window shown at the message loop's first turn with the process's show command.
    virtual void ScheduleMainWindowShow(int showCommand) { (void)showCommand; }
    // The playlist editor learns the current position.
    virtual void ShowPlaylistPosition() {}
    // The "Video" menu entry, removed when no input plug-in shows video (menus).
    virtual void AdjustVideoMenu() {}
    // Tool-tips and window regions of the main window.
    virtual void SetUpMainWindowShape() {}
    // The application-bar registration and its window (docking).
    virtual void RemoveAppBar() {}
    // The main window's drawing resources and cached objects.
    virtual void ReleaseDrawing() {}
    // The main popup menu resource.
    virtual void DestroyMainMenu() {}
};

// The tray icon.
class TrayPart {
public:
    virtual ~TrayPart() = default;
    virtual void RemoveIcon() {}
};

// The skin.
class SkinPart {
public:
    virtual ~SkinPart() = default;
    // The skin package and its bitmaps, once the configuration is read (before the windows).
    virtual void Load() {}
    // The skin reload command (40291): the package and the bitmaps again from `skin`.
    virtual void Reload() {}
    // At shutdown: the bitmaps freed, the unpack directory and its clean-up record removed.
    virtual void Release() {}
    // The 22 plug-in window colours from the skin's "genex.bmp".
    virtual void ReadPluginColours() {}
};

// The audio chain and visualization: the analyser, vis plug-ins and DSP.
class AudioPart {
public:
    virtual ~AudioPart() = default;
    // The analyser thread and the vis data lock.
    virtual void StartAnalyzer() {}
    virtual void StopAnalyzer() {}
    // The spectrum analyser's tables.
    virtual void BuildAnalyzerTables() {}
    // Stop the vis feed, wait for the decoder, unload the DSP plug-in (playback has stopped).
    virtual void StopChain() {}
};

// The playlist's parts outside the model: bookmarks and the shuffle order.
class PlaylistPart {
public:
    virtual ~PlaylistPart() = default;
    // The command text as one bookmark, with its title.
    virtual void AddBookmark(std::u16string_view path) { (void)path; }
    // The shuffle order, seeded again when shuffle is on.
    virtual void ReseedShuffle() {}
};

// Shell integration.
class ShellPart {
public:
    virtual ~ShellPart() = default;
    // File-type registration for the /REG= letters.
    virtual void RunRegistration(unsigned flags) { (void)flags; }
    // The file-type watch thread.
    virtual void StartFileTypeWatch() {}
    // OLE drop targets on the main, playlist and video windows, and the two COM class objects;
    // a failed registration is remembered as none.
    virtual void RegisterDropTargetsAndClassObjects() {}
    virtual void RevokeDropTargetsAndClassObjects() {}
};

// The preferences dialog.
class PreferencesPart {
public:
    virtual ~PreferencesPart() = default;
    virtual void Open(int page) { (void)page; }
    [[nodiscard]] virtual bool IsOpen() { return false; }
    // The plug-in name cache "Velmor.pic", when loaded and changed.
    virtual void SavePluginNameCache() {}
};

// The update check and usage report.
class UpdatePart {
public:
    virtual ~UpdatePart() = default;
    // The usage counters, section `VelmorReg` key `Stats`.
    virtual void SaveUsageCounters() {}
};

// One slot per subsystem; each starts as the part that does nothing.
struct StartupParts {
    std::unique_ptr<ServicesPart> services = std::make_unique<ServicesPart>();
    std::unique_ptr<PluginsPart> plugins = std::make_unique<PluginsPart>();
    std::unique_ptr<SetupPart> setup = std::make_unique<SetupPart>();
    std::unique_ptr<WindowsPart> windows = std::make_unique<WindowsPart>();
    std::unique_ptr<TrayPart> tray = std::make_unique<TrayPart>();
    std::unique_ptr<SkinPart> skin = std::make_unique<SkinPart>();
    std::unique_ptr<AudioPart> audio = std::make_unique<AudioPart>();
    std::unique_ptr<PlaylistPart> playlist = std::make_unique<PlaylistPart>();
    std::unique_ptr<ShellPart> shell = std::make_unique<ShellPart>();
    std::unique_ptr<PreferencesPart> preferences = std::make_unique<PreferencesPart>();
    std::unique_ptr<UpdatePart> update = std::make_unique<UpdatePart>();
};

} // namespace velmor
