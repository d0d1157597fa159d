// The input plug-in host: loads "IN_*.DLL" from the plug-in directory, keeps the modules in load
// order, chooses a module for a path, and passes every path to a module in the form it takes
// (UTF-16 for wide modules, the ANSI path for the others).
#pragma once

#include "base/ThreadSafety.h"
#include "base/win32/Handles.h"
#include "host/InputMatch.h"
#include "velmor/InputModule.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

class ConfigStore;

// One registry slot. The texts are host-owned, bounded copies made after init, so later lookups
// never read plug-in memory of unknown length.
struct InputSlot {
    InputModule *record = nullptr; // null once the module was uninstalled or told to quit
    InputModule *loaded = nullptr; // the record as loaded, for identity checks only
    LibraryHandle library;         // empty once freed
    std::u16string libraryPath;    // full path
    std::u16string fileName;       // "in_wave.dll" as the directory listing gave it
    std::string description;       // ANSI
    std::vector<InputExtensionGroup> groups;
    bool wide = false;    // the module takes UTF-16 paths
    bool quit = false;    // quit was called
    bool faulted = false; // init faulted: dropped from the registry, never freed
};

// How an uninstall ended.
enum class UninstallOutcome {
    Removed,         // the module agreed: quit, freed, slot emptied, file deleted
    RestartRequired, // `remove_genplug` and `show_prefs` stored, restart asked of the main window
    NoSuchModule,
};

// Thread: Load, Quit, Unload, Uninstall and SetPlayingModule on the UI thread only. The lookups
// (FindInputModule, the path wrappers, the lists, Export) may run on any thread while the
// registry does not change, which it does only during start-up, an uninstall and shutdown.
// config may be null (no default extension configured: "mp3"); it must outlive the host.
class InputPluginHost final : private InputModuleSet {
public:
    explicit InputPluginHost(ConfigStore *config);
    InputPluginHost(const InputPluginHost &) = delete;
    InputPluginHost &operator=(const InputPluginHost &) = delete;
    // Frees nothing: Unload decides which libraries may go; the others stay mapped.
    ~InputPluginHost() override;

    // The start-up scan of the plug-in directory. mainWindow is given to every module (the
    // player creates it first; null only where a start runs without windows). Libraries that
    // fail to load, lack the export, return no record or another version are skipped silently.
    void LoadFrom(std::u16string_view pluginDir, HWND mainWindow);

    // Shutdown: quit from the last slot to the first, skipping emptied slots and the module
    // showing an information box; the slots are emptied and the count becomes 0 afterwards
    // (the libraries stay loaded until Unload).
    void Quit();
    // Frees the libraries in reverse load order, except the module now playing and the one in an
    // information box (their code may still run). The export cache is dropped first.
    void Unload();

    // The module for path (UTF-16), or null. cursor: see FindInputModule in InputMatch.h. Sets a
    // zero mainWindow of the chosen module to the main window.
    [[nodiscard]] InputModule *FindInputModule(std::u16string_view path, int *cursor = nullptr);

    // ---- the path wrappers: every call into a module that passes a path goes through these ----
    [[nodiscard]] int ClaimsFile(const InputModule &module, std::u16string_view path);
    [[nodiscard]] int Play(const InputModule &module, std::u16string_view path);
    [[nodiscard]] int InfoBox(const InputModule &module, std::u16string_view path, HWND parent);
    // Title (at most 2048 characters) and length in ms (-1 when unknown) of path; nullopt path
    // asks for the file now playing.
    void GetFileInfo(const InputModule &module, std::optional<std::u16string_view> path,
                     std::u16string *title, int *lengthMs);

    // ---- lists built from the modules' extension lists ----
    [[nodiscard]] std::string ListInputExtensions() const;
    [[nodiscard]] std::u16string ListInputExtensionsWide() const;
    [[nodiscard]] std::string BuildOpenFilter(const OpenFilterTexts &texts) const;
    [[nodiscard]] std::u16string BuildOpenFilterWide(const OpenFilterTexts &texts) const;

    // ---- what the scan found ----
    [[nodiscard]] std::size_t SlotCount() const { return slots_.size(); }
    // Null for an index past the end.
    [[nodiscard]] const InputSlot *Slot(std::size_t index) const;
    // The records of the present slots, in registry order.
    [[nodiscard]] std::vector<InputModule *> Modules() const;
    [[nodiscard]] const IdentificationSuffix &Identification() const { return suffix_; }
    [[nodiscard]] bool VideoModulePresent() const { return videoModulePresent_; }

    // An optional export of a module's library (velmorGetExtendedFileInfoW, ...), looked up once
    // and cached; null when the library lacks it or is gone.
    [[nodiscard]] FARPROC Export(const InputModule &module, const char *name);

    // Playback names the module it drives (null when stopped); it is never freed while set.
    void SetPlayingModule(InputModule *module) { playing_.store(module); }
    // The information box names the module it runs; it is neither told to quit nor freed.
    void SetInfoBoxModule(InputModule *module) { infoBox_.store(module); }
    [[nodiscard]] InputModule *InfoBoxModule() const { return infoBox_.load(); }

    // Uninstall of slot index from the preferences page (after the user confirmed): the module's
    // velmorUninstallPlugin decides; a module that declines is deleted at the next start, for
    // which requestRestart (set before, null: none) asks the player to restart.
    [[nodiscard]] UninstallOutcome Uninstall(std::size_t index, HWND page);
    void SetRestartRequest(std::function<void()> requestRestart) {
        requestRestart_ = std::move(requestRestart);
    }

private:
    struct CachedExport {
        const InputModule *module;
        std::string name;
        FARPROC address;
    };

    // InputModuleSet
    std::size_t Count() const override { return slots_.size(); }
    bool Present(std::size_t index) const override;
    bool Claims(std::size_t index, std::u16string_view path) override;
    const std::vector<InputExtensionGroup> &Groups(std::size_t index) const override;

    void LoadLibraryFile(const std::u16string &dir, const std::u16string &fileName);
    void ProbeVideo(HMODULE library);
    [[nodiscard]] const InputSlot *SlotOf(const InputModule &module) const;
    [[nodiscard]] std::string AnsiPath(std::u16string_view path) const;
    void DropExports(const InputModule &module);
    [[nodiscard]] bool OnUiThread() const { return GetCurrentThreadId() == uiThread_; }
    void WriteTestReport();

    ConfigStore *config_;
    HWND mainWindow_ = nullptr;
    DWORD uiThread_ = 0;
    std::vector<InputSlot> slots_;
    IdentificationSuffix suffix_;
    bool videoModulePresent_ = false;
    std::atomic<InputModule *> playing_{nullptr};
    std::atomic<InputModule *> infoBox_{nullptr};
    Mutex exportsLock_;
    std::vector<CachedExport> exports_ VELMOR_GUARDED_BY(exportsLock_);
    std::function<void()> requestRestart_;
};

} // namespace velmor
