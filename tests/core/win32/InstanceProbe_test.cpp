// The single-instance probe against windows of this test process: a class of its own per test,
// so nothing here meets a real player.
#include "core/win32/InstanceProbe.h"

#include "platform/win32/WideText.h"
#include "ipc/MessageCodes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace velmor {
namespace {

// Plays the running player for the probe: a hidden window that answers the version query, and a
// named event that marks an instance as present. A test picks a class name, derives the event's
// name from it, creates whichever of the two it needs and then probes with the same class name.
// The event has to exist before the probe runs, because otherwise the probe creates it and counts
// as the first start. Any other message gets the default handling, which window creation relies
// on.
LRESULT CALLBACK AnsweringProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER && lParam == 0)
        return kVersionWord;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ProbeWindow {
public:
    // The window has no parent and is not made visible, so it is a top-level window that can be
    // found by class without appearing on screen. If creation fails, Handle() is null.
    explicit ProbeWindow(const std::wstring &className) : className_(className) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = AnsweringProcedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className_.c_str();
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, className_.c_str(), L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                wc.hInstance, nullptr);
    }
    ~ProbeWindow() {
        // The window goes first: a class cannot be unregistered while a window of it still exists.
        DestroyWindow(hwnd_);
        UnregisterClassW(className_.c_str(), GetModuleHandleW(nullptr));
    }
    HWND Handle() const { return hwnd_; }

private:
    std::wstring className_;
    HWND hwnd_ = nullptr;
};

// The process id keeps test runs going on side by side apart, and the word keeps the tests apart.
// With process 1234, "first" gives "VelmorProbeTest first 1234".
std::wstring UniqueClass(const wchar_t *what) {
    return std::wstring(L"VelmorProbeTest ") + what + L" " + std::to_wstring(GetCurrentProcessId());
}

// Has to match the name the probe builds from the class name; the first test below checks that it
// does.
std::wstring EventNameOf(const std::wstring &className) {
    return className + L"_5050_CLASS";
}

TEST(InstanceProbe, FirstStartCreatesAndKeepsTheEvent) {
    ProbeRequest request;
    request.className = UniqueClass(L"first");
    const ProbeResult result = InstanceProbe(request);
    EXPECT_EQ(result.player, nullptr);
    ASSERT_TRUE(result.instanceEvent.Valid());
    // A named event exists only while a handle to it is open, so this succeeds because result
    // still holds the one the probe created.
    const KernelHandle opened(
        OpenEventW(SYNCHRONIZE, FALSE, EventNameOf(request.className).c_str()));
    EXPECT_TRUE(opened.Valid()) << "the event carries the instance key in its name";
}

TEST(InstanceProbe, FindsThePlayerThatAnswersTheVersionWord) {
    const std::wstring className = UniqueClass(L"found");
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, EventNameOf(className).c_str());
    ProbeWindow player(className);
    ASSERT_NE(player.Handle(), nullptr);

    ProbeRequest request;
    request.className = className;
    const ProbeResult result = InstanceProbe(request);
    EXPECT_EQ(result.player, player.Handle());
    EXPECT_FALSE(result.instanceEvent.Valid());
    EXPECT_EQ(FindRunningPlayer(className, nullptr), player.Handle());
    EXPECT_EQ(FindRunningPlayer(className, player.Handle()), nullptr) << "own window skipped";
    // This must be the last handle to the event for the name to vanish. It is, because the probe
    // kept none, as checked above. The window is still there, so the null below comes from the
    // missing event alone.
    CloseHandle(event);
    EXPECT_EQ(FindRunningPlayer(className, nullptr), nullptr) << "no event, no player";
}

TEST(InstanceProbe, NewInstanceAndMultipleInstancesSkipTheSearch) {
    const std::wstring className = UniqueClass(L"skip");
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, EventNameOf(className).c_str());
    ProbeWindow player(className);
    struct Case {
        bool newInstance, multiple, noEntries;
        bool handsOver;
    };
    // Event and window exist for all the rows, so only the request's flags decide whether the
    // player is returned.
    constexpr Case kCases[] = {
        {true, false, false, false}, // /NEW
        {false, true, true, false},  // `minst` without entries
        {false, true, false, true},  // `minst` with entries still hands them over
    };
    for (const Case &c : kCases) {
        ProbeRequest request;
        request.className = className;
        request.newInstance = c.newInstance;
        request.multipleInstances = c.multiple;
        request.noEntries = c.noEntries;
        const auto start = std::chrono::steady_clock::now();
        const ProbeResult result = InstanceProbe(request);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.player != nullptr, c.handsOver);
        EXPECT_FALSE(result.instanceEvent.Valid()) << "the event belongs to the running player";
        // Skipping the search means no 100 ms passes at all.
        EXPECT_LT(took, std::chrono::seconds(2));
    }
    CloseHandle(event);
}

} // namespace
} // namespace velmor
