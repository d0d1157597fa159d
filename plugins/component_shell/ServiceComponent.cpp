// The factory, the component object and the export of ServiceComponent.h.
#include "component_shell/ServiceComponent.h"

using namespace velmor;
using velmor::component::OfferedService;

namespace {

// Hands out the one shared service object; the lock flag changes nothing.
class OfferFactory final : public Dispatchable {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **, int32_t) override {
        // The offer is fetched on each message instead of being stored at construction, because
        // gFactory is a global and the component's own globals may not be initialised yet at that
        // point.
        const component::ServiceOffer &offer = OfferedService();
        switch (code) {
        case VELMOR_FACTORY_TYPE:
            DispatchResult(result, static_cast<uint32_t>(VELMOR_TYPE_UNIQUE));
            return 1;
        case VELMOR_FACTORY_NAME:
            DispatchResult(result, offer.name);
            return 1;
        case VELMOR_FACTORY_GUID:
            DispatchResult(result, offer.guid);
            return 1;
        case VELMOR_FACTORY_GET_INTERFACE:
            // Each request gets the same pointer and nothing is counted, which is why releasing an
            // interface below has no work to do beyond answering 1.
            DispatchResult(result, offer.service);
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

OfferFactory gFactory;

class OfferComponent final : public SystemComponent {
public:
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        Dispatchable *manager = nullptr;
        // Both messages need the service manager as their first argument. Without it the answer is
        // 0 and registered_ stays as it was.
        if (!DispatchArg(args, count, 0, manager) || manager == nullptr)
            return 0;
        Dispatchable *factory = &gFactory;
        if (code == VELMOR_COMPONENT_REGISTER_SERVICES) {
            // A repeated request does not register the factory twice. If the manager refuses, the
            // flag stays false, so a later request tries again.
            if (!registered_)
                registered_ = DispatchValue(manager, VELMOR_SM_REGISTER, int32_t{0}, factory) != 0;
            DispatchResult(result, int32_t{registered_ ? 1 : 0});
            return 1;
        }
        if (code == VELMOR_COMPONENT_DEREGISTER_SERVICES) {
            // The manager is told only about a factory it accepted. Clearing the flag afterwards
            // lets the component be registered again.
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

OfferComponent gComponent;

} // namespace

extern "C" SystemComponent *VELMOR_CDECL GetVelmor5SystemComponent() {
    // The component is a static object of this library: the caller must not delete it, and the
    // pointer is valid only while the library stays loaded.
    return &gComponent;
}
