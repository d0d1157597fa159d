// The FileSystem of the Windows program, over the wide file functions.
#pragma once

#include "platform/FileSystem.h"

#include <memory>

namespace velmor {

// Any thread; no state. Paths are passed to the wide functions as they are.
std::unique_ptr<FileSystem> MakeFileSystemWin32();

// The listing and the short form behind it, for Win32 code that has no FileSystem at hand (the
// plug-in loaders, the playlist's folder walk). The pattern is the system's (8.3 names match
// too). nullopt when dir cannot be listed (an empty folder lists as empty).
std::optional<std::vector<DirectoryEntry>> ListDirectoryWin32(std::u16string_view dir,
                                                              std::u16string_view pattern);
std::optional<std::u16string> ShortPathWin32(std::u16string_view path);

} // namespace velmor
