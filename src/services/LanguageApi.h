// The "Language API": plug-ins' strings, dialogs, menus and resources from the language pack,
// with the plug-in's own module as the fall-back, and the pack's libraries by identifier or name.
#pragma once

#include "velmor/Dispatchable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmor {

// A resource library of the language pack.
struct LanguageLibrary {
    void *module;
    std::u16string name;       // its archive entry name, e.g. "gen_tray.lng"
    std::u16string identifier; // its string 65535 (at most 38 characters)
};

// The resource calls behind the service (the Win32 side implements it). Modules are module
// instance handles. UI thread; no method may throw.
class LanguageResources {
public:
    // The pack's libraries, loaded on the first call of code 30 when they were not yet.
    virtual void EnsurePackLoaded() = 0;
    virtual std::span<const LanguageLibrary> Libraries() = 0;
    virtual std::u16string UnpackDir() = 0;
    // String id of module; nullopt when the module lacks it.
    virtual std::optional<std::u16string> String(void *module, int id) = 0;
    // String id of the program's resource module; empty when missing.
    virtual std::u16string ProgramString(int id) = 0;
    // The file part of the module's file name; empty when unknown.
    virtual std::u16string ModuleFileName(void *module) = 0;
    // Null on failure.
    virtual void *MakeDialog(void *module, int templateId, void *parent, void *procedure,
                             intptr_t parameter, bool wide) = 0;
    // -1 when the dialog could not be made.
    virtual intptr_t RunDialog(void *module, int templateId, void *parent, void *procedure,
                               intptr_t parameter, bool wide) = 0;
    virtual void *MenuFrom(void *module, int menuId, bool wide) = 0;
    // type and name are texts (ANSI or UTF-16 by wide) or resource numbers; null when missing.
    virtual const void *Resource(void *module, const void *type, const void *name, bool wide,
                                 uint32_t *size) = 0;

protected:
    ~LanguageResources() = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::u16string GuidText(const VelmorGuid &id);
// Part kind (0 whole, 1 before the first '-', 2 after it) of a language tag.
std::string LanguageTagPart(std::string_view tag, int32_t kind);

// UI thread. resources must outlive the service.
class LanguageApi final : public Dispatchable {
public:
    static constexpr std::size_t kThreadBufferSize = 1024;
    static constexpr std::size_t kTagSize = 8; // the tag is read into 8 characters

    explicit LanguageApi(LanguageResources &resources) : resources_(resources) {}
    LanguageApi(const LanguageApi &) = delete;
    LanguageApi &operator=(const LanguageApi &) = delete;
    ~LanguageApi() = default;

    // The string from module, else from fallBack when that differs; nullopt when neither has it.
    std::optional<std::u16string> Lookup(void *module, void *fallBack, int id);
    void *LibraryByGuid(const VelmorGuid &id);
    // First library whose name begins with name (without regard to case); null for empty.
    void *LibraryByName(std::u16string_view name);
    void *ResourceModuleFor(void *module, const VelmorGuid &id);

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    int32_t StringCode(int32_t code, void *result, void **args, int32_t count);
    int32_t WindowCode(int32_t code, void *result, void **args, int32_t count);

    LanguageResources &resources_;
    bool packAsked_ = false;
    std::u16string unpackDir_;
    std::string tags_[3];
};

} // namespace velmor
