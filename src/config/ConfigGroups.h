// The three configuration groups (internet, playback, video) that the configuration service
// publishes to plug-ins: fixed identifiers, named items, and each item's typed view of the
// ConfigStore variable behind it.
#pragma once

#include "config/ConfigKeys.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmor {

class ConfigStore;

// A 128-bit identifier in the usual Data1-Data4 layout.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];

    friend constexpr bool operator==(const Guid &a, const Guid &b) {
        if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
            return false;
        for (int i = 0; i < 8; ++i) {
            if (a.data4[i] != b.data4[i])
                return false;
        }
        return true;
    }
};

// {E0C6EB44-28D4-4B96-AA84-5BE53C4BE509}
inline constexpr Guid kInternetGroupId = {
    0xE0C6EB44, 0x28D4, 0x4B96, {0xAA, 0x84, 0x5B, 0xE5, 0x3C, 0x4B, 0xE5, 0x09}};
// {D3277EC9-297E-4BB1-AC40-DFB0604E4F2C}
inline constexpr Guid kPlaybackGroupId = {
    0xD3277EC9, 0x297E, 0x4BB1, {0xAC, 0x40, 0xDF, 0xB0, 0x60, 0x4E, 0x4F, 0x2C}};
// {F5B18020-65D9-435A-928E-42348BFDE798}
inline constexpr Guid kVideoGroupId = {
    0xF5B18020, 0x65D9, 0x435A, {0x92, 0x8E, 0x42, 0x34, 0x8B, 0xFD, 0xE7, 0x98}};

enum class ItemKind : std::uint8_t { Bool, Int, Float, String };

struct ConfigItem {
    std::u16string_view name;
    ItemKind kind;
    Key key; // the ini key whose variable the item shows
};

struct ConfigGroup {
    std::string_view name;
    Guid id;
    std::span<const ConfigItem> items;
};

std::span<const ConfigGroup> ConfigGroups();
// The group with that identifier, or null.
const ConfigGroup *FindConfigGroup(const Guid &id);
// The item of that exact wide name in the group, or null.
const ConfigItem *FindConfigItem(const ConfigGroup &group, std::u16string_view name);

// The typed operations an item answers; nullopt/false for an operation its kind lacks.
// Bool items: get-as-int (0/1), get-as-bool, set-as-bool. Int items: get-as-int. The float item:
// get-as-int (truncated toward zero) and get-as-float. The string item: get-as-string (ANSI).
// UI thread, like the ConfigStore itself.
std::optional<std::int32_t> ItemGetInt(const ConfigStore &store, const ConfigItem &item);
std::optional<bool> ItemGetBool(const ConfigStore &store, const ConfigItem &item);
std::optional<double> ItemGetFloat(const ConfigStore &store, const ConfigItem &item);
std::optional<std::string> ItemGetString(const ConfigStore &store, const ConfigItem &item);
[[nodiscard]] bool ItemSetBool(ConfigStore &store, const ConfigItem &item, bool value);

} // namespace velmor
