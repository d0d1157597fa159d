// Factory codes of the player's own services.

#include "services/SingleInstanceFactory.h"

namespace velmor {

// Answers the factory codes for a service that exists as one shared object. Every request for the
// interface hands out the same address, with no count of how often, and giving it back changes
// nothing. Type, name and GUID come straight from the members.
int32_t VELMOR_THISCALL SingleInstanceFactory::dispatch(int32_t code, void *result, void **args,
                                                        int32_t count) {
    switch (code) {
    case VELMOR_FACTORY_TYPE:
        DispatchResult<uint32_t>(result, type_);
        return 1;
    case VELMOR_FACTORY_NAME:
        DispatchResult(result, name_);
        return 1;
    case VELMOR_FACTORY_GUID:
        DispatchResult(result, guid_);
        return 1;
    case VELMOR_FACTORY_GET_INTERFACE: // the optional lock flag makes no difference here
        DispatchResult<Dispatchable *>(result, &service_);
        return 1;
    case VELMOR_FACTORY_SUPPORTS_NONLOCKING:
        DispatchResult<int32_t>(result, 1);
        return 1;
    case VELMOR_FACTORY_RELEASE_INTERFACE: {
        Dispatchable *iface = nullptr;
        if (!DispatchArg(args, count, 0, iface))
            return 0;
        // Nothing is destroyed; the answer only tells whether the pointer was this factory's
        // service, so a foreign or null one gives 0.
        DispatchResult<int32_t>(result, iface == &service_ ? 1 : 0);
        return 1;
    }
    case VELMOR_FACTORY_TEST_STRING:
        DispatchResult<const char *>(result, nullptr);
        return 1;
    case VELMOR_FACTORY_NOTIFY:
        // Notifications, including the registry's on registering and deregistering, are accepted
        // without any action.
        DispatchResult<int32_t>(result, 0);
        return 1;
    default:
        return 0;
    }
}

} // namespace velmor
