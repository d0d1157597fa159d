// PlaylistFileAccess over the host's files, for the native build's tests and tools.
#pragma once

#include "playlist/PlaylistFileAccess.h"

#include <memory>

namespace velmor {

// Backslashes in paths are taken as '/'. Any thread.
std::unique_ptr<PlaylistFileAccess> MakePlaylistFileAccessNative();

} // namespace velmor
