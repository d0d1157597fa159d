// The component shell as both shipped components show it: the factory's description and
// answers, and registering and removing the factory once however often the player asks.
#include "ComponentLibrary.h"
#include "velmor/Velmor.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

struct Case {
    const wchar_t *file;
    const char *name;
    VelmorGuid guid;
};
const Case kCases[] = {
    {L"titleformat.v5s", "Title Format", VELMOR_GUID_TITLE_FORMAT},
    {L"playlistmgr.v5s", "Playlist Manager", VELMOR_GUID_PLAYLIST_MANAGER},
};

TEST(ServiceComponent, FactoryDescribesAndHandsOutTheOneService) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        testing::ComponentLibrary library(c.file);
        ASSERT_NE(library.Handle(), nullptr) << GetLastError();
        SystemComponent *component = library.Component();
        ASSERT_NE(component, nullptr);

        Dispatchable *manager = library.Manager();
        // Asked twice, the component registers its factory once.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(
                DispatchValue(component, VELMOR_COMPONENT_REGISTER_SERVICES, int32_t{0}, manager),
                1);
        EXPECT_EQ(library.Registry().CountOfType(VELMOR_TYPE_UNIQUE), 1);
        Dispatchable *factory = library.Registry().FindByGuid(c.guid);
        ASSERT_NE(factory, nullptr);

        // The name is a pointer to the factory's own text (never the text's bytes in the
        // caller's result place, which a name of 16 characters or more would overrun).
        const char *name = DispatchValue<const char *>(factory, VELMOR_FACTORY_NAME, nullptr);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(DispatchValue(factory, VELMOR_FACTORY_TYPE, uint32_t{0}),
                  static_cast<uint32_t>(VELMOR_TYPE_UNIQUE));
        EXPECT_TRUE(DispatchValue(factory, VELMOR_FACTORY_GUID, VelmorGuid{}) == c.guid);
        Dispatchable *locked = DispatchValue<Dispatchable *>(factory, VELMOR_FACTORY_GET_INTERFACE,
                                                             nullptr, int32_t{1});
        Dispatchable *unlocked = DispatchValue<Dispatchable *>(
            factory, VELMOR_FACTORY_GET_INTERFACE, nullptr, int32_t{0});
        ASSERT_NE(locked, nullptr);
        EXPECT_EQ(locked, unlocked);
        EXPECT_EQ(DispatchValue(factory, VELMOR_FACTORY_SUPPORTS_NONLOCKING, int32_t{0}), 1);
        EXPECT_EQ(DispatchValue(factory, VELMOR_FACTORY_RELEASE_INTERFACE, int32_t{0}, locked), 1);
        const char *test = "x";
        ASSERT_TRUE(DispatchInto(factory, VELMOR_FACTORY_TEST_STRING, &test));
        EXPECT_EQ(test, nullptr);
        EXPECT_EQ(DispatchValue(factory, VELMOR_FACTORY_NOTIFY, int32_t{-1}, int32_t{0},
                                intptr_t{0}, intptr_t{0}),
                  0);
        EXPECT_FALSE(DispatchSend(factory, 12345));

        // Without a registry, or with a code it does not know, the component does nothing.
        EXPECT_FALSE(DispatchSend(component, VELMOR_COMPONENT_REGISTER_SERVICES));
        Dispatchable *none = nullptr;
        EXPECT_FALSE(DispatchSend(component, VELMOR_COMPONENT_REGISTER_SERVICES, none));
        EXPECT_FALSE(DispatchSend(component, 12345, manager));

        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(
                DispatchValue(component, VELMOR_COMPONENT_DEREGISTER_SERVICES, int32_t{0}, manager),
                1);
        EXPECT_EQ(library.Registry().FindByGuid(c.guid), nullptr);
        EXPECT_EQ(library.Registry().CountOfType(VELMOR_TYPE_UNIQUE), 0);
    }
}

} // namespace
} // namespace velmor
