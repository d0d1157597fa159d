// skin_render: draws the classic windows with the software compositor from a skin, the way the
// player shows them, into a PNG. The README's screenshots of the two bundled skins are made
// with it (and a test renders them again and compares them byte for byte).
//
// usage: skin_render BUILTIN_DIR SKIN OUT.png
//   BUILTIN_DIR  the built-in bitmaps the generator wrote
//   SKIN         "-" for the built-in skin, a skin directory, or a .vsz/.zip/.val archive
//                (unpacked with the player's own loader next to OUT.png)
#include "PngWriter.h"

#include "platform/IniProfileFile.h"
#include "platform/native/FileSystemNative.h"
#include "skin/Compositor.h"
#include "skin/SkinFolderSource.h"
#include "skin/SkinPackage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmor {
namespace {

std::u16string Wide(const std::filesystem::path &p) {
    return p.u16string();
}

// A plausible analyser frame: bars falling off towards the treble, with peaks.
VisPixels SampleAnalyser(int width, int height) {
    VisPixels vis{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 0)};
    for (int y = 1; y < height; y += 2) {
        for (int x = 1; x < width; x += 2)
            vis.index[static_cast<std::size_t>(y * width + x)] = 1;
    }
    for (int i = 0; i < width; ++i) {
        if (i % 4 == 3)
            continue;
        const int band = i / 4;
        const int h = std::max(1, 15 - band * 2 / 3 - ((band * 7) % 5));
        for (int row = 0; row < h && row < height; ++row)
            vis.index[static_cast<std::size_t>((height - 1 - row) * width + i)] =
                static_cast<std::uint8_t>(17 - row);
        const int peak = std::min(h + 1, height - 1);
        vis.index[static_cast<std::size_t>((height - 1 - peak) * width + i)] = 23;
    }
    return vis;
}

void Paste(Image &to, const Image &from, int x, int y) {
    Blit(to.View(), x, y, from, 0, 0, from.Width(), from.Height());
}

// Playlist lines in the small font (the real editor uses a TrueType font there).
void ListLines(Image &image, const SkinBitmapSet &skin, const PlaylistColours &colours, int top) {
    static const std::u16string_view kLines[] = {
        u"1. AURORA TRIO - FIRST LIGHT", u"2. AURORA TRIO - HARBOUR", u"3. NORTHBOUND - TIDES",
        u"4. NORTHBOUND - SALT AND STONE", u"5. MARA VELD - SLOW MORNING"};
    static const std::u16string_view kTimes[] = {u"4:12", u"3:58", u"5:21", u"4:40", u"6:03"};
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
        const int y = top + 22 + static_cast<int>(i) * 11;
        const Rgb fontBg = skin.Title().background;
        Image line(275, 6, PackRgb(fontBg));
        compose::SmallText(line.View(), skin, 0, 0, kLines[i]);
        compose::SmallText(line.View(), skin, 215, 0, kTimes[i]);
        const Rgb text = ColourRefRgb(i == 1 ? colours.current : colours.normal);
        if (i == 2)
            Fill(image.View(), {12, y - 2, 243, 10}, PackRgb(ColourRefRgb(colours.selectedBg)));
        // Recolour the glyphs: every pixel that is not text.bmp's background takes the
        // playlist colour.
        for (int yy = 0; yy < 6; ++yy) {
            for (int xx = 0; xx < 240; ++xx) {
                if (UnpackRgb(line.Raw(xx, yy)) != fontBg)
                    image.SetRaw(16 + xx, y + yy, PackRgb(text));
            }
        }
    }
}

Image Scene(const SkinBitmapSet &skin, const PlaylistColours &colours, std::u16string title) {
    MainLook main;
    main.play = PlayState::Playing;
    main.time = TimeLook{2, 47, false, false};
    main.kbps = 192;
    main.khz = 44;
    main.channels = 2;
    main.title = std::move(title);
    main.volume = 200;
    main.balance = 0;
    main.position = 96;
    main.equalizerOpen = true;
    main.playlistOpen = true;
    main.shuffle = true;
    main.vis = SampleAnalyser(kMainVisArea.w, kMainVisArea.h);

    EqLook eq;
    eq.on = true;
    eq.preamp = 28;
    eq.bands = {16, 20, 26, 31, 36, 38, 34, 28, 24, 22};

    PlaylistLook pl;
    pl.height = 116 + 2 * 29;
    pl.time = TimeLook{2, 47, false, false};
    pl.listTime = u"2:47/24:14";

    const RenderResult m = RenderWindow(skin, colours, {main, 1});
    const RenderResult e = RenderWindow(skin, colours, {eq, 1});
    const RenderResult p = RenderWindow(skin, colours, {pl, 1});
    Image scene(275, m.image.Height() + e.image.Height() + p.image.Height());
    Paste(scene, m.image, 0, 0);
    Paste(scene, e.image, 0, m.image.Height());
    Paste(scene, p.image, 0, m.image.Height() + e.image.Height());
    ListLines(scene, skin, colours, m.image.Height() + e.image.Height());
    return Doubled(scene);
}

int Run(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: skin_render BUILTIN_DIR SKIN|- OUT.png\n");
        return 2;
    }
    const std::filesystem::path builtIn = argv[1];
    const std::string skinArg = argv[2];
    const std::filesystem::path out = argv[3];
    auto fs = MakeFileSystemNative();

    std::u16string skinDir;
    std::u16string title = u"VELMOR SLATE  -  THE BUILT-IN SKIN";
    const std::filesystem::path work = std::filesystem::absolute(out).lexically_normal().parent_path();
    IniProfileFile ini(*fs, Wide(work / "skin_render.ini"));
    SkinPackage package({*fs, ini, "skin_clean_up", Wide(work), Wide(work / "VLS1.TMP"), {}});
    if (skinArg != "-") {
        const std::filesystem::path skin = std::filesystem::absolute(skinArg);
        package.Load(Wide(skin));
        skinDir = package.EffectiveDir();
        title = u"VELMOR DUSK  -  A SECOND PALETTE";
    }
    SkinFolderSource source(*fs, skinDir, Wide(builtIn));
    const SkinBitmapSet skin = SkinBitmapSet::Load(source, skinArg == "-");
    const Image scene = Scene(skin, package.Colours(), title);
    package.RemoveTempDir();
    std::filesystem::remove(work / "skin_render.ini");

    const std::vector<std::uint8_t> png = EncodePng(scene);
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char *>(png.data()), static_cast<std::streamsize>(png.size()));
    return file ? 0 : 1;
}

} // namespace
} // namespace velmor

int main(int argc, char **argv) {
    return velmor::Run(argc, argv);
}
