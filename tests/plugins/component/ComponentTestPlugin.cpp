// The test system component: logs the host's codes, and on "services=1" registers factories
// for the title-format and playlist-manager services whose interface calls it logs too.
// Faults on request in "register" (code 10) and "deregister" (code 20).
#include "TestPlugin.h"
#include "velmor/Velmor.h"

using namespace velmor;
using namespace velmor::testplugin;

namespace {

// A factory that hands out itself as the interface.
class TestFactory final : public Dispatchable {
public:
    TestFactory(const char *name, const VelmorGuid &guid) : name_(name), guid_(guid) {}

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        switch (code) {
        case VELMOR_FACTORY_TYPE:
            DispatchResult(result, static_cast<uint32_t>(VELMOR_TYPE_UNIQUE));
            return 1;
        case VELMOR_FACTORY_NAME:
            DispatchResult(result, name_);
            return 1;
        case VELMOR_FACTORY_GUID:
            DispatchResult(result, guid_);
            return 1;
        case VELMOR_FACTORY_GET_INTERFACE: {
            int32_t lock = 0;
            (void)DispatchArg(args, count, 0, lock);
            Log("get_interface %s lock=%d", name_, lock);
            DispatchResult(result, static_cast<Dispatchable *>(this));
            return 1;
        }
        case VELMOR_FACTORY_RELEASE_INTERFACE:
            Log("release %s", name_);
            DispatchResult(result, int32_t{1});
            return 1;
        case VELMOR_FACTORY_NOTIFY:
            DispatchResult(result, int32_t{0});
            return 1;
        default:
            return 0;
        }
    }

private:
    const char *name_;
    VelmorGuid guid_;
};

TestFactory gTitleFormat("title_format", VELMOR_GUID_TITLE_FORMAT);
TestFactory gPlaylistManager("playlist_manager", VELMOR_GUID_PLAYLIST_MANAGER);
Dispatchable *const kFactories[] = {&gTitleFormat, &gPlaylistManager};

class TestComponent final : public SystemComponent {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *, void **args, int32_t count) override {
        Dispatchable *manager = nullptr;
        if (!DispatchArg(args, count, 0, manager))
            return 0;
        if (code == VELMOR_COMPONENT_REGISTER_SERVICES) {
            Log("register module=%d", moduleHandle == OwnModule());
            MaybeFault("register");
            registered_ = ControlInt("services", 0) != 0;
            if (registered_)
                for (Dispatchable *factory : kFactories)
                    (void)DispatchSend(manager, VELMOR_SM_REGISTER, factory);
            return 1;
        }
        if (code == VELMOR_COMPONENT_DEREGISTER_SERVICES) {
            Log("deregister");
            MaybeFault("deregister");
            if (registered_)
                for (Dispatchable *factory : kFactories)
                    (void)DispatchSend(manager, VELMOR_SM_DEREGISTER, factory);
            registered_ = false;
            return 1;
        }
        return 0;
    }

private:
    bool registered_ = false;
};

TestComponent gComponent;

} // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void *) {
    if (reason == DLL_PROCESS_DETACH)
        Log("detach");
    return TRUE;
}

extern "C" SystemComponent *VELMOR_CDECL GetVelmor5SystemComponent() {
    Log("get");
    if (ControlInt("null_object", 0) != 0)
        return nullptr;
    return &gComponent;
}
