// The built-in skin as the built program holds it: every bitmap resource decodes (with our
// reader, and identically with the system's own), the cursors load, and every pixel the player
// reads is what the generator put there (its key-pixels.txt).
#include "skin/BmpReader.h"
#include "skin/SkinCursors.h"
#include "skin/win32/SkinGdi.h"

#include "../SkinTestSupport.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>

namespace velmor {
namespace {

struct Module {
    HMODULE h = nullptr;
    Module() {
        const std::u16string exe = testing::HostPathForCode(VELMOR_EXE);
        h = LoadLibraryExW(reinterpret_cast<const wchar_t *>(exe.c_str()), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    ~Module() {
        if (h)
            FreeLibrary(h);
    }
};

// The pixels of a bitmap handle as the system decoded them, rows top-down.
Image SystemPixels(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    Image image(info.bmWidth, info.bmHeight);
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = info.bmWidth;
    request.bmiHeader.biHeight = -info.bmHeight;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), image.Pixels().data(), &request,
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    for (std::uint32_t &p : image.Pixels())
        p &= 0xFFFFFF;
    return image;
}

std::map<std::string, std::string> KeyPixels() {
    std::ifstream in(std::filesystem::path(testing::SkinArt(u"builtin")) / "key-pixels.txt");
    std::map<std::string, std::string> keys;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

Rgb ParseRgb(const std::string &text) {
    const auto v = Split(text, ',');
    return {static_cast<std::uint8_t>(std::stoi(v.at(0))), static_cast<std::uint8_t>(std::stoi(v.at(1))),
            static_cast<std::uint8_t>(std::stoi(v.at(2)))};
}

std::string Text(Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

TEST(SkinResources, EveryBitmapDecodesAsTheSystemDecodesIt) {
    Module module;
    ASSERT_TRUE(module.h) << "cannot open " << VELMOR_EXE;
    auto fs = testing::MakeHostFileSystem();
    struct Resource {
        std::string file;
        int id, w, h;
    };
    std::vector<Resource> resources;
    for (const SkinBitmapRow &row : kSkinBitmapTable) {
        if (row.resource != 0)
            resources.push_back({std::string(row.file), row.resource, row.width, row.height});
    }
    resources.push_back({"idle.bmp", kIdlePictureResource, kIdlePictureWidth, kIdlePictureHeight});
    for (const Resource &r : resources) {
        SCOPED_TRACE(r.file);
        const auto bytes = ResourceBytes(module.h, r.id, reinterpret_cast<LPCWSTR>(RT_BITMAP));
        ASSERT_TRUE(bytes);
        const auto ours = DecodeBmp(*bytes);
        ASSERT_TRUE(ours);
        EXPECT_EQ(ours->Width(), r.w);
        EXPECT_EQ(ours->Height(), r.h);
        // The generator's file, embedded unchanged.
        const auto file = fs->ReadFile(testing::SkinArt(u"builtin") + u"\\" + Utf8ToUtf16(r.file));
        ASSERT_TRUE(file);
        EXPECT_EQ(*DecodeBmp(*file), *ours);
        HBITMAP system = static_cast<HBITMAP>(
            LoadImageW(module.h, MAKEINTRESOURCEW(r.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_TRUE(system);
        EXPECT_EQ(SystemPixels(system), *ours);
        DeleteObject(system);
    }
    for (int id = kFirstBuiltInCursor; id < kFirstBuiltInCursor + kBuiltInCursorCount; ++id) {
        HCURSOR cursor = static_cast<HCURSOR>(
            LoadImageW(module.h, MAKEINTRESOURCEW(id), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
        EXPECT_TRUE(cursor) << id;
        if (cursor)
            DestroyCursor(cursor);
    }
}

TEST(SkinResources, KeyPixelsAreWhereThePlayerReadsThem) {
    Module module;
    ASSERT_TRUE(module.h);
    const auto keys = KeyPixels();
    ASSERT_FALSE(keys.empty());
    // The built-in skin loaded as the player loads it: from the program's resources.
    auto fs = testing::MakeHostFileSystem();
    testing::TempDir tmp;
    IniProfileFile ini(*fs, tmp.Wide(u"Velmor.ini"));
    SkinPackage package({*fs, ini, "skin_clean_up", tmp.Wide(u"Skins"), tmp.Wide(u"VLS1.TMP"), {}});
    package.Load(u"");
    ResourceSkinSource source(package, module.h);
    const SkinBitmapSet skin = SkinBitmapSet::Load(source, true);

    // The title colours: (150,4) of text.bmp and its farthest pixel of x 0-19, y 0-5.
    EXPECT_EQ(Text(*skin.Get(SkinBitmap::Text)->PixelAt(150, 4)), keys.at("text.background"));
    EXPECT_EQ(Text(skin.Title().background), keys.at("text.background"));
    EXPECT_EQ(Text(skin.Title().text), keys.at("text.foreground"));
    EXPECT_NE(skin.Title().text, skin.Title().background);
    // The minus sign of numbers.bmp: the 5x1 bar at (20,6), lit, over the blank cell's ghost.
    const Image *digits = skin.Get(SkinBitmap::Numbers);
    for (int x = 20; x < 25; ++x)
        EXPECT_EQ(Text(*digits->PixelAt(x, 6)), keys.at("digits.minus")) << x;
    EXPECT_EQ(Text(*digits->PixelAt(92, 6)), keys.at("digits.blank"));
    EXPECT_NE(keys.at("digits.minus"), keys.at("digits.blank"));
    // The gen.bmp letters: separator (0,90), and the scan of row 90 finds all 26 where the
    // generator put them, in active and inactive rows alike.
    const Image *gen = skin.Get(SkinBitmap::Gen);
    EXPECT_EQ(Text(*gen->PixelAt(0, 90)), keys.at("gen.separator"));
    const auto letters = Split(keys.at("gen.letters"), ';');
    ASSERT_EQ(letters.size(), 26u);
    for (std::size_t i = 0; i < 26; ++i) {
        const auto xw = Split(letters[i], ':');
        EXPECT_EQ(skin.Letters()[i], (GenLetter{std::stoi(xw[0]), std::stoi(xw[1])})) << i;
        for (const int row : {kGenLetterActiveY, kGenLetterInactiveY})
            EXPECT_EQ(Text(*gen->PixelAt(skin.Letters()[i].x - 1, row)), keys.at("gen.separator"));
    }
    // The equalizer's curve colours: column 115, rows 294 to 312.
    const auto curve = Split(keys.at("eq.curve"), ';');
    ASSERT_EQ(curve.size(), 19u);
    for (int h = 0; h < 19; ++h)
        EXPECT_EQ(Text(*skin.Get(SkinBitmap::EqMain)->PixelAt(115, 294 + h)), curve[static_cast<std::size_t>(h)]) << h;
    // The plug-in colours of genex.bmp, none of them replaced.
    const auto colours = Split(keys.at("genex.colours"), ';');
    ASSERT_EQ(colours.size(), kPluginColourCount);
    const PluginColours read = ReadPluginColours(skin.Get(SkinBitmap::GenEx));
    for (std::size_t i = 0; i < kPluginColourCount; ++i)
        EXPECT_EQ(read[i], ParseRgb(colours[i])) << i;
    EXPECT_EQ(Text(*skin.Get(SkinBitmap::GenEx)->PixelAt(111, 0)), keys.at("genex.marker"));
}

} // namespace
} // namespace velmor
