// The general-purpose plug-in host: loads "GEN_*.DLL" from the plug-in directory into the
// general registry, calls configure for the preferences page, and quits (and unloads) the
// modules in reverse load order.
#pragma once

#include "base/win32/Handles.h"
#include "host/win32/FaultGuard.h"
#include "velmor/Velmor.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace velmor {

// Whether both the left and the right Ctrl key are held now. Test seam: when the environment
// variable VELMOR_TEST_KEYS is set, its list of key names ("ctrl", "lctrl", "rctrl") replaces
// the keyboard.
[[nodiscard]] bool BothCtrlKeysHeld();

// UI thread only. Records belong to their libraries.
class GeneralPluginHost {
public:
    struct Entry {
        GeneralModule *module = nullptr; // null once the slot is cleared
        LibraryHandle library;
        std::wstring fileName; // as listed, without directory
    };

    explicit GeneralPluginHost(std::function<FaultPolicy()> policy);
    // Libraries still loaded stay mapped: only Unload decides which may go.
    ~GeneralPluginHost();
    GeneralPluginHost(const GeneralPluginHost &) = delete;
    GeneralPluginHost &operator=(const GeneralPluginHost &) = delete;

    // Skipped when both Ctrl keys are held. A library without the export, with a null record,
    // a version other than 0x10, a non-zero init result or a faulting init is freed again (a
    // faulting init is reported, and its library kept if it still subclasses mainWindow).
    void Load(const std::wstring &pluginDir, HWND mainWindow);
    // From the last entry to the first: quit, then (when freeLibraries) the library freed, then
    // the slot cleared. A fault in quit ends that entry silently and the walk goes on. A library
    // whose code is still the main window's procedure is never freed.
    void Unload(bool freeLibraries);
    // Calls the module's configure, reporting a fault with string 10 under caption 4 and the
    // warning icon, as the preferences page does. False
    // when there is no such module or it faulted.
    bool Configure(std::size_t index);

    [[nodiscard]] const std::vector<Entry> &Entries() const { return entries_; }

private:
    // Frees library unless the main window's procedure (ANSI or wide view) lies inside it.
    void FreeUnlessSubclassing(LibraryHandle library);

    std::function<FaultPolicy()> policy_;
    std::vector<Entry> entries_;
    HWND mainWindow_ = nullptr;
};

} // namespace velmor
