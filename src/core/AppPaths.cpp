// Derivation of the process's directories and file names, and the identity strings.
#include "core/AppPaths.h"

#include "base/Product.h"
#include "base/Text.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniText.h"
#include "platform/ProfileFile.h"

namespace velmor {
namespace {

// Longest text either Cut lets through, one below kPathMax. The limit counts bytes for narrow
// paths and UTF-16 units for wide ones.
constexpr std::size_t kPathChars = kPathMax - 1;
// Raw bytes of one ini value: room for a full path in UTF-8.
constexpr std::size_t kIniValueBytes = kPathMax * 4;

std::string Cut(std::string text) {
    if (text.size() > kPathChars)
        text.resize(kPathChars);
    return text;
}

std::u16string Cut(std::u16string_view text) {
    return std::u16string(CutUtf16(text, kPathChars));
}

bool OnlyBlanks(std::u16string_view text) {
    return text.find_first_not_of(u" \t") == std::u16string_view::npos;
}

} // namespace

// Works down a chain of fallbacks, so the order matters: programDir must be known before iniDir,
// iniDir before playlistDir, and both before the file names joined to them. /INIDIR=D:\V moves
// iniDir, and playlistDir with it unless that is set too, while Plugins, System, Skins and Lang
// stay under the program directory.
AppPaths DeriveAppPaths(const AppPathsInputs &in, FileSystem &fs) {
    AppPaths p;
    p.programDirWide = Cut(DirectoryPart(in.programFile));
    p.programDir = Cut(WideToAnsi(p.programDirWide));

    // The command line was read after paths.ini and wins over it.
    const auto &ini = in.pathsIni;
    const auto &cmd = in.overrides;
    if (cmd.iniDir)
        p.iniDir = Cut(TrimDirectory(*cmd.iniDir));
    else if (ini.iniDir)
        p.iniDir = Cut(TrimDirectory(*ini.iniDir));
    else
        p.iniDir = p.programDir;
    (void)fs.CreateDirectory(AnsiToWide(p.iniDir));

    if (cmd.m3uDir)
        p.playlistDir = Cut(TrimDirectory(*cmd.m3uDir));
    else if (ini.m3uDir)
        p.playlistDir = Cut(TrimDirectory(*ini.m3uDir));
    else
        p.playlistDir = Cut(AnsiToWide(p.iniDir));
    (void)fs.CreateDirectory(p.playlistDir);

    // No switch sets this base, and the directory is not created here. Without `m3ubase` it takes
    // the final playlistDir, whichever source that came from.
    p.playlistBaseDir = ini.m3uBase ? Cut(*ini.m3uBase) : p.playlistDir;

    // One source supplies the whole value. A bare name is taken relative to iniDir, settled above,
    // so /CONFIG=my.ini with /INIDIR=D:\V gives D:\V\my.ini, while an absolute path ignores
    // iniDir.
    const std::optional<std::string> &iniFile = cmd.iniFile ? cmd.iniFile : ini.iniFile;
    if (!iniFile)
        p.iniFile = JoinPath(p.iniDir, "Velmor.ini");
    else if (IsAbsolutePath(*iniFile))
        p.iniFile = Cut(*iniFile);
    else
        p.iniFile = JoinPath(p.iniDir, *iniFile);

    p.defaultPlaylistM3u = JoinPath(p.playlistDir, u"Velmor.m3u");
    p.defaultPlaylistM3u8 = JoinPath(p.playlistDir, u"Velmor.m3u8");
    p.pluginCacheFile = JoinPath(p.iniDir, "Velmor.pic");
    p.linksFile = JoinPath(p.iniDir, "Velmor.lks");
    p.bookmarksFile = JoinPath(p.iniDir, "Velmor.bm");
    p.browserFile = JoinPath(p.iniDir, "Velmormb.htm");
    p.eqPresetFile1 = JoinPath(p.iniDir, "Velmor.q1");
    p.eqPresetFile2 = JoinPath(p.iniDir, "Velmor.q2");
    p.tempFile = JoinPath(WideToAnsi(in.tempDir), "Velmor.tmp");
    p.demoFile = JoinPath(p.playlistDir, u"demo.mp3");
    p.pluginDir = JoinPath(p.programDir, "Plugins");
    p.dspDir = p.pluginDir;
    p.visDir = p.pluginDir;
    p.systemDir = JoinPath(p.programDir, "System");
    p.skinDir = JoinPath(p.programDirWide, u"Skins");
    p.langDir = JoinPath(p.programDirWide, u"Lang");
    if (ini.cwd)
        p.initialCwd = Cut(*ini.cwd);
    return p;
}

// A key that is absent or empty leaves its field alone, so DeriveAppPaths must have filled paths
// first.
void ApplyIniOverrides(AppPaths &paths, ProfileFile &ini) {
    const bool utf8 = IniFileIsUtf8(ini);
    const auto narrow = [&](std::string_view key, std::string &field) {
        const auto raw = ini.Read(kIniSection, key, kIniValueBytes);
        if (!raw || raw->empty())
            return;
        // UTF-8 bytes reach the ANSI code page by way of UTF-16. The cut comes after the
        // conversion because the limit applies to the stored ANSI bytes.
        field = Cut(utf8 ? WideToAnsi(Utf8ToUtf16(*raw)) : *raw);
    };
    narrow("PluginDir", paths.pluginDir);
    // The DSP and visualization directories follow an overridden plug-in directory.
    paths.dspDir = paths.pluginDir;
    paths.visDir = paths.pluginDir;
    // These two reads must follow the copies above, which would otherwise overwrite them.
    // PluginDir=D:\P alone moves all three directories; adding VISDir=D:\W changes only visDir.
    narrow("DSPDir", paths.dspDir);
    narrow("VISDir", paths.visDir);

    const auto wide = [&](std::string_view key, std::u16string &field) {
        const auto text = ReadIniText(ini, key, kPathMax);
        if (text && !OnlyBlanks(*text))
            field = *text;
    };
    wide("SkinDir", paths.skinDir);
    wide("LangDir", paths.langDir);
}

// An empty name counts as not given and passes the choice to the next source. A name longer than
// kClassNameMax is cut, not rejected.
std::u16string ResolveClassName(const PathsIniValues &pathsIni, const PathOverrides &overrides) {
    if (overrides.className && !overrides.className->empty())
        return std::u16string(CutUtf16(*overrides.className, kClassNameMax));
    if (pathsIni.className && !pathsIni.className->empty())
        return std::u16string(CutUtf16(*pathsIni.className, kClassNameMax));
    return std::u16string(kDefaultClassName);
}

std::u16string InstanceEventName(std::u16string_view className) {
    std::u16string name(className);
    name += u"_5050_CLASS";
    return name;
}

std::u16string HandOverSemaphoreName(std::u16string_view className) {
    std::u16string name(className);
    name += u"_5050_VelmorExplorerHack1";
    return name;
}

} // namespace velmor
