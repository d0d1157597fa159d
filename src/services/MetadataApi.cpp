// Extended information requests and the tag-provider search over the registry.
#include "services/MetadataApi.h"

#include "services/ServiceManager.h"
#include "velmor/ServiceApis.h"

#include <algorithm>

namespace velmor {
namespace {

// Excluded lists come from plug-ins: a count beyond this is taken as garbage.
constexpr int32_t kMaxExcluded = 1024;

// Asks with the flag 1 and gives null when the factory does not answer. A non-null interface must
// end up either locked in the registry or passed to GiveBack.
Dispatchable *TakeInterface(Dispatchable *factory) {
    return DispatchValue<Dispatchable *>(factory, VELMOR_FACTORY_GET_INTERFACE, nullptr,
                                         int32_t{1});
}

void GiveBack(Dispatchable *factory, Dispatchable *iface) {
    (void)DispatchSend(factory, VELMOR_FACTORY_RELEASE_INTERFACE, iface);
}

} // namespace

// Walks the registry's tag providers by index and puts the cheap tests first: the GUID is checked
// before an interface is taken, and the file is offered only to a provider whose mask fits.
Dispatchable *MetadataApi::FindTagProvider(int32_t modeMask, const char16_t *file,
                                           std::span<const VelmorGuid> excluded) {
    for (int n = 0;; ++n) {
        Dispatchable *factory = registry_.Enumerate(VELMOR_TYPE_TAG_PROVIDER, n);
        if (factory == nullptr)
            return nullptr;
        VelmorGuid id{};
        // A factory that reports no GUID cannot be excluded, because the search of the list runs
        // only after the GUID was obtained.
        if (DispatchInto(factory, VELMOR_FACTORY_GUID, &id) &&
            std::find(excluded.begin(), excluded.end(), id) != excluded.end())
            continue;
        Dispatchable *provider = TakeInterface(factory);
        if (provider == nullptr)
            continue;
        // The default 0 shares no bit with any modeMask, so a provider that does not answer is
        // passed over.
        const int32_t mask = DispatchValue<int32_t>(provider, VELMOR_TAG_PROVIDER_CAPABILITIES, 0);
        // One common bit is enough: mask 6 with modeMask 2 gives 2 and goes on to the file test,
        // while mask 4 with modeMask 2 gives 0.
        if ((mask & modeMask) != 0 &&
            DispatchValue<int32_t>(provider, VELMOR_TAG_PROVIDER_ACCEPTS, 0, file) != 0) {
            (void)registry_.Lock(factory, provider);
            return provider;
        }
        // Only the chosen provider stays taken; without this each rejected one would remain out of
        // its factory.
        GiveBack(factory, provider);
    }
}

// The type is checked before the interface is taken, so a service of another type has nothing to
// give back.
Dispatchable *MetadataApi::TagProviderByGuid(const VelmorGuid &id) {
    Dispatchable *factory = registry_.FindByGuid(id);
    if (factory == nullptr ||
        DispatchValue<uint32_t>(factory, VELMOR_FACTORY_TYPE, 0) != VELMOR_TYPE_TAG_PROVIDER)
        return nullptr;
    Dispatchable *provider = TakeInterface(factory);
    if (provider != nullptr)
        (void)registry_.Lock(factory, provider);
    return provider;
}

int32_t VELMOR_THISCALL MetadataApi::dispatch(int32_t code, void *result, void **args,
                                              int32_t count) {
    switch (code) {
    case VELMOR_METADATA_GET_INFO: {
        const char16_t *path = nullptr;
        const char16_t *field = nullptr;
        char16_t *buffer = nullptr;
        int32_t length = 0;
        if (!DispatchArg(args, count, 0, path) || !DispatchArg(args, count, 1, field) ||
            !DispatchArg(args, count, 2, buffer) || !DispatchArg(args, count, 3, length))
            return 0;
        int32_t known = 0;
        // The terminator needs room for at least one character; otherwise the buffer is left alone
        // and the answer is 0.
        if (buffer != nullptr && length > 0) {
            // Leaves an empty text when no reader is set or a name is missing.
            buffer[0] = u'\0';
            // The null tests must come first, since turning the pointers into string views reads
            // them up to their terminators.
            if (path != nullptr && field != nullptr && reader_) {
                known = reader_(path, field, buffer, static_cast<std::size_t>(length));
                buffer[length - 1] = u'\0'; // whatever the reader did, the text ends in the buffer
            }
        }
        DispatchResult<int32_t>(result, known);
        return 1;
    }
    case VELMOR_METADATA_FIND_TAG_PROVIDER: {
        int32_t mask = 0;
        const char16_t *file = nullptr;
        const VelmorGuid *excluded = nullptr;
        int32_t excludedCount = 0;
        if (!DispatchArg(args, count, 0, mask) || !DispatchArg(args, count, 1, file))
            return 0;
        (void)DispatchArg(args, count, 2, excluded);
        (void)DispatchArg(args, count, 3, excludedCount);
        // An unusable list is dropped whole, not shortened: 1024 entries are used, 1025 count as
        // none, and the search then runs without exclusions.
        if (excluded == nullptr || excludedCount < 0 || excludedCount > kMaxExcluded)
            excludedCount = 0;
        const std::span<const VelmorGuid> skip(excluded, excluded ? excludedCount : 0);
        DispatchResult(result, FindTagProvider(mask, file, skip));
        return 1;
    }
    case VELMOR_METADATA_TAG_PROVIDER_BY_GUID: {
        VelmorGuid id{};
        if (!DispatchArg(args, count, 0, id))
            return 0;
        DispatchResult(result, TagProviderByGuid(id));
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor
