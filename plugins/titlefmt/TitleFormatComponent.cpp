// titleformat.v5s: registers the title-format service (the formatter of src/playlist, linked
// in statically) with the player's service registry, and removes it again at shutdown.
#include "component_shell/ServiceComponent.h"
#include "media/TitleFormat.h"

using namespace velmor;

namespace {

TitleFormatService gService;

} // namespace

const component::ServiceOffer &component::OfferedService() {
    static const ServiceOffer offer{"Title Format", VELMOR_GUID_TITLE_FORMAT, &gService};
    return offer;
}
