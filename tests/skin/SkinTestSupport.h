// Shared by the skin tests: where the generator's output lies in the build tree, the built-in
// skin loaded from it, and small synthetic skins whose pixels say where they came from.
#pragma once

#include "../core/TempDir.h"
#include "base/Text.h"
#include "skin/BmpReader.h"
#include "skin/SkinBitmapSet.h"
#include "skin/SkinFolderSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace velmor::testing {

// A host path as the code under test names it (under Wine: the Z: drive).
inline std::u16string HostPathForCode(const std::string &unixPath) {
#ifdef _WIN32
    std::u16string out = u"Z:";
    for (const char16_t c : Utf8ToUtf16(unixPath))
        out.push_back(c == u'/' ? u'\\' : c);
    return out;
#else
    return Utf8ToUtf16(unixPath);
#endif
}

// The skin generator's output (built-in bitmaps in builtin/, the second skin in dusk/ and as
// "Velmor Dusk.vsz").
inline std::u16string SkinArt(std::u16string_view below = {}) {
    std::u16string dir = HostPathForCode(VELMOR_SKIN_ART_DIR);
    if (!below.empty()) {
        dir += static_cast<char16_t>(std::filesystem::path::preferred_separator);
        dir += below;
    }
    return dir;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The built-in skin as the player loads it, from the generator's files.
inline SkinBitmapSet LoadBuiltInSkin() {
    auto fs = MakeHostFileSystem();
    SkinFolderSource source(*fs, {}, SkinArt(u"builtin"));
    return SkinBitmapSet::Load(source, true);
}

// A source whose files are held in memory: the skin's by name, the built-in ones by number.
class MemorySkinSource final : public SkinFileSource {
public:
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> skinFiles;
    std::map<int, std::vector<std::uint8_t>> builtIn;

    std::optional<std::vector<std::uint8_t>> SkinFile(std::string_view name) override {
        const auto it = skinFiles.find(name);
        if (it == skinFiles.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<std::vector<std::uint8_t>> BuiltInBitmap(int resource) override {
        const auto it = builtIn.find(resource);
        if (it == builtIn.end())
            return std::nullopt;
        return it->second;
    }
};

// Every pixel says where it came from: 5 bits of bitmap number (id + 1), 10 bits of x and
// 9 bits of y, so a rendered pixel names the bitmap and the position it was copied from.
inline std::uint32_t OriginPixel(SkinBitmap id, int x, int y) {
    return (static_cast<std::uint32_t>(static_cast<int>(id) + 1) << 19) |
           (static_cast<std::uint32_t>(x & 0x3FF) << 9) | static_cast<std::uint32_t>(y & 0x1FF);
}
struct Origin {
    int bitmap; // SkinBitmap id + 1; 0: not from a bitmap
    int x, y;
    friend bool operator==(const Origin &, const Origin &) = default;
};
inline Origin OriginOf(std::uint32_t pixel) {
    return {static_cast<int>(pixel >> 19), static_cast<int>((pixel >> 9) & 0x3FF),
            static_cast<int>(pixel & 0x1FF)};
}
inline Origin From(SkinBitmap id, int x, int y) {
    return {static_cast<int>(id) + 1, x, y};
}

inline Image OriginImage(SkinBitmap id, int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetRaw(x, y, OriginPixel(id, x, y));
    return image;
}

// The built-in-sized set of origin bitmaps, as a built-in skin.
inline SkinBitmapSet OriginSkin() {
    MemorySkinSource source;
    for (const SkinBitmapRow &row : kSkinBitmapTable) {
        if (row.resource != 0)
            source.builtIn[row.resource] = EncodeBmp24(OriginImage(row.id, row.width, row.height));
    }
    return SkinBitmapSet::Load(source, true);
}

} // namespace velmor::testing
