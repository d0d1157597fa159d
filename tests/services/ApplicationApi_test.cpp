// The application service over a recording host: identity answers, the shutdown request and
// its veto, the routing registrations and the bounded working directory.
#include "services/ApplicationApi.h"

#include "TestDispatchables.h"
#include "velmor/ServiceApis.h"
#include "velmor/ServiceGuids.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

using test::CallAsPlugin;

// Each answer is a fixed, recognisable value and each forwarded registration adds a line to calls,
// so a test can tell that a request really reached the host. The pointers are made-up numbers and
// must not be dereferenced.
class FakeHost final : public ApplicationHost {
public:
    // What MayClose answers. Setting it to false plays a host that vetoes the shutdown, while
    // closes counts how often Close was really called.
    bool agrees = true;
    int closes = 0;
    std::vector<std::string> calls;
    void *DuplicateUiThread() override { return reinterpret_cast<void *>(0x50); }
    void *ModuleInstance() override { return reinterpret_cast<void *>(0x400000); }
    const char16_t *CommandLine() override { return u"Velmor.exe /NEW"; }
    bool MayClose() override { return agrees; }
    void Close() override { ++closes; }
    intptr_t PumpOne() override { return 42; }
    void AddProcessor(Dispatchable *) override { calls.push_back("add processor"); }
    void RemoveProcessor(Dispatchable *) override { calls.push_back("remove processor"); }
    void AddModelessDialog(void *) override { calls.push_back("add dialog"); }
    void RemoveModelessDialog(void *) override { calls.push_back("remove dialog"); }
};

// Asks for one text and expects the code to be handled. A null result is turned into "(null)",
// because building a u16string from a null pointer is undefined, and the comparison in the caller
// then fails with a readable value.
std::u16string Text(Dispatchable &api, int32_t code) {
    const char16_t *text = nullptr;
    EXPECT_EQ(CallAsPlugin(api, code, &text), 1) << code;
    return text ? std::u16string(text) : u"(null)";
}

TEST(ApplicationApi, AnswersIdentityAndPaths) {
    FakeHost host;
    // The three paths are given in the order program, ini, working directory. All differ, so a
    // mix-up between the queries below would show.
    ApplicationApi api(host, {u"C:\\Velmor", u"C:\\Users\\me", u"D:\\Music"});
    EXPECT_EQ(Text(api, VELMOR_APP_NAME), u"Velmor");
    EXPECT_EQ(Text(api, VELMOR_APP_VERSION_TEXT), u"Velmor 5.5");
    EXPECT_EQ(Text(api, VELMOR_APP_VERSION_NUMBER), u"5.5");
    EXPECT_EQ(Text(api, VELMOR_APP_COMMAND_LINE), u"Velmor.exe /NEW");
    EXPECT_EQ(Text(api, VELMOR_APP_PROGRAM_DIR), u"C:\\Velmor");
    EXPECT_EQ(Text(api, VELMOR_APP_INI_DIR), u"C:\\Users\\me");
    EXPECT_EQ(Text(api, VELMOR_APP_WORKING_DIR), u"D:\\Music");
    int32_t build = 0, one = 0;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_APP_BUILD, &build), 1);
    EXPECT_EQ(build, 1640);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_APP_ONE, &one), 1);
    EXPECT_EQ(one, 1);
    VelmorGuid id{};
    EXPECT_EQ(CallAsPlugin(api, VELMOR_APP_GUID, &id), 1);
    EXPECT_TRUE(id == VELMOR_GUID_APPLICATION);
    intptr_t pumped = 0;
    EXPECT_EQ(CallAsPlugin(api, VELMOR_APP_PUMP_ONE, &pumped), 1);
    EXPECT_EQ(pumped, 42);
    // An unknown code is answered with 0, and a null result pointer is acceptable for it.
    EXPECT_EQ(CallAsPlugin<int32_t>(api, 12345, nullptr), 0);
}

TEST(ApplicationApi, ShutdownRequestHonoursTheVetoAndTheMarkCanBeCleared) {
    FakeHost host;
    ApplicationApi api(host, {});
    // Both start at -1, a value the service does not answer here, so a 0 read later was really
    // written.
    int32_t answer = -1, mark = -1;
    host.agrees = false;
    // The dispatch return and the answer are separate things: 1 says the code was handled, answer
    // carries the decision. After a veto the answer is 0, Close is not called and the
    // shutting-down mark stays clear.
    EXPECT_EQ(CallAsPlugin(api, VELMOR_APP_REQUEST_SHUTDOWN, &answer), 1);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(host.closes, 0);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_APP_SHUTTING_DOWN, &mark), 1);
    EXPECT_EQ(mark, 0);

    host.agrees = true;
    // With the host's consent the same request answers 1, calls Close once and sets the mark.
    EXPECT_EQ(CallAsPlugin(api, VELMOR_APP_REQUEST_SHUTDOWN, &answer), 1);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_APP_SHUTTING_DOWN, &mark), 1);
    EXPECT_EQ(mark, 1);
    // Cancelling needs no result pointer. It clears the mark that the granted request has just
    // set, as the next query shows.
    EXPECT_EQ(CallAsPlugin<int32_t>(api, VELMOR_APP_CANCEL_SHUTDOWN, nullptr), 1);
    EXPECT_EQ(CallAsPlugin(api, VELMOR_APP_SHUTTING_DOWN, &mark), 1);
    EXPECT_EQ(mark, 0);
}

TEST(ApplicationApi, RoutingRegistrationsReachTheHostAndNullsAreRefused) {
    FakeHost host;
    ApplicationApi api(host, {});
    test::RecordingFactory processor("p", 0, VelmorGuid{});
    void *dialog = reinterpret_cast<void *>(0x1234);
    EXPECT_EQ(
        CallAsPlugin<int32_t>(api, VELMOR_APP_ADD_PROCESSOR, nullptr, (Dispatchable *)&processor),
        1);
    EXPECT_EQ(CallAsPlugin<int32_t>(api, VELMOR_APP_REMOVE_PROCESSOR, nullptr,
                                    (Dispatchable *)&processor),
              1);
    EXPECT_EQ(CallAsPlugin<int32_t>(api, VELMOR_APP_ADD_DIALOG, nullptr, dialog), 1);
    EXPECT_EQ(CallAsPlugin<int32_t>(api, VELMOR_APP_REMOVE_DIALOG, nullptr, dialog), 1);
    EXPECT_EQ(
        CallAsPlugin<int32_t>(api, VELMOR_APP_ADD_PROCESSOR, nullptr, (Dispatchable *)nullptr), 0);
    EXPECT_EQ(CallAsPlugin<int32_t>(api, VELMOR_APP_ADD_DIALOG, nullptr, (void *)nullptr), 0);
    // Leaving the argument out altogether is refused like a null one, so the service has to look
    // at the argument count before it reads the slot.
    EXPECT_EQ(CallAsPlugin<int32_t>(api, VELMOR_APP_ADD_PROCESSOR, nullptr), 0);
    // Comparing the whole list checks the order and also proves that the three refused calls did
    // not reach the host.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"add processor", "remove processor",
                                                    "add dialog", "remove dialog"}));
}

TEST(ApplicationApi, WorkingDirectoryIsBoundedAndItsTextStaysValid) {
    FakeHost host;
    // 400 characters are more than the limit, so the bound must hold for the constructor's text as
    // well as for later sets.
    ApplicationApi api(host, {u"", u"", std::u16string(400, u'a')});
    EXPECT_EQ(Text(api, VELMOR_APP_WORKING_DIR).size(), ApplicationApi::kWorkingDirMax);

    // This pointer is fetched once and read again after each set below. A plug-in may keep it, so
    // the service has to change the text in place and not move it to a new buffer.
    const char16_t *handed = nullptr;
    ASSERT_EQ(CallAsPlugin(api, VELMOR_APP_WORKING_DIR, &handed), 1);
    const std::u16string longer(1000, u'b');
    EXPECT_EQ(CallAsPlugin<int32_t>(api, VELMOR_APP_SET_WORKING_DIR, nullptr, longer.c_str()), 1);
    EXPECT_EQ(std::u16string(handed), std::u16string(ApplicationApi::kWorkingDirMax, u'b'));
    // Its own text handed back, and a null text.
    EXPECT_EQ(CallAsPlugin<int32_t>(api, VELMOR_APP_SET_WORKING_DIR, nullptr, handed + 250), 1);
    // The source here lies inside the service's own buffer, so the copy has to cope with overlap.
    // The limit is 259 characters: starting at offset 250 leaves 259 - 250 = 9 of them, and the
    // terminator must follow right after.
    EXPECT_EQ(std::u16string(handed), std::u16string(9, u'b'));
    EXPECT_EQ(
        CallAsPlugin<int32_t>(api, VELMOR_APP_SET_WORKING_DIR, nullptr, (const char16_t *)nullptr),
        1);
    // A null text is handled, not refused: it answers 1 and leaves an empty directory behind the
    // same pointer.
    EXPECT_EQ(std::u16string(handed), u"");
}

} // namespace
} // namespace velmor
