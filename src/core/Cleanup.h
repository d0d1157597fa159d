// Deferred deletions named by the ini file: earlier runs' scratch directories and a plug-in file
// the user uninstalled. The ini file is writable by anyone who can edit it, so only our own
// scratch directories and plug-in libraries may ever be deleted through these keys.
#pragma once

#include "config/ConfigKeys.h"

#include <span>
#include <string>
#include <string_view>

namespace velmor {

class FileSystem;
class ProfileFile;

// "skin_clean_up<class>" and "lang_clean_up<class>" (the class name in the ANSI code page).
std::string SkinCleanupKey(std::u16string_view className);
std::string LangCleanupKey(std::u16string_view className);

// True for a directory directly inside tempDir whose name is "VLS" or "VLZ", one to four hex
// digits and ".tmp" (GetTempFileName's form), without regard to case; never with "." or ".."
// parts.
bool IsOwnScratchDirectory(std::u16string_view path, std::u16string_view tempDir);

// True for a ".dll" whose name starts with a plug-in prefix ("gen_", "in_", "out_", "dsp_",
// "vis_", "enc_") directly inside one of pluginDirs, without regard to case; never with "." or
// ".." parts.
bool IsRemovablePluginFile(std::u16string_view path, std::span<const std::u16string> pluginDirs);

// Step of the start-up: when key names one of our scratch directories, delete its tree. The key
// is removed in any case, so a foreign value is dropped rather than acted on.
void CleanUpScratchKey(ProfileFile &ini, std::string_view key, std::u16string_view tempDir,
                       FileSystem &fs);
// The same for `remove_genplug`: deletes the file when it is a removable plug-in file.
void RemovePendingPlugin(ProfileFile &ini, std::span<const std::u16string> pluginDirs,
                         FileSystem &fs);

} // namespace velmor
