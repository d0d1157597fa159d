// Derivation of AppPaths from the program location, paths.ini, the command line and the ini.
#include "core/AppPaths.h"

#include "../platform/MemoryFileSystem.h"
#include "TempDir.h"
#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmor {
namespace {

using testing::MemoryFileSystem;
using testing::TempDir;

// Narrow fields such as iniDir hold ANSI text while playlistDir and skinDir stay UTF-16, so a
// UTF-16 temp path must pass through here before it can be used for the former.
std::string Ansi(std::u16string_view text) {
    return WideToAnsi(text);
}

// Host path of a Windows-style path built by the code (the native build maps '\').
std::filesystem::path Host(std::string_view ansi) {
    // Widening comes before the swap because in some double-byte code pages the second byte of a
    // character equals the backslash, and a bytewise replace would damage it.
    std::u16string wide = AnsiToWide(ansi);
#ifndef _WIN32
    for (char16_t &c : wide) {
        if (c == u'\\')
            c = u'/';
    }
#endif
    return std::filesystem::path(wide);
}

// Sets only the program file and the temp directory. The paths.ini values and the switches keep
// their defaults, so a test fills in just the source it wants to see win. The temp directory ends
// in a backslash, and the expected T:\Temp\Velmor.tmp shows that joining adds no second one.
AppPathsInputs Inputs(const std::u16string &programDir) {
    AppPathsInputs in;
    in.programFile = programDir + u"\\Velmor.exe";
    in.tempDir = u"T:\\Temp\\";
    return in;
}

// With no paths.ini values and no switches, paths hang off the directory part of programFile. The
// temp file is the exception, since it comes from tempDir.
TEST(AppPaths, DefaultsFollowTheProgramDirectory) {
    MemoryFileSystem fs;
    const AppPaths p = DeriveAppPaths(Inputs(u"C:\\Velmor"), fs);
    EXPECT_EQ(p.programDir, "C:\\Velmor");
    EXPECT_EQ(p.iniDir, "C:\\Velmor");
    EXPECT_EQ(p.playlistDir, u"C:\\Velmor");
    EXPECT_EQ(p.playlistBaseDir, u"C:\\Velmor");
    EXPECT_EQ(p.iniFile, "C:\\Velmor\\Velmor.ini");
    EXPECT_EQ(p.defaultPlaylistM3u, u"C:\\Velmor\\Velmor.m3u");
    EXPECT_EQ(p.defaultPlaylistM3u8, u"C:\\Velmor\\Velmor.m3u8");
    EXPECT_EQ(p.pluginCacheFile, "C:\\Velmor\\Velmor.pic");
    EXPECT_EQ(p.linksFile, "C:\\Velmor\\Velmor.lks");
    EXPECT_EQ(p.bookmarksFile, "C:\\Velmor\\Velmor.bm");
    EXPECT_EQ(p.browserFile, "C:\\Velmor\\Velmormb.htm");
    EXPECT_EQ(p.eqPresetFile1, "C:\\Velmor\\Velmor.q1");
    EXPECT_EQ(p.eqPresetFile2, "C:\\Velmor\\Velmor.q2");
    EXPECT_EQ(p.tempFile, "T:\\Temp\\Velmor.tmp");
    EXPECT_EQ(p.demoFile, u"C:\\Velmor\\demo.mp3");
    EXPECT_EQ(p.pluginDir, "C:\\Velmor\\Plugins");
    // DSP and visual plug-ins fall back to the plug-in directory, not to folders of their own.
    EXPECT_EQ(p.dspDir, p.pluginDir);
    EXPECT_EQ(p.visDir, p.pluginDir);
    EXPECT_EQ(p.systemDir, "C:\\Velmor\\System");
    EXPECT_EQ(p.skinDir, u"C:\\Velmor\\Skins");
    EXPECT_EQ(p.langDir, u"C:\\Velmor\\Lang");
    // A missing cwd stays empty and does not fall back to the program directory.
    EXPECT_TRUE(p.initialCwd.empty());
}

// Precedence is decided per value, not per source. Only iniDir is given twice, and there the
// switch wins; the values that only paths.ini names still come through beside it.
TEST(AppPaths, CommandLineWinsOverPathsIni) {
    MemoryFileSystem fs;
    AppPathsInputs in = Inputs(u"C:\\Velmor");
    in.pathsIni.iniDir = "D:\\FromPaths";
    in.pathsIni.m3uDir = u"D:\\Lists";
    in.pathsIni.m3uBase = u"\\\\nas\\music";
    in.pathsIni.iniFile = "paths.ini.ini";
    in.pathsIni.cwd = u"E:\\Work";
    in.overrides.iniDir = "E:\\FromSwitch\\";
    const AppPaths p = DeriveAppPaths(in, fs);
    EXPECT_EQ(p.iniDir, "E:\\FromSwitch");
    EXPECT_EQ(p.playlistDir, u"D:\\Lists");
    // The base directory is separate from the playlist directory: m3uBase changes only this field,
    // while the default playlist files follow m3uDir.
    EXPECT_EQ(p.playlistBaseDir, u"\\\\nas\\music");
    EXPECT_EQ(p.defaultPlaylistM3u8, u"D:\\Lists\\Velmor.m3u8");
    // The relative name from paths.ini is joined to the iniDir that won, so this one path mixes
    // both sources.
    EXPECT_EQ(p.iniFile, "E:\\FromSwitch\\paths.ini.ini");
    EXPECT_EQ(p.bookmarksFile, "E:\\FromSwitch\\Velmor.bm");
    EXPECT_EQ(p.initialCwd, u"E:\\Work");
}

// A relative name, even one with a subfolder, is joined to iniDir. A name that starts with a drive
// or a UNC prefix is taken as it is.
TEST(AppPaths, IniFileNames) {
    struct Case {
        std::string_view config;
        std::string_view iniFile;
    };
    static constexpr Case kCases[] = {
        {"my.ini", "C:\\Velmor\\my.ini"},
        {"sub\\my.ini", "C:\\Velmor\\sub\\my.ini"},
        {"D:\\abs\\my.ini", "D:\\abs\\my.ini"},
        {"\\\\server\\share\\my.ini", "\\\\server\\share\\my.ini"},
    };
    for (const Case &c : kCases) {
        MemoryFileSystem fs;
        AppPathsInputs in = Inputs(u"C:\\Velmor");
        in.overrides.iniFile = std::string(c.config);
        EXPECT_EQ(DeriveAppPaths(in, fs).iniFile, c.iniFile) << c.config;
    }
}

// The directory alone has 303 characters, which is over the limit, so the paths derived from it
// are cut as well. Narrow and UTF-16 fields both end at exactly kPathMax - 1 characters.
TEST(AppPaths, LongPathsAreCut) {
    MemoryFileSystem fs;
    AppPathsInputs in = Inputs(u"C:\\" + std::u16string(300, u'p'));
    const AppPaths p = DeriveAppPaths(in, fs);
    EXPECT_EQ(p.programDir.size(), kPathMax - 1);
    EXPECT_EQ(p.iniFile.size(), kPathMax - 1);
    EXPECT_EQ(p.skinDir.size(), kPathMax - 1);
    EXPECT_EQ(p.defaultPlaylistM3u8.size(), kPathMax - 1);
}

// DeriveAppPaths creates both directories itself, as the test never makes "settings" or "lists".
// It needs the host file system because std::filesystem looks for the result on the real disk.
TEST(AppPaths, CreatesTheIniAndPlaylistDirectories) {
    TempDir tmp;
    auto fs = testing::MakeHostFileSystem();
    AppPathsInputs in = Inputs(tmp.Wide());
    in.overrides.iniDir = Ansi(tmp.Wide()) + "\\settings";
    in.overrides.m3uDir = tmp.Wide() + u"\\lists\\";
    const AppPaths p = DeriveAppPaths(in, *fs);
    EXPECT_TRUE(std::filesystem::is_directory(Host(p.iniDir)));
    EXPECT_TRUE(std::filesystem::is_directory(Host(Ansi(p.playlistDir))));
}

TEST(AppPaths, IniOverrides) {
    MemoryFileSystem fs;
    const AppPaths base = DeriveAppPaths(Inputs(u"C:\\Velmor"), fs);
    struct Case {
        std::string_view ini;
        std::string_view plugin, dsp, vis;
        std::u16string_view skin, lang;
    };
    // DSPDir and VISDir follow PluginDir unless they are set: the second row moves all three to
    // P:\plug, the third gives each its own. The last two rows reach the same two Cyrillic letters
    // from different bytes, four in UTF-8 and two in ANSI.
    static constexpr Case kCases[] = {
        {"", "C:\\Velmor\\Plugins", "C:\\Velmor\\Plugins", "C:\\Velmor\\Plugins",
         u"C:\\Velmor\\Skins", u"C:\\Velmor\\Lang"},
        {"PluginDir=P:\\plug\r\n", "P:\\plug", "P:\\plug", "P:\\plug", u"C:\\Velmor\\Skins",
         u"C:\\Velmor\\Lang"},
        {"PluginDir=P:\\plug\r\nDSPDir=D:\\dsp\r\nVISDir=V:\\vis\r\n", "P:\\plug", "D:\\dsp",
         "V:\\vis", u"C:\\Velmor\\Skins", u"C:\\Velmor\\Lang"},
        // Blank-only values are ignored (quotes keep the blanks through the ini reader).
        {"SkinDir=\" \t \"\r\nLangDir=\r\n", "C:\\Velmor\\Plugins", "C:\\Velmor\\Plugins",
         "C:\\Velmor\\Plugins", u"C:\\Velmor\\Skins", u"C:\\Velmor\\Lang"},
        // UTF-8 with utf8=1.
        {"utf8=1\r\nSkinDir=S:\\\xD0\xA1\xD0\xBA\r\nLangDir=L:\\lang\r\n", "C:\\Velmor\\Plugins",
         "C:\\Velmor\\Plugins", "C:\\Velmor\\Plugins", u"S:\\\u0421\u043A", u"L:\\lang"},
        // ANSI in an older file.
        {"SkinDir=S:\\\xD1\xEA\r\n", "C:\\Velmor\\Plugins", "C:\\Velmor\\Plugins",
         "C:\\Velmor\\Plugins", u"S:\\\u0421\u043A", u"C:\\Velmor\\Lang"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.ini));
        fs.Put(u"Velmor.ini", "[Velmor]\r\n" + std::string(c.ini));
        IniProfileFile ini(fs, u"Velmor.ini");
        // Each row starts from a fresh copy, so an override from one row cannot leak into the
        // next.
        AppPaths p = base;
        ApplyIniOverrides(p, ini);
        EXPECT_EQ(p.pluginDir, c.plugin);
        EXPECT_EQ(p.dspDir, c.dsp);
        EXPECT_EQ(p.visDir, c.vis);
        EXPECT_EQ(p.skinDir, c.skin);
        EXPECT_EQ(p.langDir, c.lang);
    }
}

// The class name comes from the switch, then from paths.ini, then from the built-in default.
TEST(AppPaths, Identity) {
    PathsIniValues ini;
    PathOverrides cmd;
    EXPECT_EQ(ResolveClassName(ini, cmd), u"Velmor v1.x");
    ini.className = u"FromPaths";
    EXPECT_EQ(ResolveClassName(ini, cmd), u"FromPaths");
    cmd.className = u"FromSwitch";
    EXPECT_EQ(ResolveClassName(ini, cmd), u"FromSwitch");
    EXPECT_EQ(InstanceEventName(u"Velmor v1.x"), u"Velmor v1.x_5050_CLASS");
    EXPECT_EQ(HandOverSemaphoreName(u"Velmor v1.x"), u"Velmor v1.x_5050_VelmorExplorerHack1");
    // Both object names start with the class name, so players with different classes do not share
    // them.
    EXPECT_NE(HandOverSemaphoreName(u"A"), HandOverSemaphoreName(u"B"));
}

TEST(AppPaths, IniTextFollowsTheFileEncoding) {
    MemoryFileSystem fs;
    // The file does not exist yet; the first write creates it together with its section.
    IniProfileFile ini(fs, u"Velmor.ini");
    ASSERT_TRUE(WriteIniText(ini, "skin", std::u16string_view(u"\u0421.vsz")));
    EXPECT_EQ(fs.Text(u"Velmor.ini"), "[Velmor]\r\nskin=\xD1.vsz\r\n");
    EXPECT_EQ(ReadIniText(ini, "skin", 260), u"\u0421.vsz");

    // The same ini object stays in use while its file is replaced, so an encoding remembered from
    // the first write would give the wrong bytes here. U+0421 was the single byte D1 and must now
    // become D0 A1.
    fs.Put(u"Velmor.ini", "[Velmor]\r\nutf8=1\r\n");
    ASSERT_TRUE(WriteIniText(ini, "skin", std::u16string_view(u"\u0421.vsz")));
    EXPECT_EQ(fs.Text(u"Velmor.ini"), "[Velmor]\r\nutf8=1\r\nskin=\xD0\xA1.vsz\r\n");
    EXPECT_EQ(ReadIniText(ini, "skin", 260), u"\u0421.vsz");

    // Writing nullopt removes the key, and a read then gives no value.
    ASSERT_TRUE(WriteIniText(ini, "skin", std::nullopt));
    EXPECT_FALSE(ReadIniText(ini, "skin", 260));
}

} // namespace
} // namespace velmor
