// Skin and built-in bitmap files read from folders.
#include "skin/SkinFolderSource.h"

#include "base/PathText.h"
#include "base/Text.h"

namespace velmor {

// Turns each request into a folder path and lets the file system read it; built-in resource
// numbers first become file names through kSkinBitmapTable.
std::optional<std::vector<std::uint8_t>> SkinFolderSource::SkinFile(std::string_view name) {
    if (skinDir_.empty())
        return std::nullopt;
    return fs_.ReadFile(JoinPath(skinDir_, Utf8ToUtf16(name)));
}

std::optional<std::vector<std::uint8_t>> SkinFolderSource::BuiltInBitmap(int resource) {
    if (resource == kIdlePictureResource)
        return fs_.ReadFile(JoinPath(builtInDir_, u"idle.bmp"));
    // Resource 150, for example, matches the titlebar row and reads titlebar.bmp from builtInDir_.
    for (const SkinBitmapRow &row : kSkinBitmapTable) {
        if (row.resource == resource)
            return fs_.ReadFile(JoinPath(builtInDir_, Utf8ToUtf16(row.file)));
    }
    return std::nullopt;
}

} // namespace velmor
