// The skin package: names, entry rules, the random choice, and loading directory and archive
// skins on the real file system, including hostile archives that must never write outside the
// unpack directory.
#include "skin/SkinPackage.h"

#include "../core/TempDir.h"
#include "../core/ZipWriter.h"
#include "core/AppPaths.h"
#include "core/Cleanup.h"
#include "base/Text.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace velmor {
namespace {

using testing::TempDir;
using testing::ZipWriter;
namespace stdfs = std::filesystem;

std::string Narrow(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

TEST(SkinPackage, Names) {
    for (const auto *name : {u"a.zip", u"B.VSZ", u"c.val", u"dir.x\\skin.Zip", u"x/y.vsz"})
        EXPECT_TRUE(IsSkinArchiveName(name)) << Narrow(name);
    for (const auto *name : {u"", u"skin", u"skin.zip\\folder", u"a.zip/", u"skin.vsz.bak", u"zip"})
        EXPECT_FALSE(IsSkinArchiveName(name)) << Narrow(name);

    EXPECT_EQ(SkinLocation(u"Blue", u"C:\\V\\Skins"), u"C:\\V\\Skins\\Blue");
    EXPECT_EQ(SkinLocation(u"sub\\Blue.vsz", u"C:\\V\\Skins\\"), u"C:\\V\\Skins\\sub\\Blue.vsz");
    EXPECT_EQ(SkinLocation(u"D:\\Other\\Blue.vsz", u"C:\\V\\Skins"), u"D:\\Other\\Blue.vsz");
    EXPECT_EQ(SkinLocation(u"\\\\server\\s\\x", u"C:\\V\\Skins"), u"\\\\server\\s\\x");

    EXPECT_EQ(UnpackDirectoryName(u"C:\\Temp\\", 0x1A2B), u"C:\\Temp\\VLS1A2B.TMP");
    EXPECT_EQ(UnpackDirectoryName(u"C:\\Temp", 0x10005), u"C:\\Temp\\VLS5.TMP");
    EXPECT_EQ(UnpackDirectoryNumber(u"C:\\Temp\\VLS1A2B.TMP"), 0x1A2Bu);
    EXPECT_EQ(UnpackDirectoryNumber(u"c:\\t\\vlsf.tmp"), 0xFu);
    for (const auto *name : {u"C:\\T\\VLS.TMP", u"C:\\T\\VLS12345.TMP", u"C:\\T\\VLZ12.TMP",
                             u"C:\\T\\VLSXY.TMP", u"C:\\T\\VLS12.TMP.x"})
        EXPECT_FALSE(UnpackDirectoryNumber(name)) << Narrow(name);
}

TEST(SkinPackage, ModernSkinDetection) {
    EXPECT_TRUE(IsModernSkin({u"a.bmp", u"SKIN.XML"}, u"Any.vsz"));
    EXPECT_TRUE(IsModernSkin({u"Big Blue/skin.xml"}, u"Big Blue.vsz"));
    EXPECT_TRUE(IsModernSkin({u"big blue\\Skin.xml"}, u"Big Blue.v1.vsz"));
    EXPECT_FALSE(IsModernSkin({u"Other/skin.xml"}, u"Big Blue.vsz"));
    EXPECT_FALSE(IsModernSkin({u"Big Blue/deeper/skin.xml"}, u"Big Blue.vsz"));
    EXPECT_FALSE(IsModernSkin({u"main.bmp", u"skin.xml.txt"}, u"x.vsz"));
}

// Every form of name that could leave the unpack directory, for both kinds of skin.
constexpr std::u16string_view kHostileNames[] = {
    u"../main.bmp",           u"..\\main.bmp",        u"skin/../../main.bmp",
    u"skin\\..\\..\\main.bmp", u"./main.bmp",          u"/main.bmp",
    u"\\main.bmp",            u"\\\\server\\s\\main.bmp", u"C:main.bmp",
    u"C:\\Windows\\main.bmp", u"C:/main.bmp",         u"main.bmp:stream.bmp",
    u"main.bmp::$DATA",       u"nul.bmp",             u"CON",
    u"com1.txt",              u"LPT9.ini",            u"sub/aux.cur",
    u"main.bmp.",             u"main.bmp ",           u"ma\x01in.bmp",
    u"ma*in.bmp",             u"ma?in.bmp",           u"ma|in.bmp",
    u"",                      u"/",
};

TEST(SkinPackage, EntryRules) {
    struct Case {
        std::u16string_view entry;
        std::optional<std::u16string_view> classic;
        std::optional<std::u16string_view> modern;
    };
    static constexpr Case kCases[] = {
        {u"main.bmp", u"main.bmp", u"main.bmp"},
        {u"MySkin/Main.BMP", u"Main.BMP", u"MySkin\\Main.BMP"},
        {u"a\\b\\region.txt", u"region.txt", u"a\\b\\region.txt"},
        {u"x/cursor.cur", u"cursor.cur", u"x\\cursor.cur"},
        {u"skin.ini", u"skin.ini", std::nullopt},
        {u"skin.xml", std::nullopt, u"skin.xml"},
        {u"scripts/a.m", std::nullopt, u"scripts\\a.m"},
        {u"music/x.OGG", std::nullopt, u"music\\x.OGG"},
        {u"player.exe", std::nullopt, std::nullopt},
        {u"noextension", std::nullopt, std::nullopt},
        {u"folder/", std::nullopt, std::nullopt},
        {u"a//b.png", std::nullopt, std::nullopt},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Narrow(c.entry));
        const auto classic = ClassicSkinEntryTarget(c.entry);
        const auto modern = ModernSkinEntryTarget(c.entry, {});
        EXPECT_EQ(classic ? std::optional<std::u16string_view>(*classic) : std::nullopt, c.classic);
        EXPECT_EQ(modern ? std::optional<std::u16string_view>(*modern) : std::nullopt, c.modern);
    }
    for (const std::u16string_view name : kHostileNames) {
        EXPECT_FALSE(ClassicSkinEntryTarget(name)) << Narrow(name);
        EXPECT_FALSE(ModernSkinEntryTarget(name, [](auto) { return true; })) << Narrow(name);
    }
    // An extension an input plug-in plays is unpacked from a modern skin.
    const auto claim = [](std::u16string_view ext) { return EqualsNoCase(ext, u"flac"); };
    EXPECT_EQ(ModernSkinEntryTarget(u"a/b.flac", claim), u"a\\b.flac");
    EXPECT_FALSE(ModernSkinEntryTarget(u"a/b.flac", {}));
}

TEST(SkinPackage, RandomChoice) {
    const std::vector<DirectoryEntry> entries = {
        {u"one.vsz", false}, {u"readme.txt", false}, {u"Folder", true},
        {u"two.ZIP", false}, {u"three.val", false}, {u"notes.vsz.txt", false},
    };
    // Candidates in listing order: one.vsz, Folder, two.ZIP, three.val; k = r mod 5.
    const std::u16string_view expected[] = {u"", u"one.vsz", u"Folder", u"two.ZIP", u"three.val"};
    for (std::uint32_t r = 0; r < 10; ++r)
        EXPECT_EQ(ChooseRandomSkin(entries, r), expected[r % 5]) << r;
    EXPECT_EQ(ChooseRandomSkin({}, 12345), u"");
    EXPECT_EQ(ChooseRandomSkin({{u"readme.txt", false}}, 1), u"");
    EXPECT_EQ(ChooseRandomSkin({{std::u16string(300, u'x') + u".vsz", false}}, 1).size(), 259u);
}

std::string ReadHostFile(const stdfs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteHostFile(const stdfs::path &path, const std::string &bytes) {
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file below root, '/'-separated.
std::set<std::string> FilesBelow(const stdfs::path &root) {
    std::set<std::string> files;
    for (const auto &e : stdfs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file())
            continue;
        const std::u8string name = stdfs::relative(e.path(), root).generic_u8string();
        files.insert(std::string(reinterpret_cast<const char *>(name.data()), name.size()));
    }
    return files;
}

// A player's view of the disk: a temporary folder, a Skins folder and an ini file inside it.
class SkinDisk : public ::testing::Test {
protected:
    SkinDisk()
        : fs_(testing::MakeHostFileSystem()),
          ini_(*fs_, tmp_.Wide(u"Velmor.ini")),
          package_({*fs_, ini_, SkinCleanupKey(u"Velmor v1.x"), tmp_.Wide(u"Skins"),
                    tmp_.Wide(u"Temp") + Sep() + u"VLS1A2B.TMP", {}}) {
        stdfs::create_directories(tmp_.Path() / "Skins");
        stdfs::create_directories(tmp_.Path() / "Temp");
    }

    static std::u16string Sep() {
        return std::u16string(1, static_cast<char16_t>(stdfs::path::preferred_separator));
    }
    stdfs::path Skins() const { return tmp_.Path() / "Skins"; }
    stdfs::path Temp() const { return tmp_.Path() / "Temp"; }
    std::optional<std::string> CleanupRecord() {
        return ini_.Read("Velmor", SkinCleanupKey(u"Velmor v1.x"), 300);
    }
    // What lies in the temporary folder and the Skins folder, outside any unpack directory.
    std::set<std::string> Outside() const {
        std::set<std::string> files;
        for (const std::string &f : FilesBelow(tmp_.Path())) {
            if (f.rfind("Temp/VLS", 0) != 0)
                files.insert(f);
        }
        return files;
    }

    TempDir tmp_;
    std::unique_ptr<FileSystem> fs_;
    IniProfileFile ini_;
    SkinPackage package_;
};

TEST_F(SkinDisk, BuiltInAndDirectorySkins) {
    package_.Load(u"");
    EXPECT_TRUE(package_.EffectiveDir().empty());
    EXPECT_FALSE(package_.ReadSkinFile("main.bmp"));

    WriteHostFile(Skins() / "Blue" / "region.txt",
                  "[Normal]\nNumPoints=4\nPointList=0,0 275,0 275,116 0,116\n");
    WriteHostFile(Skins() / "Blue" / "pledit.txt", "[Text]\nNormal=#102030\nFont=Tahoma\n");
    package_.Load(u"Blue");
    EXPECT_EQ(package_.EffectiveDir(), JoinPath(tmp_.Wide(u"Skins"), u"Blue"));
    EXPECT_EQ(package_.Region(RegionSlot::Main).PolygonCount(), 1);
    EXPECT_EQ(package_.Region(RegionSlot::Equalizer).PolygonCount(), 0);
    EXPECT_EQ(package_.Colours().normal, MakeColourRef(0x10, 0x20, 0x30));
    EXPECT_EQ(package_.Colours().font, u"Tahoma");
    EXPECT_FALSE(CleanupRecord());

    // A skin that does not exist: everything falls back; the colours are the defaults again.
    package_.Load(u"Missing");
    EXPECT_EQ(package_.Region(RegionSlot::Main).PolygonCount(), 0);
    EXPECT_EQ(package_.Colours(), PlaylistColours{});
}

TEST_F(SkinDisk, ClassicArchiveInsideAFolderIsFlattened) {
    ZipWriter zip;
    zip.Add("Blue/main.bmp", "MAIN");
    zip.Add("Blue/pledit.txt", "[Text]\r\nCurrent=#010203\r\n", {.deflate = true});
    zip.Add("Blue/extra/cursor.cur", "CUR");
    zip.Add("Blue/readme.doc", "not a skin file");
    zip.Add("Blue/PLEDIT.TXT", "[Text]\r\nCurrent=#040506\r\n"); // a later one replaces it
    WriteHostFile(Skins() / "Blue.vsz", zip.Finish());

    package_.Load(u"Blue.vsz");
    const stdfs::path unpacked = Temp() / "VLS1A2B.TMP";
    EXPECT_EQ(package_.EffectiveDir(), package_.UnpackDir());
    EXPECT_EQ(package_.Report().filesWritten, 4u);
    EXPECT_FALSE(package_.Report().modern);
    const std::set<std::string> expected = {"main.bmp", "cursor.cur", "pledit.txt",
                                            "PLEDIT.TXT"};
    const std::set<std::string> files = FilesBelow(unpacked);
    // On a case-insensitive file system the two pledit files are one.
    const std::set<std::string> folded = {"main.bmp", "cursor.cur", "pledit.txt"};
    EXPECT_TRUE(files == expected || files == folded);
    EXPECT_EQ(ReadHostFile(unpacked / "main.bmp"), "MAIN");
    // The record names the directory while it exists; removing it removes both.
    ASSERT_TRUE(CleanupRecord());
    EXPECT_EQ(Utf8ToUtf16(*CleanupRecord()), package_.UnpackDir());
    package_.RemoveTempDir();
    EXPECT_FALSE(stdfs::exists(unpacked));
    EXPECT_FALSE(CleanupRecord());
}

TEST_F(SkinDisk, ModernArchiveKeepsItsFolders) {
    ZipWriter zip;
    zip.Add("Big/skin.xml", "<skin/>");
    zip.Add("Big/xml/player.xml", "<x/>");
    zip.Add("Big/img/main.bmp", "MAIN");
    zip.Add("Big/sounds/click.wav", "RIFF");
    zip.Add("Big/tool.exe", "MZ");
    zip.Add("Big/noext", "x");
    WriteHostFile(Skins() / "Big.vsz", zip.Finish());
    package_.Load(u"Big.vsz");
    EXPECT_TRUE(package_.Report().modern);
    EXPECT_EQ(FilesBelow(Temp() / "VLS1A2B.TMP"),
              (std::set<std::string>{"Big/skin.xml", "Big/xml/player.xml", "Big/img/main.bmp",
                                     "Big/sounds/click.wav"}));
    // Classic bitmaps below the top level are not the skin's: they fall back.
    EXPECT_FALSE(package_.ReadSkinFile("main.bmp"));
}

TEST_F(SkinDisk, HostileArchivesNeverWriteOutside) {
    const std::set<std::string> before = Outside();
    ZipWriter zip;
    for (const std::u16string_view name : kHostileNames)
        zip.Add(Utf16ToUtf8(name), "EVIL");
    zip.Add("good.bmp", "GOOD");
    // And as a modern skin, whose paths are kept.
    ZipWriter modern = zip;
    modern.Add("skin.xml", "<skin/>");
    WriteHostFile(Skins() / "evil.vsz", zip.Finish());
    WriteHostFile(Skins() / "evil2.vsz", modern.Finish());
    for (const std::u16string name : {u"evil.vsz", u"evil2.vsz"}) {
        SCOPED_TRACE(Narrow(name));
        package_.Load(name);
        EXPECT_EQ(package_.Report().filesWritten, name == u"evil.vsz" ? 1u : 2u);
        EXPECT_EQ(ReadHostFile(stdfs::path(Narrow(package_.UnpackDir())) / "good.bmp"), "GOOD");
        for (const std::string &f : FilesBelow(stdfs::path(Narrow(package_.UnpackDir()))))
            EXPECT_TRUE(f == "good.bmp" || f == "skin.xml") << f;
    }
    std::set<std::string> after = Outside();
    after.erase("Skins/evil.vsz");
    after.erase("Skins/evil2.vsz");
    after.erase("Velmor.ini");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(stdfs::exists(tmp_.Path() / "main.bmp"));
    EXPECT_FALSE(stdfs::exists(Skins() / "main.bmp"));
}

TEST_F(SkinDisk, BrokenAndHugeArchivesFallBack) {
    ZipWriter good;
    good.Add("main.bmp", "MAIN");
    good.Add("region.txt", "[Normal]\nNumPoints=3\nPointList=0,0 9,0 0,9\n");
    const std::string goodZip = good.Finish();

    // Claims 4 GB for an entry (without the bytes): refused unread; the rest still unpacks.
    ZipWriter claims;
    claims.Add("huge.bmp", "tiny", {.declaredSize = 0xFFFFFFFF});
    claims.Add("main.bmp", "MAIN");
    // A zip bomb: an entry that inflates past the cap although it claims 10 bytes.
    ZipWriter bomb;
    bomb.Add("bomb.bmp", std::string(kSkinEntryMaxBytes + 1, '\0'), {.deflate = true, .declaredSize = 10});
    bomb.Add("main.bmp", "MAIN");
    // 100,000 entries: the walk stops at the cap, with what came before it unpacked.
    ZipWriter many;
    many.Add("main.bmp", "MAIN");
    for (int i = 1; i < 100000; ++i)
        many.Add("f" + std::to_string(i) + ".dat", "");
    std::string truncated = goodZip.substr(0, goodZip.size() - 30);
    std::string badCentral = goodZip;
    badCentral[goodZip.find("PK\x01\x02")] = 'X';

    struct Case {
        const char *name;
        std::string bytes;
        bool opened;
        bool mainUnpacked;
    };
    const Case kCases[] = {
        {"zero-byte file", "", false, false},
        {"text without line ends", std::string(5000, 'x'), false, false},
        {"truncated central directory", truncated, false, false},
        {"corrupt central directory", badCentral, true, false},
        {"4 GB claimed", claims.Finish(), true, true},
        {"zip bomb", bomb.Finish(), true, true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        WriteHostFile(Skins() / "bad.vsz", c.bytes);
        package_.Load(u"bad.vsz");
        EXPECT_EQ(package_.Report().opened, c.opened);
        EXPECT_EQ(package_.ReadSkinFile("main.bmp").has_value(), c.mainUnpacked);
        // The skin simply has no files: the unpack directory exists and is the skin's.
        EXPECT_EQ(package_.EffectiveDir(), package_.UnpackDir());
        EXPECT_EQ(package_.Region(RegionSlot::Main).PolygonCount(), 0);
        EXPECT_TRUE(stdfs::is_directory(Narrow(package_.UnpackDir())));
    }

    WriteHostFile(Skins() / "many.vsz", many.Finish());
    package_.Load(u"many.vsz");
    EXPECT_TRUE(package_.Report().opened);
    EXPECT_TRUE(package_.Report().entryLimitReached);
    EXPECT_EQ(package_.Report().filesWritten, 1u);
    EXPECT_EQ(package_.Report().entriesSkipped, kSkinMaxEntries - 1);
    EXPECT_TRUE(package_.ReadSkinFile("main.bmp"));

    // A missing archive is not an error either.
    package_.Load(u"gone.vsz");
    EXPECT_FALSE(package_.Report().opened);
    EXPECT_EQ(package_.EffectiveDir(), package_.UnpackDir());

    WriteHostFile(Skins() / "good.vsz", goodZip);
    package_.Load(u"good.vsz");
    EXPECT_EQ(package_.Region(RegionSlot::Main).PolygonCount(), 1);
}

TEST_F(SkinDisk, UnpackDirectoryIsOursAlone) {
    ZipWriter zip;
    zip.Add("main.bmp", "OURS");
    WriteHostFile(Skins() / "a.vsz", zip.Finish());
    // Another player already has the name this process made: its files stay untouched and
    // this process takes the next number.
    WriteHostFile(Temp() / "VLS1A2B.TMP" / "main.bmp", "THEIRS");
    WriteHostFile(Temp() / "VLS1A2C.TMP", "a file of that name");
    package_.Load(u"a.vsz");
    EXPECT_EQ(package_.UnpackDir(), JoinPath(tmp_.Wide(u"Temp"), u"VLS1A2D.TMP"));
    EXPECT_EQ(ReadHostFile(Temp() / "VLS1A2D.TMP" / "main.bmp"), "OURS");
    EXPECT_EQ(ReadHostFile(Temp() / "VLS1A2B.TMP" / "main.bmp"), "THEIRS");
    // Loading again removes only our own directory, then makes it afresh.
    package_.Load(u"");
    EXPECT_FALSE(stdfs::exists(Temp() / "VLS1A2D.TMP"));
    EXPECT_EQ(ReadHostFile(Temp() / "VLS1A2B.TMP" / "main.bmp"), "THEIRS");
    EXPECT_FALSE(CleanupRecord());
    package_.RemoveTempDir();
    EXPECT_TRUE(stdfs::exists(Temp() / "VLS1A2B.TMP"));
}

TEST_F(SkinDisk, StaleDirectoryCleanUpDeletesOnlyOurKind) {
    // What an earlier run left behind is deleted at start-up through the record...
    WriteHostFile(Temp() / "VLS99.TMP" / "main.bmp", "OLD");
    (void)WriteIniText(ini_, SkinCleanupKey(u"Velmor v1.x"),
                       std::u16string_view(tmp_.Wide(u"Temp") + Sep() + u"VLS99.TMP"));
    CleanUpScratchKey(ini_, SkinCleanupKey(u"Velmor v1.x"), tmp_.Wide(u"Temp"), *fs_);
    EXPECT_FALSE(stdfs::exists(Temp() / "VLS99.TMP"));
    EXPECT_FALSE(CleanupRecord());
    // ...but a record naming anything else is dropped without touching it.
    WriteHostFile(tmp_.Path() / "Documents" / "letter.txt", "KEEP");
    (void)WriteIniText(ini_, SkinCleanupKey(u"Velmor v1.x"),
                       std::u16string_view(tmp_.Wide(u"Documents")));
    CleanUpScratchKey(ini_, SkinCleanupKey(u"Velmor v1.x"), tmp_.Wide(u"Temp"), *fs_);
    EXPECT_EQ(ReadHostFile(tmp_.Path() / "Documents" / "letter.txt"), "KEEP");
    EXPECT_FALSE(CleanupRecord());
}

} // namespace
} // namespace velmor
