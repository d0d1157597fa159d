// The UI thread's loop: processors claim first, own windows get their messages, WM_QUIT ends
// the loop with its code, and dead modeless dialogs leave the list.
#include "core/win32/MainLoop.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// Queues messages for a real window, runs the loop on the same thread and counts where each
// message ended up: claimed by a processor or dispatched to the window procedure. A test posts its
// messages and the quit request before it calls RunMainLoop, so the loop ends by itself. Windows
// delivers WM_QUIT only once the posted messages are used up, so they are all handled first.
constexpr UINT kProbeMessage = WM_APP + 7;
int g_dispatched = 0;

LRESULT CALLBACK CountingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbeMessage) {
        ++g_dispatched;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Claims a probe message only when its wParam equals claim, so one test can post both a message to
// be claimed and one to be let through.
class ClaimingProcessor final : public MessageProcessor {
public:
    bool ProcessMessage(MSG &msg) noexcept override {
        if (msg.message != kProbeMessage || msg.wParam != claim)
            return false;
        ++claimed;
        return true;
    }
    WPARAM claim = 1;
    int claimed = 0;
};

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CountingProcedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelmorMainLoopTest";
        // The class is not unregistered in TearDown, so in later tests this call fails and the
        // window is made from the class already registered.
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        routing.SetOwnWindow(MessageRouting::kMain, window);
        // The counter is global because the window procedure uses it, so it has to start from zero
        // for each test.
        g_dispatched = 0;
    }
    void TearDown() override { DestroyWindow(window); }

    HWND window = nullptr;
    MessageRouting routing;
};

TEST_F(MainLoopTest, ProcessorsClaimBeforeDispatchAndQuitEndsTheLoop) {
    ClaimingProcessor processor;
    routing.AddProcessor(&processor);
    routing.AddProcessor(&processor);          // registered once only
    PostMessageW(window, kProbeMessage, 1, 0); // claimed
    PostMessageW(window, kProbeMessage, 2, 0); // dispatched
    PostQuitMessage(5);
    EXPECT_EQ(RunMainLoop(routing), 5);
    EXPECT_EQ(processor.claimed, 1);
    EXPECT_EQ(g_dispatched, 1);

    // One removal must undo both calls to AddProcessor. Had a second registration survived, it
    // would claim the next message, giving claimed 2 and g_dispatched 1.
    routing.RemoveProcessor(&processor);
    PostMessageW(window, kProbeMessage, 1, 0);
    PostQuitMessage(0);
    EXPECT_EQ(RunMainLoop(routing), 0);
    EXPECT_EQ(processor.claimed, 1);
    EXPECT_EQ(g_dispatched, 2);
}

TEST_F(MainLoopTest, DestroyedModelessDialogsAreDroppedNotAsked) {
    HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    routing.AddModelessDialog(gone);
    // The handle is dead before the loop first runs. The message posted next must still reach the
    // window, which shows that the stale entry does not get in the way.
    DestroyWindow(gone);
    PostMessageW(window, kProbeMessage, 9, 0);
    PostQuitMessage(0);
    EXPECT_EQ(RunMainLoop(routing), 0);
    EXPECT_EQ(g_dispatched, 1);
}

} // namespace
} // namespace velmor
