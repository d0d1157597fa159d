// The "Metadata API": extended file information for plug-ins, and the search for tag providers
// (services of type 'mttg' that system components register).
#pragma once

#include "velmor/Dispatchable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace velmor {

class ServiceManager;

// Reads one field of a file's extended information into buffer (capacity characters,
// terminated); non-zero when the field is known. Supplied by the input plug-in host.
using ExtendedInfoReader = std::function<int32_t(
    std::u16string_view path, std::u16string_view field, char16_t *buffer, std::size_t capacity)>;

// UI thread. registry must outlive the service. Providers handed out are locked in the
// registry (its code 60), so clients give them back with the registry's code 80.
class MetadataApi final : public Dispatchable {
public:
    explicit MetadataApi(ServiceManager &registry) : registry_(registry) {}
    MetadataApi(const MetadataApi &) = delete;
    MetadataApi &operator=(const MetadataApi &) = delete;
    ~MetadataApi() = default;

    // Until a reader is set, no field is known.
    void SetInfoReader(ExtendedInfoReader reader) { reader_ = std::move(reader); }

    // The first provider, in registration order, whose GUID is not excluded, whose capability
    // mask shares a bit with modeMask and that accepts file; null when none does. Providers
    // asked and not chosen are given back to their factories.
    Dispatchable *FindTagProvider(int32_t modeMask, const char16_t *file,
                                  std::span<const VelmorGuid> excluded);
    // The provider of that GUID when its service is of type 'mttg', else null.
    Dispatchable *TagProviderByGuid(const VelmorGuid &id);

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    ServiceManager &registry_;
    ExtendedInfoReader reader_;
};

} // namespace velmor
