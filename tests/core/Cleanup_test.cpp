// The deferred deletions: only our own scratch directories and plug-in files.
#include "core/Cleanup.h"

#include "../platform/MemoryFileSystem.h"
#include "TempDir.h"
#include "base/Text.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmor {
namespace {

std::string Narrow(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

// A directory counts as ours only if it sits directly in the temp directory and is named VLS or
// VLZ, one to four hex digits, then .tmp. Letter case, forward slashes and one trailing separator
// make no difference.
TEST(Cleanup, OwnScratchDirectories) {
    constexpr std::u16string_view kTemp = u"C:\\Users\\u\\AppData\\Local\\Temp\\";
    struct Case {
        std::u16string_view path;
        bool own;
    };
    // The ".." rows guard against a plain prefix test. "Temp\VLS12.tmp\.." begins like one of our
    // directories but names the temp directory itself, and "Temp\..\VLS12.tmp" lies beside it.
    static constexpr Case kCases[] = {
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\VLS1A2B.tmp", true},
        {u"c:\\users\\U\\appdata\\local\\temp\\vlz0.TMP", true},
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\VLZffff.tmp\\", true},
        {u"C:/Users/u/AppData/Local/Temp/VLSabc.tmp", true},
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\VLS12345.tmp", false}, // five digits
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\VLS.tmp", false},
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\VLSxyz.tmp", false},
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\ABC12.tmp", false},
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\VLS12.tmp.old", false},
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\sub\\VLS12.tmp", false},
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\..\\VLS12.tmp", false},
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\VLS12.tmp\\..", false},
        {u"C:\\Users\\u\\AppData\\Local\\Temp", false},
        {u"C:\\Users\\u\\AppData\\Local\\Temp\\", false},
        {u"C:\\Windows", false},
        {u"C:\\", false},
        {u"D:\\Temp\\VLS12.tmp", false},
        {u"VLS12.tmp", false},
        {u"", false},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(IsOwnScratchDirectory(c.path, kTemp), c.own) << Narrow(c.path);
    // An empty temp directory must own nothing. Otherwise the empty prefix would match and
    // \VLS1.tmp in the root would look like a direct child.
    EXPECT_FALSE(IsOwnScratchDirectory(u"\\VLS1.tmp", u""));
}

// A removable file sits directly in one of the given directories and has a known prefix, at least
// one character after it, and the .dll extension. The second directory ends in a backslash to show
// that both spellings work.
TEST(Cleanup, RemovablePluginFiles) {
    const std::u16string dirs[] = {u"C:\\V\\Plugins", u"D:\\Vis\\"};
    struct Case {
        std::u16string_view path;
        bool removable;
    };
    // "PluginsX" begins with the text of an allowed directory, so the match has to end at a
    // separator and not just after the last letter.
    static constexpr Case kCases[] = {
        {u"C:\\V\\Plugins\\gen_tray.dll", true},
        {u"c:\\v\\plugins\\GEN_TRAY.DLL", true},
        {u"C:\\V\\Plugins\\in_tone.dll", true},
        {u"C:\\V\\Plugins\\out_wave.dll", true},
        {u"D:\\Vis\\vis_spec.dll", true},
        {u"C:\\V\\Plugins\\gen_.dll", false},
        {u"C:\\V\\Plugins\\gen_tray.exe", false},
        {u"C:\\V\\Plugins\\gen_tray.dll.bak", false},
        {u"C:\\V\\Plugins\\mylib.dll", false},
        {u"C:\\V\\Plugins\\sub\\gen_tray.dll", false},
        {u"C:\\V\\Plugins\\..\\gen_tray.dll", false},
        {u"C:\\V\\gen_tray.dll", false},
        {u"C:\\Windows\\System32\\gen_x.dll", false},
        {u"C:\\V\\PluginsX\\gen_tray.dll", false},
        {u"gen_tray.dll", false},
        {u"", false},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(IsRemovablePluginFile(c.path, dirs), c.removable) << Narrow(c.path);
}

// The class name is appended unchanged, so players with different classes keep separate keys in
// one ini.
TEST(Cleanup, KeysNameTheClass) {
    EXPECT_EQ(SkinCleanupKey(u"Velmor v1.x"), "skin_clean_upVelmor v1.x");
    EXPECT_EQ(LangCleanupKey(u"Velmor v1.x"), "lang_clean_upVelmor v1.x");
}

// The parent directory must already exist, because std::ofstream does not create it and a failed
// open goes unreported here. The temporary stream closes at the end of the statement, so the file
// is complete on return.
void Touch(const std::filesystem::path &p) {
    std::ofstream(p) << "x";
}

TEST(Cleanup, ScratchKeyDeletesOnlyOurDirectory) {
    testing::TempDir tmp;
    auto fs = testing::MakeHostFileSystem();
    const auto temp = tmp.Path() / "temp";
    // The nested folder with a file in it makes the deletion recursive; removing an empty
    // directory would not be enough.
    std::filesystem::create_directories(temp / "VLS1F.tmp" / "sub");
    Touch(temp / "VLS1F.tmp" / "sub" / "a.bmp");
    std::filesystem::create_directories(temp / "precious");
    Touch(temp / "precious" / "keep.txt");

    // The ini lives in memory while the directories are on the host disk, so CleanUpScratchKey
    // works on two file systems at once.
    testing::MemoryFileSystem iniFs;
    IniProfileFile ini(iniFs, u"Velmor.ini");
    const std::u16string tempDir = temp.u16string();
    struct Case {
        std::u16string value;
        bool deleted;
    };
    // Both directories are direct children of the temp directory, so it is the name alone that
    // spares "precious".
    const Case kCases[] = {
        {(temp / "precious").u16string(), false},
        {(temp / "VLS1F.tmp").u16string(), true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Narrow(c.value));
        // Narrow writes the path as UTF-8, and utf8=1 makes the reader decode it the same way.
        iniFs.Put(u"Velmor.ini",
                  "[Velmor]\r\nutf8=1\r\nskin_clean_upX=" + Narrow(c.value) + "\r\n");
        CleanUpScratchKey(ini, "skin_clean_upX", tempDir, *fs);
        EXPECT_EQ(!std::filesystem::exists(std::filesystem::path(c.value)), c.deleted);
        EXPECT_EQ(iniFs.Text(u"Velmor.ini"), "[Velmor]\r\nutf8=1\r\n"); // key gone either way
    }
    EXPECT_TRUE(std::filesystem::exists(temp / "precious" / "keep.txt"));
}

// important.dll fails twice, as it lies one level above the plug-in directory and has no plug-in
// prefix, while gen_old.dll meets both conditions.
TEST(Cleanup, PendingPluginRemoval) {
    testing::TempDir tmp;
    auto fs = testing::MakeHostFileSystem();
    const auto plugins = tmp.Path() / "Plugins";
    std::filesystem::create_directories(plugins);
    Touch(plugins / "gen_old.dll");
    Touch(tmp.Path() / "important.dll");
    const std::u16string dirs[] = {plugins.u16string()};

    testing::MemoryFileSystem iniFs;
    IniProfileFile ini(iniFs, u"Velmor.ini");
    const std::filesystem::path kFiles[] = {tmp.Path() / "important.dll", plugins / "gen_old.dll"};
    for (const auto &file : kFiles) {
        iniFs.Put(u"Velmor.ini", "[Velmor]\r\nremove_genplug=" + Narrow(file.u16string()) + "\r\n");
        RemovePendingPlugin(ini, dirs, *fs);
        // The key goes after a refusal as well as after a deletion, and the section header stays.
        EXPECT_EQ(iniFs.Text(u"Velmor.ini"), "[Velmor]\r\n");
    }
    EXPECT_TRUE(std::filesystem::exists(tmp.Path() / "important.dll"));
    EXPECT_FALSE(std::filesystem::exists(plugins / "gen_old.dll"));
}

} // namespace
} // namespace velmor
