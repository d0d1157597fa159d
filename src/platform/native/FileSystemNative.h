// The native FileSystem: the host's files through std::filesystem, for tests and native tools.
#pragma once

#include "platform/FileSystem.h"

#include <memory>

namespace velmor {

// Backslashes in paths are taken as '/', so Windows-style paths built by the platform-free code
// name host files. Any thread; each call stands alone.
std::unique_ptr<FileSystem> MakeFileSystemNative();

} // namespace velmor
