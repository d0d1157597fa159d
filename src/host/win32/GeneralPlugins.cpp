// Loading, configuring and unloading the general-purpose plug-ins.
#include "host/win32/GeneralPlugins.h"

#include "host/PluginHostRules.h"
#include "host/win32/LibraryFiles.h"

namespace velmor {

bool BothCtrlKeysHeld() {
    char keys[256] = {};
    const DWORD n = GetEnvironmentVariableA("VELMOR_TEST_KEYS", keys, sizeof keys);
    if (n > 0 && n < sizeof keys)
        return BothCtrlNamed(std::string_view(keys, n));
    if (n == 0 && GetLastError() != ERROR_ENVVAR_NOT_FOUND)
        return false; // set but empty: no keys held
    return (GetAsyncKeyState(VK_LCONTROL) & 0x8000) != 0 &&
           (GetAsyncKeyState(VK_RCONTROL) & 0x8000) != 0;
}

GeneralPluginHost::GeneralPluginHost(std::function<FaultPolicy()> policy)
    : policy_(std::move(policy)) {}

void GeneralPluginHost::FreeUnlessSubclassing(HMODULE library) {
    if (mainWindow_ && IsWindow(mainWindow_)) {
        const auto wide = static_cast<std::uintptr_t>(GetWindowLongPtrW(mainWindow_, GWLP_WNDPROC));
        const auto ansi = static_cast<std::uintptr_t>(GetWindowLongPtrA(mainWindow_, GWLP_WNDPROC));
        // Freeing it would leave the window calling into unmapped code.
        if (AddressInModule(library, wide) || AddressInModule(library, ansi))
            return;
    }
    FreeLibrary(library);
}

void GeneralPluginHost::Load(const std::wstring &pluginDir, HWND mainWindow) {
    mainWindow_ = mainWindow;
    if (BothCtrlKeysHeld())
        return;
    for (const std::wstring &file : ListLibraries(pluginDir, L"GEN_*.DLL")) {
        HMODULE library = LoadLibraryW(JoinDir(pluginDir, file).c_str());
        if (!library)
            continue;
        auto get = reinterpret_cast<VelmorGetGeneralPurposePluginFunction>(
            reinterpret_cast<void *>(GetProcAddress(library, VELMOR_GENERAL_EXPORT_NAME)));
        if (!get) {
            FreeLibrary(library);
            continue;
        }
        GeneralModule *module = nullptr;
        if (!CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box,
                        [&] { module = get(); })) {
            FreeUnlessSubclassing(library);
            continue;
        }
        // The version word is the only field read before it is known to be ours.
        if (!module || module->version != VELMOR_GENERAL_VERSION || !module->init) {
            FreeLibrary(library);
            continue;
        }
        module->mainWindow = mainWindow;
        module->moduleHandle = library;
        int32_t result = -1;
        if (!CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box,
                        [&] { result = module->init(); })) {
            // It may have subclassed the window before it faulted.
            FreeUnlessSubclassing(library);
            continue;
        }
        if (result != 0) {
            FreeUnlessSubclassing(library);
            continue;
        }
        entries_.push_back(Entry{module, library, file});
    }
}

void GeneralPluginHost::Unload(bool freeLibraries) {
    for (std::size_t i = entries_.size(); i-- > 0;) {
        Entry &entry = entries_[i];
        GeneralModule *module = entry.module;
        if (!module)
            continue;
        entry.module = nullptr;
        if (module->quit && !CallPlugin(policy_(), GuardedCalls::General, FaultReport::Silent,
                                        [&] { module->quit(); }))
            continue; // a library that faulted in quit is not trusted to be freed
        if (freeLibraries)
            FreeUnlessSubclassing(entry.library);
    }
    entries_.clear();
}

bool GeneralPluginHost::Configure(std::size_t index) {
    if (index >= entries_.size() || !entries_[index].module || !entries_[index].module->configure)
        return false;
    GeneralModule *module = entries_[index].module;
    return CallPlugin(policy_(), GuardedCalls::General, FaultReport::WarningBox,
                      [&] { module->configure(); });
}

} // namespace velmor
