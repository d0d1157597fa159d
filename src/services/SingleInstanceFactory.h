// The factory behind each of the player's own services (the 'uniq' ones and the text feeds): it
// hands every client the same object, ignores the lock flag and takes the object back without
// doing anything.
#pragma once

#include "velmor/Dispatchable.h"
#include "velmor/ServiceCodes.h"

namespace velmor {

// Thread: any (immutable after construction). name and service are not owned and must outlive
// the factory; name is static ANSI text.
class SingleInstanceFactory final : public Dispatchable {
public:
    // type: the service type the factory answers (VELMOR_TYPE_UNIQUE, VELMOR_TYPE_TEXT_FEED).
    SingleInstanceFactory(const char *name, const VelmorGuid &guid, Dispatchable &service,
                          uint32_t type = VELMOR_TYPE_UNIQUE)
        : name_(name), guid_(guid), service_(service), type_(type) {}
    SingleInstanceFactory(const SingleInstanceFactory &) = delete;
    SingleInstanceFactory &operator=(const SingleInstanceFactory &) = delete;
    ~SingleInstanceFactory() = default;

    const char *Name() const { return name_; }
    const VelmorGuid &Guid() const { return guid_; }
    Dispatchable &Service() const { return service_; }

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    const char *name_;
    VelmorGuid guid_;
    Dispatchable &service_;
    uint32_t type_;
};

} // namespace velmor
