// The skin of a running player: the package (which skin, its files, its unpack directory) and
// its GDI side, loaded and reloaded together. UI thread only; owned by the App.
#pragma once

#include "skin/SkinPackage.h"
#include "skin/win32/SkinGdi.h"

#include <windows.h>

namespace velmor {

class SkinRuntime {
public:
    // program: the module with the built-in bitmaps and cursors.
    SkinRuntime(SkinPackage::Setup setup, HMODULE program)
        : package_(std::move(setup)), program_(program) {}

    // LoadSkinPackage, then the bitmaps, fonts and cursors. Never fails: what is missing
    // falls back to the built-in skin piece by piece.
    void Load(std::u16string_view skinName, const SkinFontChoice &fonts);
    // At shutdown: the bitmaps freed, then the unpack directory and its clean-up record.
    void Shutdown();

    const SkinPackage &Package() const { return package_; }
    SkinGdi &Gdi() { return gdi_; }

private:
    SkinPackage package_;
    HMODULE program_;
    SkinGdi gdi_;
};

} // namespace velmor
