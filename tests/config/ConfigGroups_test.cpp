// The configuration groups: their items match the key table, and each item answers only the
// typed operations its kind has.
#include "config/ConfigGroups.h"

#include "../platform/MemoryFileSystem.h"
#include "config/ConfigStore.h"
#include "platform/IniProfileFile.h"

#include <gtest/gtest.h>

#include <set>

namespace velmor {
namespace {

// Compares the published configuration groups with the key table, then drives single items through
// a store filled from an ini file in memory. KindBehind ties the two tables together by naming the
// key kind that an item kind must sit on. Typed getters return an empty optional, and setters
// false, when the item's kind lacks the operation.
KeyKind KindBehind(ItemKind kind) {
    switch (kind) {
    case ItemKind::Bool:
        return KeyKind::BoolItem;
    case ItemKind::Int:
        return KeyKind::IntItem;
    case ItemKind::Float:
        return KeyKind::FloatItem;
    case ItemKind::String:
        return KeyKind::String;
    }
    return KeyKind::String;
}

TEST(ConfigGroups, ItemsMatchTheKeyTable) {
    // This set spans all groups while names starts afresh in each, so two groups may use the same
    // item name but may not publish the same key.
    std::set<Key> published;
    for (const ConfigGroup &group : ConfigGroups()) {
        EXPECT_EQ(FindConfigGroup(group.id), &group) << group.name;
        std::set<std::u16string_view> names;
        for (const ConfigItem &item : group.items) {
            EXPECT_TRUE(names.insert(item.name).second);
            EXPECT_EQ(Row(item.key).kind, KindBehind(item.kind)) << Row(item.key).name;
            EXPECT_TRUE(published.insert(item.key).second) << Row(item.key).name;
            EXPECT_EQ(FindConfigItem(group, item.name), &item);
        }
    }
    // Every item-kind key of the table is published exactly once.
    for (const KeyRow &row : Rows()) {
        // Text keys are left out here: they may be published, as proxy is, but need not be.
        const bool item = row.kind == KeyKind::BoolItem || row.kind == KeyKind::IntItem ||
                          row.kind == KeyKind::FloatItem;
        if (item) {
            EXPECT_EQ(published.count(row.key), 1u) << row.name;
        }
    }
    EXPECT_EQ(FindConfigGroup(Guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}), nullptr);
}

TEST(ConfigGroups, ItemsAnswerTheirKindsOperations) {
    testing::MemoryFileSystem fs;
    fs.Put(u"c.ini", "[Velmor]\r\nutf8=1\r\nreplaygain_non_rg_gain=-6500\r\naudio_bits=24\r\n"
                     "video_yv12=0\r\nproxy=host:8080\r\n");
    // The store works through ini and ini through fs, so they are built in this order and the file
    // is filled before ReadAll.
    IniProfileFile ini(fs, u"c.ini");
    ConfigHooks hooks;
    ConfigStore store(ini, hooks);
    store.ReadAll(false);

    const ConfigGroup &playback = *FindConfigGroup(kPlaybackGroupId);
    const ConfigItem &gain = *FindConfigItem(playback, u"non_replaygain");
    // The file holds thousandths: -6500 is -6.5, which as an integer gives -6 where rounding down
    // would give -7.
    EXPECT_EQ(ItemGetInt(store, gain), -6); // truncated toward zero
    EXPECT_EQ(ItemGetFloat(store, gain), -6.5);
    EXPECT_EQ(ItemGetBool(store, gain), std::nullopt);

    const ConfigItem &bits = *FindConfigItem(playback, u"bits");
    EXPECT_EQ(ItemGetInt(store, bits), 24);
    EXPECT_EQ(ItemGetFloat(store, bits), std::nullopt);
    // A refused setter must leave the value alone, hence the second look at 24.
    EXPECT_FALSE(ItemSetBool(store, bits, true));
    EXPECT_EQ(store.Int(Key::audio_bits), 24);

    const ConfigGroup &video = *FindConfigGroup(kVideoGroupId);
    const ConfigItem &yv12 = *FindConfigItem(video, u"YV12");
    // The getter returns an optional, and an empty one does not equal false, so this also proves
    // that the operation exists for the item.
    EXPECT_EQ(ItemGetBool(store, yv12), false);
    EXPECT_TRUE(ItemSetBool(store, yv12, true));
    // A bool item can be read as an integer too, and the change made through the item shows up
    // under the store's own key.
    EXPECT_EQ(ItemGetInt(store, yv12), 1);
    EXPECT_EQ(store.Int(Key::video_yv12), 1);
    EXPECT_EQ(FindConfigItem(video, u"yv13"), nullptr);

    const ConfigItem &proxy = *FindConfigItem(*FindConfigGroup(kInternetGroupId), u"proxy");
    EXPECT_EQ(ItemGetString(store, proxy), "host:8080");
    EXPECT_EQ(ItemGetInt(store, proxy), std::nullopt);
}

} // namespace
} // namespace velmor
