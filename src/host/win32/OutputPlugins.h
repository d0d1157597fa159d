// The output plug-in host: loads "OUT_*.DLL" from the plug-in directory into the output table,
// binds the module named by `outname` into an input module before it plays, and tells the
// modules to quit at shutdown.
#pragma once

#include "platform/Dialogs.h"
#include "host/PluginHostRules.h"
#include "host/win32/FaultGuard.h"
#include "velmor/Velmor.h"

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// UI thread only. The records belong to their libraries, which stay loaded for the process
// lifetime (also those that were rejected); the file-name copies in `identity` belong to this
// host until Unload.
class OutputPluginHost {
public:
    // strings: a string-table lookup (21 and 4 are used); policy: the guard settings at the time
    // of a call.
    OutputPluginHost(Dialogs &dialogs, std::function<std::u16string(int)> strings,
                     std::function<FaultPolicy()> policy);
    OutputPluginHost(const OutputPluginHost &) = delete;
    OutputPluginHost &operator=(const OutputPluginHost &) = delete;
    ~OutputPluginHost();

    // Loads up to 31 modules in listing order. A library without the export, with a null
    // record or another version than 0x10, or whose init faults, is left out silently (a
    // faulting init is reported as a plug-in fault). Call once.
    void Load(const std::wstring &pluginDir, HWND mainWindow);
    // Writes the main window into every loaded module.
    void SetMainWindow(HWND mainWindow);
    // Gives input the module whose file name equals outname (letter case ignored), or none
    // when input does not use an output module. Without such a module string 21 is shown under
    // caption 4 over mainWindow and the bind fails.
    [[nodiscard]] bool Bind(InputModule &input, std::string_view outname, HWND mainWindow);
    // Each module in table order: quit, then its file-name copy freed and its slot cleared.
    // Libraries are not freed (input modules may still hold the record). Idempotent.
    void Unload();

    [[nodiscard]] std::size_t Count() const { return names_.size(); }
    [[nodiscard]] OutputModule *Module(std::size_t index) const {
        return index < names_.size() ? table_[index] : nullptr;
    }
    [[nodiscard]] const std::string &FileName(std::size_t index) const { return names_[index]; }
    // The null-terminated table in load order.
    [[nodiscard]] OutputModule *const *Table() const { return table_.data(); }
    // The `outname` to select when the module at index is removed.
    [[nodiscard]] std::string ReplacementAfterRemoving(std::size_t index) const {
        return ReplacementOutput(names_, index);
    }

private:
    Dialogs &dialogs_;
    std::function<std::u16string(int)> strings_;
    std::function<FaultPolicy()> policy_;
    std::array<OutputModule *, kOutputTableSlots> table_{};
    std::vector<std::string> names_;
    std::vector<std::unique_ptr<char[]>> nameCopies_;
};

} // namespace velmor
