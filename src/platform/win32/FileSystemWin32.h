// The FileSystem of the Windows program, over the wide file functions.
#pragma once

#include "platform/FileSystem.h"

#include <memory>

namespace velmor {

// Any thread; no state. Paths are passed to the wide functions as they are.
std::unique_ptr<FileSystem> MakeFileSystemWin32();

} // namespace velmor
