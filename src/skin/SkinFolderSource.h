// A SkinFileSource over folders: the skin's files from one directory, the built-in bitmaps from
// a folder of files named like the skin's (what the skin generator writes). For native tools and
// tests; the player takes its built-in bitmaps from its resources.
#pragma once

#include "platform/FileSystem.h"
#include "skin/SkinBitmapSet.h"

#include <string>

namespace velmor {

class SkinFolderSource final : public SkinFileSource {
public:
    // skinDir empty: no skin files (the built-in skin).
    SkinFolderSource(FileSystem &fs, std::u16string skinDir, std::u16string builtInDir)
        : fs_(fs), skinDir_(std::move(skinDir)), builtInDir_(std::move(builtInDir)) {}

    std::optional<std::vector<std::uint8_t>> SkinFile(std::string_view name) override;
    std::optional<std::vector<std::uint8_t>> BuiltInBitmap(int resource) override;

private:
    FileSystem &fs_;
    std::u16string skinDir_;
    std::u16string builtInDir_;
};

} // namespace velmor
