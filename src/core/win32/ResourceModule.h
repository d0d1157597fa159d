// The module from which menus, dialogs, strings and accelerators are loaded: a language pack's
// resource library when one serves, else the program module.
#pragma once

#include "base/win32/Handles.h"
#include "core/PackageInstall.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace velmor {

class FileSystem;
class ProfileFile;

// The program's own 128-bit identifier: a pack's library whose string 65535 holds it serves
// the program's resources.
inline constexpr std::u16string_view kProgramLanguageId = u"{6F1B8C52-3D0E-4A7B-9C41-E2D5A8F0B317}";
// The string that identifies a pack library.
inline constexpr UINT kLanguageIdString = 65535;

// Owned by the UI thread (created on it; the first thread uses a program-module-only instance
// for the boxes it may show). Libraries are loaded as data images, never as code, and freed by
// Unload or the destructor.
class ResourceModule final : public StringSource {
public:
    explicit ResourceModule(HINSTANCE program);
    ~ResourceModule() override;
    ResourceModule(const ResourceModule &) = delete;
    ResourceModule &operator=(const ResourceModule &) = delete;

    // The module resources are looked up in.
    HINSTANCE Module() const { return current_; }
    HINSTANCE Program() const { return program_; }
    bool FromLanguagePack() const { return current_ != program_; }

    // The language pack named by ini `langpack` (once per process): a ".vlz" archive is
    // unpacked into scratchDir (recorded under cleanupKey first, so a crash still gets it
    // cleaned), every ".lng" in it loaded as data and the program's library chosen. Any
    // failure leaves the program module serving.
    void LoadLanguagePack(ProfileFile &ini, FileSystem &fs, const std::u16string &langDir,
                          const std::u16string &scratchDir, const std::string &cleanupKey,
                          const std::u16string &programFileName);
    // Frees the pack libraries; the program module serves again.
    void Unload();

    // String `id` of the serving module, else of the program module; empty when neither has it.
    std::u16string String(int id) override;
    // Accelerator table of the serving module, else of the program module; null when neither.
    HACCEL Accelerators(UINT id) const;

private:
    struct Library {
        std::u16string name;
        LibraryHandle module;
    };

    HINSTANCE program_;
    HINSTANCE current_;
    std::vector<Library> libraries_;
    bool packRequested_ = false;
};

} // namespace velmor
