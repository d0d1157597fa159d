// Language-pack entry selection, unpacking (with hostile archives) and library choice.
#include "core/LangPack.h"

#include "../platform/MemoryFileSystem.h"
#include "TempDir.h"
#include "ZipWriter.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace velmor {
namespace {

using testing::TempDir;
using testing::ZipWriter;

// Checks how a language pack is found from its setting, unpacked into a scratch directory, and
// searched for the library to load. Archives are built in memory with ZipWriter, then unpacked
// either into a memory file system, where names and contents are compared, or into a real
// temporary directory, where the tree is scanned for strays. The name mapping and the library
// choice are also tested alone, through tables. The helpers turn UTF-16 and host paths into plain
// strings so that failures are readable.
std::string Narrow(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

void WriteHostFile(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadHostFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces stand for the end-of-stream iterator. A file that could not be opened is at
    // its end at once, so it reads as an empty string and not as an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below root, as '/'-separated relative paths.
std::set<std::string> FilesBelow(const std::filesystem::path &root) {
    std::set<std::string> files;
    for (const auto &e : std::filesystem::recursive_directory_iterator(root)) {
        // Directories are passed over, so only files count in the comparison; an empty directory
        // left behind would not show here.
        if (!e.is_regular_file())
            continue;
        // The generic form uses '/' on every host, which lets the expected names be written once.
        // It comes back as char8_t text, which std::string does not accept directly, hence the
        // byte copy on the next line.
        const std::u8string name = std::filesystem::relative(e.path(), root).generic_u8string();
        files.insert(std::string(reinterpret_cast<const char *>(name.data()), name.size()));
    }
    return files;
}

TEST(LangPack, EntryTargets) {
    struct Case {
        std::u16string_view entry;
        std::optional<std::u16string_view> target;
    };
    // An accepted entry normally keeps only its last name, so docs/ReadMe.TXT lands as ReadMe.TXT.
    // Below a folder called freeform, in any letter case and at any depth, the rest of the path is
    // kept with backslashes. As a plain file name, freeform.png gets no such treatment. Entries
    // without a name or with an extension such as .exe have no target.
    static constexpr Case kCases[] = {
        {u"Velmor.lng", u"Velmor.lng"},
        {u"docs/ReadMe.TXT", u"ReadMe.TXT"},
        {u"a\\b\\c.Dll", u"c.Dll"},
        {u"freeform/skin/main.bmp", u"skin\\main.bmp"},
        {u"pack\\FreeForm\\x\\y.xml", u"x\\y.xml"},
        {u"freeform/top.png", u"top.png"},
        {u"freeform.png", u"freeform.png"},
        {u"program.exe", std::nullopt},
        {u"noext", std::nullopt},
        {u"folder/", std::nullopt},
        {u"", std::nullopt},
        // Hostile names never leave the scratch directory.
        {u"freeform/../../evil.dll", std::nullopt},
        {u"../evil.dll", std::nullopt},
        {u"a/../evil.dll", std::nullopt},
        {u"freeform\\..\\evil.dll", std::nullopt},
        {u"./x.txt", std::nullopt},
        {u"/etc/evil.dll", std::nullopt},
        {u"\\\\server\\share\\evil.dll", std::nullopt},
        {u"C:evil.dll", std::nullopt},
        {u"C:\\Windows\\evil.dll", std::nullopt},
        {u"good.txt:stream.dll", std::nullopt},
        {u"freeform/dir./x.txt", std::nullopt},
        {u"freeform/a//b.txt", std::nullopt},
        {u"nul.txt", std::nullopt},
        {u"freeform/COM1/x.txt", std::nullopt},
        {u"COM0.txt", std::nullopt},
        {u"lpt0.ini", std::nullopt},
        {u"COM\u00B9.txt", std::nullopt},
        {u"freeform/LPT\u00B3/x.bmp", std::nullopt},
        {u"nul .txt", std::nullopt},
        {u"what?.txt", std::nullopt},
        {u"tab\t.txt", std::nullopt},
        {u"trailing.txt ", std::nullopt},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Narrow(c.entry));
        const auto target = LangPackEntryTarget(c.entry);
        // Stops here on a mismatch, because the comparison below dereferences both optionals.
        ASSERT_EQ(target.has_value(), c.target.has_value());
        if (target) {
            EXPECT_EQ(Narrow(*target), Narrow(*c.target));
        }
    }
}

TEST(LangPack, ExtractsTheRightEntriesUnderTheRightNames) {
    testing::MemoryFileSystem fs;
    ZipWriter zip;
    zip.Add("Velmor.lng", "LNG1");
    zip.Add("docs/readme.TXT", "read me");
    zip.Add("freeform/skin/a.png", "png");
    // Large and compressed, so the inflating path is exercised too; the whole content is compared
    // at the end of the test.
    zip.Add("plugins.lng", std::string(100000, 'z'), {.deflate = true});
    zip.Add("\xD0\xB8.ini", "utf8 name", {.utf8Name = true});
    zip.Add("\xE8.xml", "ansi name");
    zip.Add("program.exe", "MZ");
    zip.Add("freeform/../../evil.dll", "evil");
    zip.Add("../evil2.dll", "evil");
    zip.Add("C:evil3.dll", "evil");
    zip.Add("broken.txt", "crc", {.badCrc = true});
    zip.Add("Velmor.lng", "LNG2"); // a later duplicate replaces the first
    fs.Put(u"pack.vlz", zip.Finish());

    const LangPackExtraction r = ExtractLanguagePack(u"pack.vlz", u"S\\VLZ1A2B.tmp\\", fs);
    EXPECT_TRUE(r.opened);
    // Counts writes, not distinct files: Velmor.lng is written twice, which makes seven writes for
    // six files. The five skipped are program.exe, the three names that point outside the
    // directory, and the entry with the bad checksum.
    EXPECT_EQ(r.filesWritten, 7u);
    EXPECT_EQ(r.entriesSkipped, 5u);
    // The repeated Velmor.lng is listed only once and stays in first place, ahead of plugins.lng.
    ASSERT_EQ(r.libraries.size(), 2u);
    EXPECT_EQ(Narrow(r.libraries[0].name), "Velmor.lng");
    EXPECT_EQ(Narrow(r.libraries[0].path), "S\\VLZ1A2B.tmp\\Velmor.lng");
    EXPECT_EQ(Narrow(r.libraries[1].name), "plugins.lng");

    std::set<std::string> written;
    for (const auto &[path, bytes] : fs.files)
        written.insert(Narrow(path));
    const std::set<std::string> expected = {
        "pack.vlz",
        "S\\VLZ1A2B.tmp\\Velmor.lng",
        "S\\VLZ1A2B.tmp\\readme.TXT",
        "S\\VLZ1A2B.tmp\\skin\\a.png",
        "S\\VLZ1A2B.tmp\\plugins.lng",
        "S\\VLZ1A2B.tmp\\\xD0\xB8.ini",
        "S\\VLZ1A2B.tmp\\\xD0\xB8.xml", // 0xE8 in the ANSI code page is the same letter
    };
    // Comparing the whole set also proves that broken.txt left no partial file behind after its
    // checksum failed.
    EXPECT_EQ(written, expected);
    EXPECT_EQ(fs.Text(u"S\\VLZ1A2B.tmp\\Velmor.lng"), "LNG2");
    EXPECT_EQ(fs.Text(u"S\\VLZ1A2B.tmp\\plugins.lng"), std::string(100000, 'z'));
}

TEST(LangPack, HostileEntriesStayInsideOnDisk) {
    TempDir tmp;
    auto fs = testing::MakeHostFileSystem();
    ZipWriter zip;
    zip.Add("freeform/skin/deep/a.png", "png");
    zip.Add("freeform/../../evil.dll", "evil");
    zip.Add("freeform\\..\\evil.txt", "evil");
    zip.Add("../evil2.dll", "evil");
    zip.Add("/tmp/evil3.dll", "evil");
    WriteHostFile(tmp.Path() / "pack.vlz", zip.Finish());

    // The scratch path has no trailing backslash here, unlike in the memory test, and its parent
    // "out" does not exist yet. Both forms must work, and the missing directories must be created.
    const LangPackExtraction r =
        ExtractLanguagePack(tmp.Wide(u"pack.vlz"), tmp.Wide(u"out") + u"\\VLZ9.tmp", *fs);
    // The scan below covers only the temporary directory, so the entry aimed at /tmp is caught by
    // this count.
    EXPECT_EQ(r.filesWritten, 1u);
    const std::set<std::string> expected = {"pack.vlz", "out/VLZ9.tmp/skin/deep/a.png"};
    // Scans from the temporary root and not from the scratch directory, because a name that climbs
    // with ".." would land beside or above the latter.
    EXPECT_EQ(FilesBelow(tmp.Path()), expected);
    EXPECT_EQ(ReadHostFile(tmp.Path() / "out" / "VLZ9.tmp" / "skin" / "deep" / "a.png"), "png");
}

TEST(LangPack, RefusesOversizedEntries) {
    TempDir tmp;
    auto fs = testing::MakeHostFileSystem();
    // One byte over the limit, the smallest size that must be refused. Equal bytes deflate well,
    // so the archive itself stays small.
    const std::string big(kLangPackEntryMaxBytes + 1, '\0');
    ZipWriter zip;
    zip.Add("honest.txt", big, {.deflate = true});
    // Declares a small size but inflates past the limit.
    zip.Add("liar.txt", big, {.deflate = true, .declaredSize = 10});
    // Comes after both refused entries, so it shows that a refusal skips one entry and does not
    // end the unpacking.
    zip.Add("ok.txt", "fine");
    WriteHostFile(tmp.Path() / "bomb.vlz", zip.Finish());

    const LangPackExtraction r =
        ExtractLanguagePack(tmp.Wide(u"bomb.vlz"), tmp.Wide(u"VLZ1.tmp"), *fs);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.filesWritten, 1u);
    EXPECT_EQ(r.entriesSkipped, 2u);
}

TEST(LangPack, UnopenableArchives) {
    TempDir tmp;
    auto fs = testing::MakeHostFileSystem();
    WriteHostFile(tmp.Path() / "junk.vlz", "this is not a zip archive at all");
    WriteHostFile(tmp.Path() / "empty.vlz", "");
    // Three ways to fail: content that is no archive, a file of zero bytes, and no file at all.
    // Each must report the same unopened result.
    for (const std::u16string_view name : {u"junk.vlz", u"empty.vlz", u"missing.vlz"}) {
        SCOPED_TRACE(Narrow(name));
        const auto r = ExtractLanguagePack(tmp.Wide(name), tmp.Wide(u"VLZ2.tmp"), *fs);
        EXPECT_FALSE(r.opened);
        EXPECT_TRUE(r.libraries.empty());
    }
    // The scratch directory may be created only once the archive has opened, or a failed pack
    // would leave an empty directory behind.
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "VLZ2.tmp"));
}

TEST(LangPack, ChoosesTheResourceLibrary) {
    constexpr std::u16string_view kId = u"{11111111-2222-3333-4444-555555555555}";
    const std::vector<LangLibraryInfo> libs = {
        {u"plugin.lng", u"{99999999-2222-3333-4444-555555555555}"},
        {u"VELMOR.LNG", u""},
        {u"any.lng", u"{11111111-2222-3333-4444-555555555555}"},
    };
    struct Case {
        std::span<const LangLibraryInfo> libraries;
        std::u16string_view id;
        std::u16string_view program;
        std::optional<std::size_t> chosen;
    };
    // A matching id wins even over an earlier library with the program's name, hence index 2 and
    // not 1. When no library carries the id, the one named after the program is taken, ignoring
    // letter case and folder: Velmor.exe finds VELMOR.LNG. With neither, there is no choice; an
    // arbitrary first library is never used.
    const Case kCases[] = {
        {libs, kId, u"C:\\V\\Velmor.exe", 2},
        {libs, u"{11111111-2222-3333-4444-555555555555}", u"Velmor.exe", 2},
        {libs, u"{00000000-0000-0000-0000-000000000000}", u"C:\\V\\Velmor.exe", 1},
        {libs, u"{00000000-0000-0000-0000-000000000000}", u"C:\\V\\Other.exe", std::nullopt},
        {std::span(libs).first(1), kId, u"Velmor.exe", std::nullopt},
        {{}, kId, u"Velmor.exe", std::nullopt},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(ChooseResourceLibrary(c.libraries, c.id, c.program), c.chosen)
            << Narrow(c.program);
}

TEST(LangPack, ArchivePathFromTheSetting) {
    // A bare name is joined to the language directory, while a full path is used as it stands. The
    // .vlz extension, in any letter case, marks a pack; other settings give no path.
    EXPECT_EQ(LangPackArchivePath(u"ru.vlz", u"C:\\V\\Lang"), u"C:\\V\\Lang\\ru.vlz");
    EXPECT_EQ(LangPackArchivePath(u"D:\\packs\\ru.VLZ", u"C:\\V\\Lang"), u"D:\\packs\\ru.VLZ");
    EXPECT_FALSE(LangPackArchivePath(u"russian", u"C:\\V\\Lang"));
    EXPECT_FALSE(LangPackArchivePath(u"", u"C:\\V\\Lang"));
}

} // namespace
} // namespace velmor
