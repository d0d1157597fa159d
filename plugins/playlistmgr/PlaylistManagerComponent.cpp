// playlistmgr.v5s: registers the playlist-manager service (M3U, M3U8, PLS and "[Reference]"
// files, folder walks; the service of src/playlist over the Win32 file functions) with the
// player's service registry, and removes it again at shutdown.
#include "component_shell/ServiceComponent.h"
#include "playlist/PlaylistManagerService.h"
#include "playlist/win32/PlaylistFileAccessWin32.h"

using namespace velmor;

namespace {

// Declared in this order so the file access is made before the service that uses it.
const std::unique_ptr<PlaylistFileAccess> gFiles = MakePlaylistFileAccessWin32();
PlaylistManagerService gService(*gFiles);

} // namespace

const component::ServiceOffer &component::OfferedService() {
    static const ServiceOffer offer{"Playlist Manager", VELMOR_GUID_PLAYLIST_MANAGER, &gService};
    return offer;
}
