// titleformat.v5s as the player loads it: the export, registration with a real service
// registry, titles formatted across the library boundary with the player's own tag provider,
// and deregistration.
#include "ComponentLibrary.h"
#include "playlist/Titles.h"
#include "velmor/Velmor.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

// Follows the order the player uses: load the library, register its services, find the factory by
// its id, take an interface, format, give the interface back, deregister. The ASSERT lines stop
// the test where a later call would use a null pointer.
TEST(TitleFormatComponent, RegistersAndFormatsAcrossTheBoundary) {
    testing::ComponentLibrary library(L"titleformat.v5s");
    ASSERT_NE(library.Handle(), nullptr) << GetLastError();
    SystemComponent *component = library.Component();
    ASSERT_NE(component, nullptr);

    Dispatchable *manager = library.Manager();
    ASSERT_TRUE(DispatchSend(component, VELMOR_COMPONENT_REGISTER_SERVICES, manager));
    Dispatchable *factory = library.Registry().FindByGuid(VELMOR_GUID_TITLE_FORMAT);
    ASSERT_NE(factory, nullptr);
    const VelmorGuid guid = DispatchValue(factory, VELMOR_FACTORY_GUID, VelmorGuid{});
    EXPECT_TRUE(guid == VELMOR_GUID_TITLE_FORMAT);
    Dispatchable *service =
        DispatchValue<Dispatchable *>(factory, VELMOR_FACTORY_GET_INTERFACE, nullptr, int32_t{1});
    ASSERT_NE(service, nullptr);

    const std::u16string file = u"C:\\Музыка\\Альбом\\02_track.wav";
    // Knows one field of one file only. The folder and file name in the cases below must therefore
    // come from the path itself.
    FileTagProvider provider([&](std::u16string_view path, std::u16string_view field) {
        std::optional<std::u16string> value;
        if (path == file && field == u"title")
            value = u"Песня\r\n";
        return value;
    });
    FileParameters parameters(file.c_str());
    struct Case {
        const char16_t *format;
        int32_t size;
        const char16_t *expected;
    };
    // The carriage return and the line feed each become one space, hence two after the title. A
    // size of 4 includes the terminating null, so three letters of the folder remain.
    const Case kCases[] = {
        {kDefaultTitleFormat.data(), 64, u"Песня  "},
        {u"$upper(%folder%) $filepart(%filename%)", 64, u"АЛЬБОМ 02_track"},
        {u"%folder%", 4, u"Аль"},
        {u"$nosuch()", 64, u"[UNKNOWN FUNCTION]"},
    };
    for (const Case &c : kCases) {
        // The x and the -1 are markers: a call that wrote no text or no length would leave them to
        // fail the checks.
        char16_t output[64] = {u'x'};
        int32_t written = -1;
        // Held as Dispatchable pointers, so the message carries the base type and not the
        // addresses of the derived classes.
        Dispatchable *tags = &provider;
        Dispatchable *params = &parameters;
        ASSERT_TRUE(DispatchInto(service, VELMOR_TITLE_FORMAT, &written, c.format, output, c.size,
                                 tags, params));
        EXPECT_EQ(std::u16string(output), std::u16string(c.expected));
        EXPECT_EQ(written, static_cast<int32_t>(std::u16string(c.expected).size()));
    }
    // Each value the formatter fetched from the provider has been handed back to it, so no memory
    // stays behind on the wrong side of the boundary.
    EXPECT_EQ(provider.Outstanding(), 0u);

    // The interface goes back while its factory is still registered. Neither pointer is used after
    // the deregistration.
    EXPECT_EQ(DispatchValue(factory, VELMOR_FACTORY_RELEASE_INTERFACE, int32_t{0}, service), 1);
    ASSERT_TRUE(DispatchSend(component, VELMOR_COMPONENT_DEREGISTER_SERVICES, manager));
    EXPECT_EQ(library.Registry().FindByGuid(VELMOR_GUID_TITLE_FORMAT), nullptr);
    // A second deregistration finds nothing to remove and does no harm.
    EXPECT_TRUE(DispatchSend(component, VELMOR_COMPONENT_DEREGISTER_SERVICES, manager));
}

} // namespace
} // namespace velmor
