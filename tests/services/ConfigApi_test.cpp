// The configuration service as a plug-in reaches it: group by identifier, item by name, typed
// operations on the live ConfigStore, and groups that plug-ins register.
#include "services/ConfigApi.h"

#include "../platform/MemoryFileSystem.h"
#include "TestDispatchables.h"
#include "config/ConfigGroups.h"
#include "config/ConfigStore.h"
#include "platform/IniProfileFile.h"
#include "velmor/ServiceApis.h"
#include "velmor/ServiceGuids.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velmor {
namespace {

using test::CallAsPlugin;

constexpr VelmorGuid kId = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

// Carries the player's Guid over to the SDK type byte by byte. This relies on both types having
// the same size and layout; memcpy avoids reading one type through a pointer to the other.
VelmorGuid Sdk(const Guid &id) {
    VelmorGuid out;
    std::memcpy(&out, &id, sizeof out);
    return out;
}

class ConfigApiTest : public ::testing::Test {
protected:
    // The members are already constructed when this body runs, so the file gets its text after ini
    // was bound to it but before the store reads it. The values the tests expect, such as 24 bits,
    // come from here.
    ConfigApiTest() {
        fs.Put(u"c.ini", "[Velmor]\r\nutf8=1\r\nreplaygain_non_rg_gain=-6500\r\naudio_bits=24\r\n"
                         "proxy=host:8080\r\n");
        store.ReadAll(false);
    }

    // Goes the way a plug-in does, from group identifier to group to item name. A missing group
    // stops here, before it would be dereferenced; a missing item comes back as null although the
    // call itself is answered with 1.
    Dispatchable *Item(const Guid &group, const char16_t *name) {
        Dispatchable *g = nullptr;
        EXPECT_EQ(CallAsPlugin(api, VELMOR_CONFIG_GROUP_BY_GUID, &g, Sdk(group)), 1);
        if (g == nullptr)
            return nullptr;
        Dispatchable *item = nullptr;
        EXPECT_EQ(CallAsPlugin(*g, VELMOR_GROUP_ITEM_BY_NAME, &item, name), 1);
        return item;
    }

    // The order of these members matters: each one takes a reference to those above it, so they
    // must be constructed first and destroyed last.
    testing::MemoryFileSystem fs;
    IniProfileFile ini{fs, u"c.ini"};
    ConfigHooks hooks;
    ConfigStore store{ini, hooks};
    ConfigApi api{store};
};

TEST_F(ConfigApiTest, GroupsAnswerTheirIdentifierAndUnknownOnesAreNull) {
    for (const ConfigGroup &group : ConfigGroups()) {
        Dispatchable *g = nullptr;
        // ASSERT and not EXPECT, because g is dereferenced a few lines further down.
        ASSERT_EQ(CallAsPlugin(api, VELMOR_CONFIG_GROUP_BY_GUID, &g, Sdk(group.id)), 1);
        ASSERT_NE(g, nullptr);
        VelmorGuid id{};
        EXPECT_EQ(CallAsPlugin(*g, VELMOR_GROUP_IDENTIFIER, &id), 1);
        EXPECT_TRUE(id == Sdk(group.id));
    }
    // Starts as a non-null value, so the null checked below must have been written by the service.
    // An unknown identifier is still a handled call: it returns 1 with a null group.
    Dispatchable *none = reinterpret_cast<Dispatchable *>(1);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_CONFIG_GROUP_BY_GUID, &none, VELMOR_GUID_APPLICATION), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Item(kPlaybackGroupId, u"no such item"), nullptr);
    EXPECT_EQ(Item(kPlaybackGroupId, nullptr), nullptr);
}

TEST_F(ConfigApiTest, ItemsReadAndWriteTheStoreByKind) {
    Dispatchable *gain = Item(kPlaybackGroupId, u"non_replaygain");
    ASSERT_NE(gain, nullptr);
    int32_t asInt = 0;
    double asFloat = 0;
    EXPECT_EQ(CallAsPlugin(*gain, VELMOR_ITEM_GET_INT, &asInt), 1);
    // The file holds -6500, thousandths of a unit, so the float is -6.5. The integer drops the
    // fraction towards zero and gives -6; rounding down would give -7.
    EXPECT_EQ(asInt, -6);
    EXPECT_EQ(CallAsPlugin(*gain, VELMOR_ITEM_GET_FLOAT, &asFloat), 1);
    EXPECT_EQ(asFloat, -6.5);
    // The item's kind decides which operations it takes: a boolean read of this gain is refused
    // with 0.
    EXPECT_EQ(CallAsPlugin<int32_t>(*gain, VELMOR_ITEM_GET_BOOL, nullptr), 0);

    Dispatchable *bits = Item(kPlaybackGroupId, u"bits");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(CallAsPlugin<int32_t>(*bits, VELMOR_ITEM_SET_BOOL, nullptr, int32_t{1}), 0);
    // The refused boolean set must leave the number from the file untouched.
    EXPECT_EQ(store.Int(Key::audio_bits), 24);

    // A set goes to the variable the rest of the player reads, and later gets see it.
    Dispatchable *mono = Item(kPlaybackGroupId, u"mono");
    ASSERT_NE(mono, nullptr);
    int32_t done = 0;
    // Any non-zero argument counts as true and is stored as 1, so the 7 does not reach the store.
    EXPECT_EQ(CallAsPlugin(*mono, VELMOR_ITEM_SET_BOOL, &done, int32_t{7}), 1);
    EXPECT_EQ(store.Int(Key::audio_mono), 1);
    // Changes the variable behind the item's back. The following get must see 0, which it would
    // not if the item kept a copy of its own.
    store.SetInt(Key::audio_mono, 0);
    int32_t value = -1;
    EXPECT_EQ(CallAsPlugin(*mono, VELMOR_ITEM_GET_BOOL, &value), 1);
    EXPECT_EQ(value, 0);
    // Missing argument: refused, nothing changed.
    EXPECT_EQ(CallAsPlugin<int32_t>(*mono, VELMOR_ITEM_SET_BOOL, nullptr), 0);
    EXPECT_EQ(store.Int(Key::audio_mono), 0);
}

TEST_F(ConfigApiTest, StringItemCopiesBoundedAndTerminated) {
    Dispatchable *proxy = Item(kInternetGroupId, u"proxy");
    ASSERT_NE(proxy, nullptr);
    struct Case {
        uint32_t size;
        const char *expected;
    };
    // The size includes the terminator: "host:8080" needs 10 bytes and fits in 64, size 5 leaves
    // room for "host", and size 1 only for the terminator. The size 64 is larger than the real
    // 16-byte buffer, so the proxy text in the fixture has to stay short.
    constexpr Case kCases[] = {{64, "host:8080"}, {5, "host"}, {1, ""}};
    for (const Case &c : kCases) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        int32_t written = -1;
        EXPECT_EQ(CallAsPlugin(*proxy, VELMOR_ITEM_GET_STRING, &written, &buffer[0], c.size), 1);
        EXPECT_STREQ(buffer, c.expected);
        // The count leaves out the terminator, so size 5 reports 4.
        EXPECT_EQ(written, static_cast<int32_t>(std::strlen(c.expected)));
        // For sizes 5 and 1 this is the first byte past the allowed range. For 64 it is the last
        // byte of the buffer, which shows that the rest is not padded with zeros.
        EXPECT_EQ(buffer[c.size < sizeof buffer ? c.size : 15], 'x') << "wrote past the size";
    }
    // A null buffer or size 0 writes nothing.
    int32_t written = -1;
    EXPECT_EQ(CallAsPlugin(*proxy, VELMOR_ITEM_GET_STRING, &written, (char *)nullptr, 64u), 1);
    EXPECT_EQ(written, 0);
}

TEST_F(ConfigApiTest, PluginGroupsRegisterByTheirOwnIdentifier) {
    test::RecordingFactory group("group", 0, kId); // answers 210 only, not 20
    int32_t added = -1;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_CONFIG_REGISTER_GROUP, &added, (Dispatchable *)&group), 1);
    EXPECT_EQ(added, 0) << "a group without an identifier is refused";

    // The least a group must do to be accepted: answer its identifier. Every other code returns 0.
    class Group final : public Dispatchable {
    public:
        int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **, int32_t) override {
            if (code != VELMOR_GROUP_IDENTIFIER)
                return 0;
            DispatchResult(result, kId);
            return 1;
        }
    } mine;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_CONFIG_REGISTER_GROUP, &added, (Dispatchable *)&mine), 1);
    EXPECT_EQ(added, 1);
    // Registering the same object again is handled, but adds nothing, since its identifier is
    // already registered.
    EXPECT_EQ(CallAsPlugin(api, VELMOR_CONFIG_REGISTER_GROUP, &added, (Dispatchable *)&mine), 1);
    EXPECT_EQ(added, 0) << "the identifier is taken";
    Dispatchable *found = nullptr;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_CONFIG_GROUP_BY_GUID, &found, kId), 1);
    // The lookup hands back the very pointer that was registered, not a wrapper around it.
    EXPECT_EQ(found, &mine);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_CONFIG_REGISTER_GROUP, &added, (Dispatchable *)nullptr), 1);
    EXPECT_EQ(added, 0);
}

} // namespace
} // namespace velmor
