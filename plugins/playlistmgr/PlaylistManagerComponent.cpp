// playlistmgr.v5s: registers the playlist-manager service (M3U, M3U8, PLS and "[Reference]"
// files, folder walks; the service of src/playlist over the Win32 file functions) with the
// player's service registry, and removes it again at shutdown.
#include "playlist/PlaylistManagerService.h"
#include "playlist/win32/PlaylistFileAccessWin32.h"
#include "velmor/Velmor.h"

using namespace velmor;

namespace {

// Declared in this order so the file access is made before the service that uses it.
const std::unique_ptr<PlaylistFileAccess> gFiles = MakePlaylistFileAccessWin32();
PlaylistManagerService gService(*gFiles);

// Hands out the one shared service object; the lock flag changes nothing.
class PlaylistManagerFactory final : public Dispatchable {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **, int32_t) override {
        switch (code) {
        case VELMOR_FACTORY_TYPE:
            DispatchResult(result, static_cast<uint32_t>(VELMOR_TYPE_UNIQUE));
            return 1;
        case VELMOR_FACTORY_NAME:
            DispatchResult(result, "Playlist Manager");
            return 1;
        case VELMOR_FACTORY_GUID:
            DispatchResult(result, VELMOR_GUID_PLAYLIST_MANAGER);
            return 1;
        case VELMOR_FACTORY_GET_INTERFACE:
            DispatchResult(result, static_cast<Dispatchable *>(&gService));
            return 1;
        case VELMOR_FACTORY_SUPPORTS_NONLOCKING:
        case VELMOR_FACTORY_RELEASE_INTERFACE:
            DispatchResult(result, int32_t{1});
            return 1;
        case VELMOR_FACTORY_TEST_STRING:
            DispatchResult(result, static_cast<const char *>(nullptr));
            return 1;
        case VELMOR_FACTORY_NOTIFY:
            DispatchResult(result, int32_t{0});
            return 1;
        default:
            return 0;
        }
    }
};

PlaylistManagerFactory gFactory;

class PlaylistManagerComponent final : public SystemComponent {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        Dispatchable *manager = nullptr;
        if (!DispatchArg(args, count, 0, manager) || manager == nullptr)
            return 0;
        Dispatchable *factory = &gFactory;
        if (code == VELMOR_COMPONENT_REGISTER_SERVICES) {
            if (!registered_)
                registered_ = DispatchValue(manager, VELMOR_SM_REGISTER, int32_t{0}, factory) != 0;
            DispatchResult(result, int32_t{registered_ ? 1 : 0});
            return 1;
        }
        if (code == VELMOR_COMPONENT_DEREGISTER_SERVICES) {
            if (registered_)
                (void)DispatchSend(manager, VELMOR_SM_DEREGISTER, factory);
            registered_ = false;
            DispatchResult(result, int32_t{1});
            return 1;
        }
        return 0;
    }

private:
    bool registered_ = false;
};

PlaylistManagerComponent gComponent;

} // namespace

extern "C" SystemComponent *VELMOR_CDECL GetVelmor5SystemComponent() {
    return &gComponent;
}
