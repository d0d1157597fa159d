// The configuration groups as data, and the typed item operations over the ConfigStore.
#include "config/ConfigGroups.h"

#include "config/ConfigStore.h"

namespace velmor {
namespace {

// Describes the configuration groups as constant tables and gives typed access to the values
// behind them. A caller finds a group by its identifier, then an item by name, and passes that
// item with a store to one of the typed operations. The item's kind decides which operations
// answer, and its key selects the variable; the values themselves stay in the store.
constexpr ConfigItem kInternetItems[] = {
    {u"proxy", ItemKind::String, Key::proxy},
    {u"proxy80", ItemKind::Bool, Key::proxy80},
};

constexpr ConfigItem kPlaybackItems[] = {
    {u"bits", ItemKind::Int, Key::audio_bits},
    {u"mono", ItemKind::Bool, Key::audio_mono},
    {u"surround", ItemKind::Bool, Key::audio_surround},
    {u"dither", ItemKind::Bool, Key::audio_dither},
    {u"replaygain", ItemKind::Bool, Key::replaygain},
    {u"replaygain_preferred_only", ItemKind::Bool, Key::replaygain_preferred_only},
    {u"replaygain_mode", ItemKind::Int, Key::replaygain_mode},
    {u"replaygain_source", ItemKind::Int, Key::replaygain_source},
    {u"non_replaygain", ItemKind::Float, Key::replaygain_non_rg_gain},
    {u"priority", ItemKind::Int, Key::playback_thread_priority},
};

constexpr ConfigItem kVideoItems[] = {
    {u"overlay", ItemKind::Bool, Key::video_overlays},
    {u"YV12", ItemKind::Bool, Key::video_yv12},
    {u"vsync", ItemKind::Bool, Key::video_vsync},
    {u"ddraw", ItemKind::Bool, Key::video_ddraw},
    {u"gdiplus", ItemKind::Bool, Key::video_gdiplus},
    {u"autoopen", ItemKind::Bool, Key::video_autoopen},
    {u"autoclose", ItemKind::Bool, Key::video_autoclose},
};

// Each entry views one of the arrays above, so an item added to an array appears in its group
// without a change here.
constexpr ConfigGroup kGroups[] = {
    {"internet", kInternetGroupId, kInternetItems},
    {"playback", kPlaybackGroupId, kPlaybackItems},
    {"video", kVideoGroupId, kVideoItems},
};

} // namespace

std::span<const ConfigGroup> ConfigGroups() {
    return kGroups;
}

// Compares the full 128 bits; the group's short name plays no part.
const ConfigGroup *FindConfigGroup(const Guid &id) {
    for (const ConfigGroup &group : kGroups) {
        if (group.id == id)
            return &group;
    }
    return nullptr;
}

// The match is case-sensitive, so "YV12" is found and "yv12" is not.
const ConfigItem *FindConfigItem(const ConfigGroup &group, std::u16string_view name) {
    for (const ConfigItem &item : group.items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

std::optional<std::int32_t> ItemGetInt(const ConfigStore &store, const ConfigItem &item) {
    switch (item.kind) {
    case ItemKind::Bool:
        // Any nonzero stored number reads as 1, so a stored 5 gives 1.
        return store.Int(item.key) != 0 ? 1 : 0;
    case ItemKind::Int:
        return store.Int(item.key);
    case ItemKind::Float:
        // Thousandths to whole units, truncated toward zero (-6.5 gives -6).
        return store.Int(item.key) / 1000;
    case ItemKind::String:
        return std::nullopt;
    }
    // Reached only if kind holds a value outside the enumeration.
    return std::nullopt;
}

std::optional<bool> ItemGetBool(const ConfigStore &store, const ConfigItem &item) {
    if (item.kind != ItemKind::Bool)
        return std::nullopt;
    return store.Int(item.key) != 0;
}

// Int items are refused too; nothing is converted to a fraction.
std::optional<double> ItemGetFloat(const ConfigStore &store, const ConfigItem &item) {
    if (item.kind != ItemKind::Float)
        return std::nullopt;
    return store.Float(item.key);
}

std::optional<std::string> ItemGetString(const ConfigStore &store, const ConfigItem &item) {
    if (item.kind != ItemKind::String)
        return std::nullopt;
    return store.Str(item.key);
}

// Returns false with the store untouched for other kinds.
bool ItemSetBool(ConfigStore &store, const ConfigItem &item, bool value) {
    if (item.kind != ItemKind::Bool)
        return false;
    store.SetInt(item.key, value ? 1 : 0);
    return true;
}

} // namespace velmor
