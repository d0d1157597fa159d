// A shipped system component loaded from the program folder's System/ as the player loads it
// (the library by its full path, then the component object from its export), with a service
// registry of its own to register with.
#pragma once

#include "base/win32/Handles.h"
#include "services/ServiceManager.h"
#include "services/SystemCallbacks.h"
#include "velmor/Velmor.h"

#include <windows.h>

#include <string>

namespace velmor::testing {

class ComponentLibrary {
public:
    // fileName: the library's name in System/ ("titleformat.v5s").
    explicit ComponentLibrary(const wchar_t *fileName) {
        std::wstring path = std::wstring(L"Z:" VELMOR_SYSTEM_DIR_W L"/") + fileName;
        for (wchar_t &c : path)
            if (c == L'/')
                c = L'\\';
        library_.Reset(LoadLibraryW(path.c_str()));
    }

    // Null when the library did not load (GetLastError tells why).
    [[nodiscard]] HMODULE Handle() const { return library_.Get(); }
    // What the export returns; null when the library or its export is missing.
    [[nodiscard]] SystemComponent *Component() const {
        if (!library_)
            return nullptr;
        const auto get = reinterpret_cast<GetVelmor5SystemComponentFunction>(
            reinterpret_cast<void *>(GetProcAddress(library_.Get(), VELMOR_COMPONENT_EXPORT_NAME)));
        return get != nullptr ? get() : nullptr;
    }
    // The registry as the component sees it (the argument of its register codes).
    [[nodiscard]] Dispatchable *Manager() { return &registry_; }
    [[nodiscard]] ServiceManager &Registry() { return registry_; }

private:
    // Declared first so the registry, which holds the component's factories, goes before the
    // library that holds their code.
    LibraryHandle library_;
    SystemCallbacks events_;
    ServiceManager registry_{events_};
};

} // namespace velmor::testing
