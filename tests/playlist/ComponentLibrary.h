// A shipped system component loaded from the program folder's System/ as the player loads it:
// the library by its full path, then the component object from its export.
#pragma once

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
        handle_ = LoadLibraryW(path.c_str());
    }
    ComponentLibrary(const ComponentLibrary &) = delete;
    ComponentLibrary &operator=(const ComponentLibrary &) = delete;
    ~ComponentLibrary() {
        if (handle_ != nullptr)
            FreeLibrary(handle_);
    }

    // Null when the library did not load (GetLastError tells why).
    [[nodiscard]] HMODULE Handle() const { return handle_; }
    // What the export returns; null when the library or its export is missing.
    [[nodiscard]] SystemComponent *Component() const {
        if (handle_ == nullptr)
            return nullptr;
        const auto get = reinterpret_cast<GetVelmor5SystemComponentFunction>(
            reinterpret_cast<void *>(GetProcAddress(handle_, VELMOR_COMPONENT_EXPORT_NAME)));
        return get != nullptr ? get() : nullptr;
    }

private:
    HMODULE handle_ = nullptr;
};

} // namespace velmor::testing
