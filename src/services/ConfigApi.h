// The "Brume Config API": the configuration groups plug-ins read settings through, the built-in
// three bound to the ConfigStore, plus groups that plug-ins register.
#pragma once

#include "velmor/Dispatchable.h"

#include <memory>
#include <string>
#include <vector>

namespace velmor {

class ConfigStore;
struct ConfigGroup;
struct ConfigItem;

// One item of a built-in group: the typed view of its ConfigStore variable.
class ConfigItemObject final : public Dispatchable {
public:
    ConfigItemObject(ConfigStore &store, const ConfigItem &item);
    ConfigItemObject(const ConfigItemObject &) = delete;
    ConfigItemObject &operator=(const ConfigItemObject &) = delete;
    ~ConfigItemObject() = default;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    ConfigStore &store_;
    const ConfigItem &item_;
    std::u16string name_; // terminated copy of the item's name for code 50
};

// A built-in group with its items.
class ConfigGroupObject final : public Dispatchable {
public:
    ConfigGroupObject(ConfigStore &store, const ConfigGroup &group);
    ConfigGroupObject(const ConfigGroupObject &) = delete;
    ConfigGroupObject &operator=(const ConfigGroupObject &) = delete;
    ~ConfigGroupObject() = default;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    const ConfigGroup &group_;
    std::vector<std::unique_ptr<ConfigItemObject>> items_; // parallel to group_.items
};

// UI thread, like the ConfigStore. store must outlive the service. Registered groups are not
// owned; a group is keyed by the identifier it reports (its code 20) when it registers.
class ConfigApi final : public Dispatchable {
public:
    explicit ConfigApi(ConfigStore &store);
    ConfigApi(const ConfigApi &) = delete;
    ConfigApi &operator=(const ConfigApi &) = delete;
    ~ConfigApi();

    // False for null, a group that reports no identifier, or an identifier already known.
    bool RegisterGroup(Dispatchable *group);
    Dispatchable *GroupByGuid(const VelmorGuid &id) const;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    struct Entry {
        VelmorGuid id;
        Dispatchable *group;
    };
    std::vector<std::unique_ptr<ConfigGroupObject>> builtin_;
    std::vector<Entry> groups_;
};

} // namespace velmor
