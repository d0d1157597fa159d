// Loading, configuring and unloading the general-purpose plug-ins.
#include "host/win32/GeneralPlugins.h"

#include "host/PluginHostRules.h"
#include "host/win32/LibraryFiles.h"
#include "platform/win32/EnvironmentWin32.h"

namespace velmor {

// Starts plug-in libraries one after another, keeps those whose init answers 0, and stops them
// again in reverse order. Load holds each library in a local handle and moves it into an entry
// only after the last check, so leaving the loop early lets go of it. Calls into a plug-in go
// through CallPlugin with a policy fetched for that one call, so a changed setting counts from the
// next call on. Where a plug-in may have hooked the main window, FreeUnlessSubclassing decides
// whether its library can be unmapped, using the window that Load recorded.
bool BothCtrlKeysHeld() {
    // The test seam names the keys held; set but empty, none is.
    if (const auto keys = EnvironmentVariableWin32(u"VELMOR_TEST_KEYS"))
        return BothCtrlNamed(std::string(keys->begin(), keys->end()));
    return (GetAsyncKeyState(VK_LCONTROL) & 0x8000) != 0 &&
           (GetAsyncKeyState(VK_RCONTROL) & 0x8000) != 0;
}

GeneralPluginHost::GeneralPluginHost(std::function<FaultPolicy()> policy)
    : policy_(std::move(policy)) {}

GeneralPluginHost::~GeneralPluginHost() {
    for (Entry &entry : entries_)
        (void)entry.library.Release();
}

void GeneralPluginHost::FreeUnlessSubclassing(LibraryHandle library) {
    // The handle was passed by value, so the library is freed on return unless Release detached it
    // first. With no window, or one already destroyed, no procedure is left to protect.
    if (mainWindow_ && IsWindow(mainWindow_)) {
        // Windows may answer with a handle instead of the real address when a procedure is read
        // through the other character set's view, so both views are compared.
        const auto wide = static_cast<std::uintptr_t>(GetWindowLongPtrW(mainWindow_, GWLP_WNDPROC));
        const auto ansi = static_cast<std::uintptr_t>(GetWindowLongPtrA(mainWindow_, GWLP_WNDPROC));
        // Freeing it would leave the window calling into unmapped code: it stays mapped.
        if (AddressInModule(library.Get(), wide) || AddressInModule(library.Get(), ansi))
            (void)library.Release();
    }
}

void GeneralPluginHost::Load(const std::wstring &pluginDir, HWND mainWindow) {
    mainWindow_ = mainWindow;
    if (BothCtrlKeysHeld())
        return;
    for (const std::wstring &file : ListLibraries(pluginDir, L"GEN_*.DLL")) {
        LibraryHandle library(LoadLibraryW(JoinDir(pluginDir, file).c_str()));
        if (!library)
            continue;
        auto get = reinterpret_cast<VelmorGetGeneralPurposePluginFunction>(
            reinterpret_cast<void *>(GetProcAddress(library.Get(), VELMOR_GENERAL_EXPORT_NAME)));
        if (!get)
            continue;
        GeneralModule *module = nullptr;
        if (!CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box,
                        [&] { module = get(); })) {
            FreeUnlessSubclassing(std::move(library));
            continue;
        }
        // The version word is the only field read before it is known to be ours.
        if (!module || module->version != VELMOR_GENERAL_VERSION || !module->init)
            continue;
        // Filled in before init runs, since init may already use both.
        module->mainWindow = mainWindow;
        module->moduleHandle = library.Get();
        int32_t result = -1;
        if (!CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box,
                        [&] { result = module->init(); })) {
            // It may have subclassed the window before it faulted.
            FreeUnlessSubclassing(std::move(library));
            continue;
        }
        if (result != 0) {
            FreeUnlessSubclassing(std::move(library));
            continue;
        }
        entries_.push_back(Entry{module, std::move(library), file});
    }
}

void GeneralPluginHost::Unload(bool freeLibraries) {
    // The test comes before the decrement: three entries give 2, 1, 0, and an empty list never
    // enters the loop.
    for (std::size_t i = entries_.size(); i-- > 0;) {
        Entry &entry = entries_[i];
        GeneralModule *module = entry.module;
        if (!module)
            continue;
        // Cleared before quit runs, so Configure refuses this entry from here on, even when called
        // from inside quit.
        entry.module = nullptr;
        if (module->quit && !CallPlugin(policy_(), GuardedCalls::General, FaultReport::Silent,
                                        [&] { module->quit(); })) {
            (void)entry.library.Release(); // faulted in quit: not trusted to be freed
            continue;
        }
        if (freeLibraries)
            FreeUnlessSubclassing(std::move(entry.library));
        else
            (void)entry.library.Release();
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
