// The shell shared by the system components we ship: each offers one service object through a
// factory, registers that factory when the player asks and removes it at shutdown. A component
// supplies only OfferedService(); the factory, the component object and the export are here.
#pragma once

#include "velmor/Velmor.h"

namespace velmor::component {

// The one service a component offers, as its factory describes it. name is static ANSI text;
// service is owned by the component's library and lives as long as it is loaded.
struct ServiceOffer {
    const char *name;
    VelmorGuid guid;
    Dispatchable *service;
};

// Defined by each component. Called only from dispatch (never during the library's static
// initialisation), so the service may be a global of the component's own file.
[[nodiscard]] const ServiceOffer &OfferedService();

} // namespace velmor::component
