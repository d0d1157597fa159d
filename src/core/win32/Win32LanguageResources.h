// The Language API's resource calls on Windows: strings, dialogs, menus and raw resources of
// modules, and the language pack's libraries found in its unpack directory.
#pragma once

#include "base/win32/Handles.h"
#include "services/LanguageApi.h"

#include <vector>

namespace velmor {

struct App;

// UI thread. app must outlive it. The pack's ".lng" libraries are loaded as data images (never
// as code) on EnsurePackLoaded and freed by the destructor.
class Win32LanguageResources final : public LanguageResources {
public:
    explicit Win32LanguageResources(App &app) : app_(app) {}
    Win32LanguageResources(const Win32LanguageResources &) = delete;
    Win32LanguageResources &operator=(const Win32LanguageResources &) = delete;
    ~Win32LanguageResources();

    void EnsurePackLoaded() override;
    std::span<const LanguageLibrary> Libraries() override;
    std::u16string UnpackDir() override;
    std::optional<std::u16string> String(void *module, int id) override;
    std::u16string ProgramString(int id) override;
    std::u16string ModuleFileName(void *module) override;
    void *MakeDialog(void *module, int templateId, void *parent, void *procedure,
                     intptr_t parameter, bool wide) override;
    intptr_t RunDialog(void *module, int templateId, void *parent, void *procedure,
                       intptr_t parameter, bool wide) override;
    void *MenuFrom(void *module, int menuId, bool wide) override;
    const void *Resource(void *module, const void *type, const void *name, bool wide,
                         uint32_t *size) override;

private:
    App &app_;
    bool scanned_ = false;
    std::vector<LanguageLibrary> libraries_;
    std::vector<LibraryHandle> owned_; // the same libraries, freed with the object
};

} // namespace velmor
