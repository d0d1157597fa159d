// The system component host: loads "*.V5S" from the system component directory, lets each
// component register its services, keeps the title-format and playlist-manager services the
// player consumes, and takes everything down again in load order.
#pragma once

#include "base/win32/Handles.h"
#include "host/win32/FaultGuard.h"
#include "velmor/Velmor.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace velmor {

class ServiceManager;

// UI thread only. Component objects belong to their libraries; registry must outlive the host
// (it is destroyed after Unload).
class SystemComponentHost {
public:
    struct Entry {
        SystemComponent *component = nullptr; // null once the slot is cleared
        LibraryHandle library;
        std::wstring fileName;
    };

    explicit SystemComponentHost(std::function<FaultPolicy()> policy);
    // Libraries still loaded stay mapped: factories they registered may point into them.
    ~SystemComponentHost();
    SystemComponentHost(const SystemComponentHost &) = delete;
    SystemComponentHost &operator=(const SystemComponentHost &) = delete;

    // Loads every component in listing order and sends it code 10 with registry; then takes the
    // title-format and the playlist-manager interfaces (lock flag 1), when a component
    // provides them. Libraries without the export or with a null object are skipped
    // (and freed). A component faulting in code 10 is reported and kept, so it still gets code 20.
    void Load(const std::wstring &systemDir, ServiceManager &registry);
    // Gives both interfaces back (their factories' code 310), then in load order: code 20 with the registry, library freed, slot cleared.
    // A fault in code 20 is silent and keeps that library loaded. Idempotent.
    void Unload();

    // The title-format and playlist-manager interfaces; null when missing. The playlist
    // manager is called from the UI thread and from the player's background loads.
    [[nodiscard]] Dispatchable *TitleFormatter() const { return titleFormat_; }
    [[nodiscard]] Dispatchable *PlaylistManagerService() const { return playlistManager_; }
    [[nodiscard]] const std::vector<Entry> &Entries() const { return entries_; }

private:
    std::function<FaultPolicy()> policy_;
    ServiceManager *registry_ = nullptr;
    std::vector<Entry> entries_;
    Dispatchable *titleFormatFactory_ = nullptr;
    Dispatchable *titleFormat_ = nullptr;
    Dispatchable *playlistManagerFactory_ = nullptr;
    Dispatchable *playlistManager_ = nullptr;
};

} // namespace velmor
