// The player's built-in services as start-up brings them up, seen from a client of the event
// service: Destroy takes the twelve down in the reverse of their registration order, each
// still answering its name while its removal is announced.
#include "core/win32/App.h"
#include "core/win32/Win32ApplicationHost.h"
#include "core/win32/Win32LanguageResources.h"
#include "platform/win32/ProfileFileWin32.h"
#include "services/win32/BuiltinServices.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

// Records every 'svc' event as "<message> <type> <factory name>".
class ServiceEvents final : public Dispatchable {
public:
    // Answers the event type so that the event service knows what to deliver, then turns each
    // notification into one line of text. Other codes, and notifications lacking an argument,
    // return 0.
    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override {
        if (code == VELMOR_CALLBACK_EVENT_TYPE) {
            DispatchResult(result, static_cast<uint32_t>(VELMOR_EVENT_SERVICE));
            return 1;
        }
        if (code != VELMOR_CALLBACK_NOTIFY)
            return 0;
        int32_t message = 0;
        // Event parameters are pointer-sized: the first carries the service type, the second the
        // factory's address. They are read at that width and converted afterwards.
        intptr_t type = 0, factory = 0;
        if (!DispatchArg(args, count, 0, message) || !DispatchArg(args, count, 1, type) ||
            !DispatchArg(args, count, 2, factory))
            return 0;
        // Asked during the announcement, while the factory must still answer. One that does not
        // yields null and is recorded as "?", which breaks the comparison at the end.
        const char *name = DispatchValue<const char *>(reinterpret_cast<Dispatchable *>(factory),
                                                       VELMOR_FACTORY_NAME, nullptr);
        const char *typeName = static_cast<uint32_t>(type) == VELMOR_TYPE_TEXT_FEED ? "txtf"
                               : static_cast<uint32_t>(type) == VELMOR_TYPE_UNIQUE  ? "uniq"
                                                                                    : "other";
        seen.push_back(std::to_string(message) + " " + typeName + " " + (name ? name : "?"));
        return 1;
    }
    std::vector<std::string> seen;
};

TEST(BuiltinServices, DestroyDeregistersTheTwelveInReverseOrder) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Twice MAX_PATH, since one wide character may take two bytes in a double-byte ANSI code page.
    char ini[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, temp, -1, ini, sizeof ini, nullptr, nullptr);
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string iniPath =
        std::string(ini) + "velmor_builtin_" + std::to_string(GetCurrentProcessId()) + ".ini";
    App app;
    app.ini = MakeProfileFileWin32(iniPath);
    // The store is built on *app.ini, so the profile file has to exist first.
    app.config = std::make_unique<ConfigStore>(*app.ini, app.configHooks);
    // Declared outside the block so that it outlives the services that notify it and can be read
    // afterwards.
    ServiceEvents events;
    {
        Win32ApplicationHost application(app);
        Win32LanguageResources language(app);
        BuiltinServices services;
        services.Create({*app.config, application, language, {}});
        ASSERT_TRUE(services.Created());
        // Registered after Create, so the events of start-up are not recorded and the list holds
        // the removals alone.
        ASSERT_TRUE(services.Callbacks().Register(&events));
        // Ten unique services and two text feeds make the twelve. The -1 would show that the count
        // code was not handled.
        EXPECT_EQ(DispatchValue<int32_t>(&services.Registry(), VELMOR_SM_COUNT, -1,
                                         static_cast<uint32_t>(VELMOR_TYPE_UNIQUE)),
                  10);
        services.Destroy();
        EXPECT_FALSE(services.Created());
    }
    // Read from the bottom up, this is the registration order. The event service comes first there
    // and leaves last, so it can still deliver the other removals as well as its own.
    const std::vector<std::string> expected = {
        "20 txtf Playlist Text Feed", "20 txtf Video Text Feed",  "20 uniq Album Art API",
        "20 uniq Language API",       "20 uniq File Decode API",  "20 uniq Random Number API",
        "20 uniq zlib inflate",       "20 uniq Application API",  "20 uniq Metadata API",
        "20 uniq Memory Manager",     "20 uniq Brume Config API", "20 uniq System Callback API",
    };
    EXPECT_EQ(events.seen, expected);
    // The result is ignored, so a file that was never written does not fail the test.
    DeleteFileA(iniPath.c_str());
}

} // namespace
} // namespace velmor
