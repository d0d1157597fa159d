// The test system component: logs the host's codes, and on "services=1" registers factories
// for the title-format and playlist-manager services whose interface calls it logs too.
// Faults on request in "register" (code 10) and "deregister" (code 20). The variant built with
// VELMOR_TEST_NO_EXPORT lacks the export. On "enumerate=1" it
// logs, at code 10 before registering its own, what the registry it was given holds:
//   "count <type> <n>", "enumerate <type> <i> <name> <GUID>" for i below n, then
//   "enumerate <type> <n> null" (or what it returned), and "byguid <GUID> <name>|null|other".
#include "TestPlugin.h"
#include "velmor/Velmor.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace velmor;
using namespace velmor::testplugin;

namespace {

std::string GuidText(const VelmorGuid &g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                  g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

std::string FactoryName(Dispatchable *factory) {
    const char *name = DispatchValue<const char *>(factory, VELMOR_FACTORY_NAME, nullptr);
    return name ? name : "(no name)";
}

// The registry as the host handed it over, per type in enumeration order; every GUID found is
// looked up again by code 50 and must give back the same factory.
void LogRegistry(Dispatchable *manager) {
    struct Type {
        const char *name;
        uint32_t code;
    };
    constexpr Type kTypes[] = {{"uniq", VELMOR_TYPE_UNIQUE}, {"txtf", VELMOR_TYPE_TEXT_FEED}};
    std::vector<std::pair<VelmorGuid, Dispatchable *>> found;
    for (const Type &type : kTypes) {
        const int32_t count = DispatchValue<int32_t>(manager, VELMOR_SM_COUNT, -1, type.code);
        Log("count %s %d", type.name, static_cast<int>(count));
        for (int32_t n = 0; n <= count; ++n) {
            Dispatchable *factory =
                DispatchValue<Dispatchable *>(manager, VELMOR_SM_ENUMERATE, nullptr, type.code, n);
            if (!factory) {
                Log("enumerate %s %d null", type.name, static_cast<int>(n));
                continue;
            }
            VelmorGuid guid{};
            (void)DispatchInto(factory, VELMOR_FACTORY_GUID, &guid);
            const uint32_t own = DispatchValue<uint32_t>(factory, VELMOR_FACTORY_TYPE, 0);
            Log("enumerate %s %d %s %s%s", type.name, static_cast<int>(n),
                FactoryName(factory).c_str(), GuidText(guid).c_str(),
                own == type.code ? "" : " (type differs)");
            found.emplace_back(guid, factory);
        }
    }
    for (const auto &[guid, factory] : found) {
        Dispatchable *byGuid =
            DispatchValue<Dispatchable *>(manager, VELMOR_SM_BY_GUID, nullptr, guid);
        Log("byguid %s %s", GuidText(guid).c_str(),
            !byGuid             ? "null"
            : byGuid == factory ? FactoryName(byGuid).c_str()
                                : "other");
    }
}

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
            if (ControlInt("enumerate", 0) != 0)
                LogRegistry(manager);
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

#ifdef VELMOR_TEST_NO_EXPORT
#define VELMOR_TEST_EXPORT GetVelmor5SystemComponentMissing
#else
#define VELMOR_TEST_EXPORT GetVelmor5SystemComponent
#endif

extern "C" SystemComponent *VELMOR_CDECL VELMOR_TEST_EXPORT() {
    Log("get");
    if (ControlInt("null_object", 0) != 0)
        return nullptr;
    return &gComponent;
}
