// Loading and unloading the system components and the two services the player takes from them.
#include "host/win32/SystemComponents.h"

#include "host/win32/LibraryFiles.h"
#include "services/ServiceManager.h"

namespace velmor {

// The policy is kept as a function and asked anew before each guarded call, so a changed fault
// setting takes effect at the next call into a component.
SystemComponentHost::SystemComponentHost(std::function<FaultPolicy()> policy)
    : policy_(std::move(policy)) {}

SystemComponentHost::~SystemComponentHost() {
    // After Unload the list is empty and this loop does nothing. Release gives the handle up
    // without freeing it, where the handle's own destructor would unmap the code.
    for (Entry &entry : entries_)
        (void)entry.library.Release();
}

void SystemComponentHost::Load(const std::wstring &systemDir, ServiceManager &registry) {
    registry_ = &registry;
    Dispatchable *manager = &registry;
    for (const std::wstring &file : ListLibraries(systemDir, L"*.V5S")) {
        LibraryHandle library(LoadLibraryW(JoinDir(systemDir, file).c_str()));
        if (!library)
            continue;
        auto get = reinterpret_cast<GetVelmor5SystemComponentFunction>(
            reinterpret_cast<void *>(GetProcAddress(library.Get(), VELMOR_COMPONENT_EXPORT_NAME)));
        SystemComponent *component = nullptr;
        if (!get)
            continue;
        if (!CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box,
                        [&] { component = get(); })) {
            (void)library.Release(); // faulted: whatever it started may still run
            continue;
        }
        if (!component)
            continue;
        // Set before code 10 goes out, so the component can use its own module handle while it
        // registers, and before the move below takes the handle out of library.
        component->moduleHandle = library.Get();
        entries_.push_back(Entry{component, std::move(library), file});
        (void)CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box, [&] {
            (void)DispatchSend(component, VELMOR_COMPONENT_REGISTER_SERVICES, manager);
        });
    }
    // Looked up only after the loop, so the service is found whichever component registered it,
    // the first or the last of the listing.
    titleFormatFactory_ = registry.FindByGuid(VELMOR_GUID_TITLE_FORMAT);
    if (titleFormatFactory_) {
        (void)CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box, [&] {
            // A call that faults does not reach the assignment: titleFormat_ stays null and Unload
            // then sends no release for it.
            titleFormat_ = DispatchValue<Dispatchable *>(
                titleFormatFactory_, VELMOR_FACTORY_GET_INTERFACE, nullptr, int32_t{1});
        });
    }
    // The playlist-manager interface is taken once and kept until the components unload.
    playlistManagerFactory_ = registry.FindByGuid(VELMOR_GUID_PLAYLIST_MANAGER);
    if (playlistManagerFactory_) {
        (void)CallPlugin(policy_(), GuardedCalls::General, FaultReport::Box, [&] {
            playlistManager_ = DispatchValue<Dispatchable *>(
                playlistManagerFactory_, VELMOR_FACTORY_GET_INTERFACE, nullptr, int32_t{1});
        });
    }
}

void SystemComponentHost::Unload() {
    // The interfaces go back first, while the code behind their factories is still loaded; the
    // loop below unmaps it. A release that faults is passed over and the pointers are dropped all
    // the same.
    if (titleFormat_) {
        Dispatchable *factory = titleFormatFactory_;
        Dispatchable *iface = titleFormat_;
        (void)CallPlugin(policy_(), GuardedCalls::General, FaultReport::Silent, [&] {
            (void)DispatchSend(factory, VELMOR_FACTORY_RELEASE_INTERFACE, iface);
        });
    }
    if (playlistManager_) {
        Dispatchable *factory = playlistManagerFactory_;
        Dispatchable *iface = playlistManager_;
        (void)CallPlugin(policy_(), GuardedCalls::General, FaultReport::Silent, [&] {
            (void)DispatchSend(factory, VELMOR_FACTORY_RELEASE_INTERFACE, iface);
        });
    }
    // Cleared before the components deregister, so both getters answer null from here on instead
    // of pointing into code about to be freed.
    titleFormat_ = nullptr;
    titleFormatFactory_ = nullptr;
    playlistManager_ = nullptr;
    playlistManagerFactory_ = nullptr;
    Dispatchable *manager = registry_;
    for (Entry &entry : entries_) {
        SystemComponent *component = entry.component;
        if (!component)
            continue;
        // Cleared before the call, so Entries() no longer offers a component that is being taken
        // down; the local pointer carries it through the send.
        entry.component = nullptr;
        const bool returned =
            CallPlugin(policy_(), GuardedCalls::General, FaultReport::Silent, [&] {
                (void)DispatchSend(component, VELMOR_COMPONENT_DEREGISTER_SERVICES, manager);
            });
        // A component that faulted may have left factories registered: its code must stay.
        if (returned)
            entry.library.Reset();
        else
            (void)entry.library.Release();
    }
    entries_.clear();
}

} // namespace velmor
