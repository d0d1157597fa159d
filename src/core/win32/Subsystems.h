// The steps of start-up and shutdown that belong to subsystems built later (services, plug-ins,
// playback, skin, playlist, shell integration). Start-up and shutdown call them in their
// fixed places; each one does nothing until its subsystem overrides it.
#pragma once

#include <string_view>

namespace velmor {

// UI thread only. No method may throw.
class Subsystems {
public:
    virtual ~Subsystems() = default;

    // ---- bring-up ----
    // The embedded-frame list lock and the thread's resource record (docking and frames).
    virtual void InitFrames() {}
    // The service registry and the core services (plug-in host).
    virtual void CreateServices() {}
    // The setup wizard's pages, registered with the services (first-run setup).
    virtual void RegisterSetupPages() {}
    // The setup wizard itself; true when it ran to its end (first-run setup).
    virtual bool RunSetupWizard() { return true; }
    // The main window's two drawing locks (skinned main window).
    virtual void InitDrawingLocks() {}
    // The system components (plug-in host).
    virtual void LoadSystemComponents() {}
    virtual void UnloadSystemComponents() {}
    // The input plug-ins, which are given the main window (plug-in host).
    virtual void LoadInputPlugins() {}
    virtual void UnloadInputPlugins() {}
    // The command text as one bookmark, with its title (bookmarks).
    virtual void AddBookmark(std::u16string_view path) { (void)path; }
    // The analyser thread and the vis data lock (visualization).
    virtual void StartAnalyzer() {}
    virtual void StopAnalyzer() {}
    // The output plug-ins (plug-in host).
    virtual void LoadOutputPlugins() {}
    // The built-in presets written to "Velmor.q1" when it is missing (equalizer).
    virtual void WriteDefaultEqPresets() {}
    // File-type registration for the /REG= letters (shell integration).
    virtual void RunRegistration(unsigned flags) { (void)flags; }
    // The file-type watch thread (shell integration).
    virtual void StartFileTypeWatch() {}
    // The current title, looked up again (titles).
    virtual void RefreshTitle() {}
    // The video window and the playlist editor's analyser child (video window).
    virtual void CreateVideoWindow() {}
    // The shuffle order, seeded again when shuffle is on (playlist model).
    virtual void ReseedShuffle() {}
    // The playlist editor learns the current position (playlist editor).
    virtual void ShowPlaylistPosition() {}
    // OLE drop targets on the main, playlist and video windows, and the two COM class objects
    // (shell integration); a failed registration is remembered as none.
    virtual void RegisterDropTargetsAndClassObjects() {}
    virtual void RevokeDropTargetsAndClassObjects() {}
    // The general-purpose plug-ins (plug-in host).
    virtual void LoadGeneralPlugins() {}
    // Told to quit; unloaded only when unload is set (plug-in host).
    virtual void QuitGeneralPlugins(bool unload) { (void)unload; }
    // The "Video" menu entry, removed when no input plug-in shows video (menus).
    virtual void AdjustVideoMenu() {}
    // Tool-tips and window regions of the main window (skinned main window).
    virtual void SetUpMainWindowShape() {}
    // The preferences dialog at a page (preferences).
    virtual void OpenPreferences(int page) { (void)page; }
    // Whether the preferences dialog is open now (preferences).
    virtual bool PreferencesOpen() { return false; }
    // The spectrum analyser's tables (visualization).
    virtual void BuildAnalyzerTables() {}
    // The 22 plug-in window colours from the skin's "genex.bmp" (skin bitmaps).
    virtual void ReadPluginColours() {}
    // The main window shown by its timer with the process's show command (skinned main window).
    virtual void ScheduleMainWindowShow(int showCommand) { (void)showCommand; }

    // ---- close and shutdown ----
    // Stop playback and the vis feed, wait for the decoder, unload the DSP plug-in (playback).
    virtual void StopPlayback() {}
    // The application-bar registration and its window (docking).
    virtual void RemoveAppBar() {}
    // The tray icon (menus).
    virtual void RemoveTrayIcon() {}
    // The main window's drawing resources and cached objects (skinned main window).
    virtual void ReleaseDrawing() {}
    // The usage counters, section `VelmorReg` key `Stats` (update check).
    virtual void SaveUsageCounters() {}
    // The main popup menu resource (menus).
    virtual void DestroyMainMenu() {}
    // Output and input plug-ins told to quit (plug-in host).
    virtual void QuitPlaybackPlugins() {}
    // The plug-in name cache "Velmor.pic", when loaded and changed (preferences).
    virtual void SavePluginNameCache() {}
    // The services destroyed (plug-in host).
    virtual void DestroyServices() {}
};

} // namespace velmor
