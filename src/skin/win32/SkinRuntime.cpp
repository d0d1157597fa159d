// Loading a skin: package first, bitmaps and cursors from it.
#include "skin/win32/SkinRuntime.h"

namespace velmor {

void SkinRuntime::Load(std::u16string_view skinName, const SkinFontChoice &fonts) {
    // The bitmaps go before the package, whose unpack directory they may have been read from.
    gdi_.Unload();
    package_.Load(skinName);
    gdi_.Load(package_, program_, fonts);
    gdi_.LoadCursors(package_, program_);
}

void SkinRuntime::Shutdown() {
    gdi_.Unload();
    package_.RemoveTempDir();
}

} // namespace velmor
