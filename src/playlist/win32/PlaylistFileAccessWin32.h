// PlaylistFileAccess through the wide Win32 file functions (the player's and the
// playlist-manager component's).
#pragma once

#include "playlist/PlaylistFileAccess.h"

#include <memory>

namespace velmor {

// Any thread.
std::unique_ptr<PlaylistFileAccess> MakePlaylistFileAccessWin32();

} // namespace velmor
