// The skins besides the built-in one: the bundled second skin loaded from its package through our
// own loader (and round-tripped byte for byte), and a directory skin made here with another
// palette, whose every rendered pixel must follow the palette change.
#include "skin/Compositor.h"
#include "skin/SkinPackage.h"

#include "SkinTestSupport.h"
#include "core/Cleanup.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace velmor {
namespace {

namespace stdfs = std::filesystem;
using testing::SkinArt;

// A program folder in a temporary directory (with a blank in its name, as users' folders have):
// Skins/ holding the given packages, and a temporary folder for the unpack directory.
class ProgramFolder {
public:
    ProgramFolder()
        : root_(tmp_.Path() / "Program Files" / "Velmor"), fs_(testing::MakeHostFileSystem()),
          ini_(*fs_, (root_ / "Velmor.ini").u16string()),
          package_({*fs_, ini_, SkinCleanupKey(u"Velmor v1.x"), (root_ / "Skins").u16string(),
                    (tmp_.Path() / "VLS7.TMP").u16string(), {}}) {
        stdfs::create_directories(root_ / "Skins");
    }
    stdfs::path Skins() const { return root_ / "Skins"; }
    SkinPackage &Package() { return package_; }
    FileSystem &Fs() { return *fs_; }

    // The bitmap set as the player loads it after the package.
    SkinBitmapSet LoadBitmaps() {
        SkinFolderSource source(*fs_, package_.EffectiveDir(), SkinArt(u"builtin"));
        return SkinBitmapSet::Load(source, package_.EffectiveDir().empty());
    }

private:
    testing::TempDir tmp_;
    stdfs::path root_;
    std::unique_ptr<FileSystem> fs_;
    IniProfileFile ini_;
    SkinPackage package_;
};

std::vector<WindowRequest> Looks() {
    MainLook main;
    main.play = PlayState::Playing;
    main.time = TimeLook{12, 34, true, false};
    main.kbps = 128;
    main.khz = 44;
    main.channels = 2;
    main.title = u"TWO SKINS";
    main.position = 40;
    main.volume = 180;
    main.balance = 30;
    EqLook eq;
    eq.bands = {5, 15, 25, 35, 45, 55, 45, 35, 25, 15};
    PlaylistLook pl;
    pl.width = 350;
    pl.height = 145;
    pl.time = TimeLook{1, 2, false, false};
    FrameLook frame;
    frame.title = u"FRAME";
    MainLook shade = main;
    shade.windowshade = true;
    return {{main, 1}, {main, 2}, {shade, 1}, {eq, 1}, {pl, 1}, {VideoLook{}, 1}, {frame, 1}};
}

TEST(SecondSkin, LoadsFromItsPackageAndRoundTrips) {
    ProgramFolder folder;
    const stdfs::path vsz(SkinArt(u"Velmor Dusk.vsz"));
    stdfs::copy_file(vsz, folder.Skins() / "Velmor Dusk.vsz");
    folder.Package().Load(u"Velmor Dusk.vsz");
    const SkinPackageReport &report = folder.Package().Report();
    ASSERT_TRUE(report.opened);
    EXPECT_FALSE(report.modern);
    EXPECT_EQ(report.entriesSkipped, 0u);

    // Every file of the skin as the generator wrote it, byte for byte.
    const stdfs::path written(SkinArt(u"dusk"));
    const stdfs::path unpacked(folder.Package().UnpackDir());
    std::set<std::string> names;
    for (const auto &e : stdfs::directory_iterator(written)) {
        const std::string name = e.path().filename().string();
        names.insert(name);
        EXPECT_EQ(testing::ReadBytes(unpacked / name), testing::ReadBytes(e.path())) << name;
    }
    EXPECT_EQ(report.filesWritten, names.size());
    for (const SkinBitmapRow &row : kSkinBitmapTable)
        EXPECT_TRUE(names.count(std::string(row.file))) << row.file;

    // Everything comes from the skin: bitmaps, nums_ex, colours, regions.
    const SkinBitmapSet skin = folder.LoadBitmaps();
    for (const SkinBitmapRow &row : kSkinBitmapTable)
        EXPECT_TRUE(skin.FromSkin(row.id)) << row.file;
    EXPECT_TRUE(skin.HasMinusCell());
    EXPECT_EQ(skin.EqLevel(), EqSkinLevel::Full);
    EXPECT_EQ(skin.Vis()[0], (Rgb{20, 11, 8}));
    EXPECT_EQ(skin.Vis()[23], (Rgb{255, 250, 230}));
    EXPECT_NE(folder.Package().Colours(), PlaylistColours{});
    EXPECT_EQ(folder.Package().Colours().normal, MakeColourRef(255, 178, 72));
    EXPECT_EQ(folder.Package().Region(RegionSlot::Main).PolygonCount(), 1);
    EXPECT_EQ(folder.Package().Region(RegionSlot::Equalizer).PolygonCount(), 1);
    EXPECT_EQ(folder.Package().Region(RegionSlot::MainShade).PolygonCount(), 0);

    // The renders differ from the built-in skin's everywhere the skin shows.
    const SkinBitmapSet builtIn = testing::LoadBuiltInSkin();
    for (const WindowRequest &request : Looks()) {
        const RenderResult a = RenderWindow(builtIn, {}, request);
        const Image b = RenderWindow(skin, folder.Package().Colours(), request).image;
        ASSERT_EQ(a.image.Width(), b.Width());
        std::size_t same = 0, shown = 0;
        for (int y = 0; y < b.Height(); ++y) {
            for (int x = 0; x < b.Width(); ++x) {
                const bool masked = std::any_of(a.masked.begin(), a.masked.end(),
                                                [&](const MaskedArea &m) { return m.rect.Contains(x, y); });
                if (masked)
                    continue;
                ++shown;
                same += a.image.Raw(x, y) == b.Raw(x, y);
            }
        }
        EXPECT_LT(same, shown / 10) << static_cast<int>(request.Kind());
    }
    // The remaining-time minus is nums_ex.bmp's own cell.
    const Image main = RenderWindow(skin, {}, Looks()[0]).image;
    EXPECT_EQ(main.Raw(40, 30), skin.Get(SkinBitmap::NumsEx)->Raw(99 + 4, 4));
    folder.Package().RemoveTempDir();
    EXPECT_FALSE(stdfs::exists(unpacked));
}

std::uint32_t SwapRedBlue(std::uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

TEST(SecondSkin, DirectorySkinWithAnotherPalette) {
    // The built-in bitmaps with red and blue exchanged, as a directory skin.
    ProgramFolder folder;
    const stdfs::path dir = folder.Skins() / "Swapped";
    stdfs::create_directories(dir);
    const SkinBitmapSet builtIn = testing::LoadBuiltInSkin();
    for (const SkinBitmapRow &row : kSkinBitmapTable) {
        const Image *original = builtIn.Get(row.id);
        if (!original)
            continue;
        Image swapped = *original;
        for (std::uint32_t &p : swapped.Pixels())
            p = SwapRedBlue(p);
        testing::WriteBytes(dir / std::string(row.file), EncodeBmp24(swapped));
    }
    folder.Package().Load(u"Swapped");
    const SkinBitmapSet skin = folder.LoadBitmaps();
    for (const SkinBitmapRow &row : kSkinBitmapTable) {
        if (row.resource != 0) {
            EXPECT_TRUE(skin.FromSkin(row.id)) << row.file;
        }
    }
    EXPECT_EQ(skin.Title().text.r, builtIn.Title().text.b);
    for (const WindowRequest &request : Looks()) {
        const RenderResult a = RenderWindow(builtIn, {}, request);
        const RenderResult b = RenderWindow(skin, {}, request);
        ASSERT_EQ(a.image.Width(), b.image.Width());
        ASSERT_EQ(a.image.Height(), b.image.Height());
        for (int y = 0; y < a.image.Height(); ++y)
            for (int x = 0; x < a.image.Width(); ++x)
                ASSERT_EQ(b.image.Raw(x, y), SwapRedBlue(a.image.Raw(x, y)))
                    << "window " << static_cast<int>(request.Kind()) << " at " << x << "," << y;
    }
}

} // namespace
} // namespace velmor
