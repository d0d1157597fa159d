// Where everything lives: the program, ini, playlist, plug-in, skin and language directories and
// the private files, derived once at start-up from the program's location, paths.ini and the
// command line, plus the process identity strings derived from the class name.
#pragma once

#include "base/PathText.h"
#include "base/Product.h"
#include "core/CommandLine.h"
#include "core/PathsIni.h"
#include "platform/IniText.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

class FileSystem;
class ProfileFile;


// Narrow fields are in the ANSI code page. Filled on the first thread before any window exists,
// then read-only for the life of the process.
struct AppPaths {
    std::string programDir;             // directory of the program file
    std::u16string programDirWide;      // the same, unconverted
    std::string iniDir;                 // `inidir` / /INIDIR=, else programDir
    std::u16string playlistDir;         // `m3udir` / /M3UDIR=, else iniDir
    std::u16string playlistBaseDir;     // `m3ubase`, else playlistDir
    std::string iniFile;                // `inifile` / /CONFIG=, else "Velmor.ini" in iniDir
    std::u16string defaultPlaylistM3u;  // "Velmor.m3u" in playlistDir
    std::u16string defaultPlaylistM3u8; // "Velmor.m3u8" in playlistDir
    std::string pluginCacheFile;        // "Velmor.pic" in iniDir
    std::string linksFile;              // "Velmor.lks" in iniDir
    std::string bookmarksFile;          // "Velmor.bm" in iniDir
    std::string browserFile;            // "Velmormb.htm" in iniDir
    std::string eqPresetFile1;          // "Velmor.q1" in iniDir
    std::string eqPresetFile2;          // "Velmor.q2" in iniDir
    std::string tempFile;               // "Velmor.tmp" in the system temporary directory
    std::u16string demoFile;            // "demo.mp3" in playlistDir
    std::string pluginDir;              // "Plugins" in programDir, ini `PluginDir`
    std::string dspDir;                 // pluginDir, ini `DSPDir`
    std::string visDir;                 // pluginDir, ini `VISDir`
    std::string systemDir;              // "System" in programDir
    std::u16string skinDir;             // "Skins" in programDir, ini `SkinDir`
    std::u16string langDir;             // "Lang" in programDir, ini `LangDir`
    // Unique names made by the Win32 side (GetTempFileNameW, prefixes "VLS" and "VLZ"); the
    // directories into which a skin package and a language pack are unpacked.
    std::u16string skinScratch;
    std::u16string langScratch;
    // `cwd` of paths.ini; empty when the ini key `cwd` decides.
    std::u16string initialCwd;
};

struct AppPathsInputs {
    std::u16string programFile; // the program's module file name (full path)
    std::u16string tempDir;     // the system temporary directory (trailing '\' optional)
    PathsIniValues pathsIni;
    PathOverrides overrides; // the command line's; they win over paths.ini
};

// Derives every field but the ini overrides and the scratch names, and creates the ini and
// playlist directories (failures ignored). Paths are Windows style; fs is used only to create
// the two directories.
AppPaths DeriveAppPaths(const AppPathsInputs &in, FileSystem &fs);

// Applies `PluginDir`, `DSPDir`, `VISDir`, `SkinDir` and `LangDir` of section `Velmor` from ini,
// which must be paths.iniFile. `SkinDir` and `LangDir` are ignored when empty or only blanks and
// tabs. Values are UTF-8 when the file's `utf8` is set, else ANSI.
void ApplyIniOverrides(AppPaths &paths, ProfileFile &ini);

// ---- identity ----

inline constexpr std::u16string_view kProgramDirVariable = u"VELMOR_PROGRAM_DIR";

// The main window class name and instance key: /CLASS=, else paths.ini `class`, else the default.
std::u16string ResolveClassName(const PathsIniValues &pathsIni, const PathOverrides &overrides);
// "%s_%x_CLASS" with the class name and 0x5050.
std::u16string InstanceEventName(std::u16string_view className);
// The hand-over's burst semaphore, named after the class as the instance event is, so that
// players of other classes (and whoever squats the name of one class) leave the others alone.
std::u16string HandOverSemaphoreName(std::u16string_view className);

// The path helpers (JoinPath, FilePart, DirectoryPart, IsAbsolutePath, kPathMax) are in
// base/PathText.h and the ini text values (ReadIniText, WriteIniText) in platform/IniText.h.

} // namespace velmor
