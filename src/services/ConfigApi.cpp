// Configuration groups and items as dispatchables over the ConfigGroups table.
#include "services/ConfigApi.h"

#include "config/ConfigGroups.h"
#include "services/BufferCopy.h"
#include "velmor/ServiceApis.h"
#include "velmor/ServiceGuids.h"

#include <cstring>

namespace velmor {
namespace {

// Plug-ins find the groups by the identifiers the SDK gives them.
constexpr bool SameId(const Guid &a, const VelmorGuid &b) {
    // The two identifiers have different types, so they are compared field by field: the three
    // numbers first, then the eight bytes of data4. It must stay constexpr, because the
    // static_asserts below call it.
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}
// If an identifier in the table drifts from the SDK's constant, the build stops here. Otherwise
// plug-ins asking for that group would just get null.
static_assert(SameId(kInternetGroupId, VELMOR_GUID_CONFIG_INTERNET));
static_assert(SameId(kPlaybackGroupId, VELMOR_GUID_CONFIG_PLAYBACK));
static_assert(SameId(kVideoGroupId, VELMOR_GUID_CONFIG_VIDEO));

VelmorGuid ToSdkGuid(const Guid &id) {
    static_assert(sizeof(Guid) == sizeof(VelmorGuid));
    VelmorGuid out;
    // A byte copy between two unrelated struct types. The assertion checks only their sizes, so
    // the field order of both must also stay the same.
    std::memcpy(&out, &id, sizeof out);
    return out;
}

} // namespace

// item is kept by reference, so the table entry must outlive this object.
ConfigItemObject::ConfigItemObject(ConfigStore &store, const ConfigItem &item)
    : store_(store), item_(item), name_(item.name) {}

// Returns 1 when the code was handled and 0 for an unknown code, a missing argument or a value the
// store does not yield. No result is written on 0.
int32_t VELMOR_THISCALL ConfigItemObject::dispatch(int32_t code, void *result, void **args,
                                                   int32_t count) {
    switch (code) {
    case VELMOR_ITEM_GET_INT: {
        const auto value = ItemGetInt(store_, item_);
        if (!value)
            return 0;
        DispatchResult<int32_t>(result, *value);
        return 1;
    }
    case VELMOR_ITEM_GET_BOOL: {
        const auto value = ItemGetBool(store_, item_);
        if (!value)
            return 0;
        DispatchResult<int32_t>(result, *value ? 1 : 0);
        return 1;
    }
    case VELMOR_ITEM_SET_BOOL: {
        int32_t value = 0;
        // The argument is checked first, so a call without it leaves the store untouched. Any
        // non-zero value sets true.
        if (!DispatchArg(args, count, 0, value) || !ItemSetBool(store_, item_, value != 0))
            return 0;
        DispatchResult<int32_t>(result, 1);
        return 1;
    }
    case VELMOR_ITEM_GET_FLOAT: {
        const auto value = ItemGetFloat(store_, item_);
        if (!value)
            return 0;
        DispatchResult<double>(result, *value);
        return 1;
    }
    case VELMOR_ITEM_GET_STRING: {
        char *buffer = nullptr;
        uint32_t size = 0;
        if (!DispatchArg(args, count, 0, buffer) || !DispatchArg(args, count, 1, size))
            return 0;
        const auto value = ItemGetString(store_, item_);
        if (!value)
            return 0;
        // The result counts the units copied without the terminator. With size 4, "abcdef" becomes
        // "abc" and the result is 3; a null buffer or size 0 gives 0, and the call still counts as
        // handled.
        DispatchResult<int32_t>(result, static_cast<int32_t>(CopyTerminated(buffer, size, *value)));
        return 1;
    }
    case VELMOR_ITEM_NAME:
        // The pointer refers to name_ and is valid as long as this item object lives.
        DispatchResult<const char16_t *>(result, name_.c_str());
        return 1;
    default:
        return 0;
    }
}

// Items are created in table order; the lookup by name relies on index i meaning the same item in
// both lists.
ConfigGroupObject::ConfigGroupObject(ConfigStore &store, const ConfigGroup &group) : group_(group) {
    for (const ConfigItem &item : group.items)
        items_.push_back(std::make_unique<ConfigItemObject>(store, item));
}

int32_t VELMOR_THISCALL ConfigGroupObject::dispatch(int32_t code, void *result, void **args,
                                                    int32_t count) {
    switch (code) {
    case VELMOR_GROUP_ITEM_BY_NAME: {
        const char16_t *name = nullptr;
        if (!DispatchArg(args, count, 0, name))
            return 0;
        Dispatchable *found = nullptr;
        // A null name is answered like an unknown one: the result is null and the call returns 1.
        if (name != nullptr) {
            const std::u16string_view wanted(name);
            for (std::size_t i = 0; i < group_.items.size(); ++i) {
                // The match is exact, including case, and the first hit wins.
                if (group_.items[i].name == wanted) {
                    found = items_[i].get();
                    break;
                }
            }
        }
        DispatchResult(result, found);
        return 1;
    }
    case VELMOR_GROUP_IDENTIFIER:
        DispatchResult(result, ToSdkGuid(group_.id));
        return 1;
    default:
        return 0;
    }
}

ConfigApi::ConfigApi(ConfigStore &store) {
    for (const ConfigGroup &group : ConfigGroups()) {
        // builtin_ owns the objects while groups_ holds plain pointers. These stay valid when
        // builtin_ grows, since only the unique_ptrs move.
        builtin_.push_back(std::make_unique<ConfigGroupObject>(store, group));
        groups_.push_back({ToSdkGuid(group.id), builtin_.back().get()});
    }
}

ConfigApi::~ConfigApi() = default;

bool ConfigApi::RegisterGroup(Dispatchable *group) {
    VelmorGuid id{};
    // The group is asked once, here. Later lookups use the stored identifier even if the group
    // would report another.
    if (group == nullptr || !DispatchInto(group, VELMOR_GROUP_IDENTIFIER, &id))
        return false;
    // The first owner of an identifier keeps it. The constructor has already entered the built-in
    // groups, so a plug-in cannot replace one.
    if (GroupByGuid(id) != nullptr)
        return false;
    groups_.push_back({id, group});
    return true;
}

Dispatchable *ConfigApi::GroupByGuid(const VelmorGuid &id) const {
    for (const Entry &entry : groups_) {
        if (entry.id == id)
            return entry.group;
    }
    return nullptr;
}

int32_t VELMOR_THISCALL ConfigApi::dispatch(int32_t code, void *result, void **args,
                                            int32_t count) {
    switch (code) {
    case VELMOR_CONFIG_GROUP_BY_GUID: {
        VelmorGuid id{};
        if (!DispatchArg(args, count, 0, id))
            return 0;
        // An unknown identifier is still a handled call, with null as its result.
        DispatchResult(result, GroupByGuid(id));
        return 1;
    }
    case VELMOR_CONFIG_REGISTER_GROUP: {
        Dispatchable *group = nullptr;
        if (!DispatchArg(args, count, 0, group))
            return 0;
        // A refused group shows as result 0 with return value 1; only a missing argument returns
        // 0.
        DispatchResult<int32_t>(result, RegisterGroup(group) ? 1 : 0);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor
