/* SystemComponent: the object a system component library (*.V5S in the system component
 * directory) returns from its export GetVelmor5SystemComponent. It is a Dispatchable that
 * registers its services with the ServiceManager when asked. */
#ifndef VELMOR_SDK_SYSTEMCOMPONENT_H
#define VELMOR_SDK_SYSTEMCOMPONENT_H

#include "velmor/Dispatchable.h"
#include "velmor/ServiceCodes.h"

/*
 * The word after the table pointer belongs to the host: it writes the component's library
 * handle there right after the export returned. The player then sends, on the UI thread:
 *   VELMOR_COMPONENT_REGISTER_SERVICES (Dispatchable *serviceManager) once after loading;
 *   VELMOR_COMPONENT_DEREGISTER_SERVICES (Dispatchable *serviceManager) at shutdown, before the
 *   library is freed. The component removes every factory and callback it registered.
 * The object must stay valid until the library is freed; the host never deletes it.
 */
#ifdef __cplusplus
namespace velmor {
class SystemComponent : public Dispatchable {
public:
    /* host: the component's library. */
    VelmorModule moduleHandle = nullptr;

protected:
    SystemComponent() = default;
    ~SystemComponent() = default;
};
#if VELMOR_ABI_I686
static_assert(sizeof(SystemComponent) == 8, "table pointer, then the library handle");
#endif
} /* namespace velmor */
#else
typedef struct SystemComponent {
    const DispatchableTable *table;
    /* host: the component's library. */
    VelmorModule moduleHandle;
} SystemComponent;
#if VELMOR_ABI_I686
_Static_assert(sizeof(SystemComponent) == 8, "table pointer, then the library handle");
_Static_assert(offsetof(SystemComponent, moduleHandle) == 4, "library handle in word 2");
#endif
#endif

VELMOR_SDK_BEGIN

/* The export: returns the component object, or null. */
typedef SystemComponent *(VELMOR_CDECL *GetVelmor5SystemComponentFunction)(void);
#define VELMOR_COMPONENT_EXPORT_NAME "GetVelmor5SystemComponent"

VELMOR_SDK_END

#endif
