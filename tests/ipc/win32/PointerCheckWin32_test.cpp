// The real pointer gate: committed, readable and writable memory of this process, refused
// ranges (unmapped, guard, no access, read-only for writes), and the sender rule.
#include "ipc/win32/PointerCheckWin32.h"

#include "../FakeMessageHost.h"
#include "ipc/win32/UserMessages.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace velmor {
namespace {

// Two pages: the first read-write, the second given the protection under test.
class TwoPages {
public:
    explicit TwoPages(DWORD secondProtection) {
        base_ = static_cast<char *>(
            VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_)
            VirtualProtect(base_ + kPage, kPage, secondProtection, &old);
    }
    ~TwoPages() {
        if (base_)
            VirtualFree(base_, 0, MEM_RELEASE);
    }
    std::uintptr_t At(std::size_t offset) const {
        return reinterpret_cast<std::uintptr_t>(base_) + offset;
    }
    char *base_ = nullptr;
    static constexpr std::size_t kPage = 4096;
};

TEST(PointerCheckWin32, RangesMustBeCommittedAndAccessible) {
    struct Case {
        const char *what;
        DWORD second;
        bool readAcross, writeAcross;
    };
    constexpr Case kCases[] = {
        {"read-write", PAGE_READWRITE, true, true},
        {"read-only", PAGE_READONLY, true, false},
        {"no access", PAGE_NOACCESS, false, false},
        {"guard", PAGE_READWRITE | PAGE_GUARD, false, false},
    };
    for (const Case &c : kCases) {
        TwoPages pages(c.second);
        ASSERT_NE(pages.base_, nullptr);
        const std::uintptr_t across = pages.At(TwoPages::kPage - 8);
        EXPECT_TRUE(IsReadableMemory(pages.At(0), TwoPages::kPage)) << c.what;
        EXPECT_EQ(IsReadableMemory(across, 16), c.readAcross) << c.what;
        EXPECT_EQ(IsWritableMemory(across, 16), c.writeAcross) << c.what;
        MessagePointerCheck gate(true);
        char buffer[16] = {};
        EXPECT_EQ(gate.CopyFrom(across, buffer, sizeof buffer), c.readAcross) << c.what;
        EXPECT_EQ(gate.CopyTo(across, buffer, sizeof buffer), c.writeAcross) << c.what;
    }
    EXPECT_FALSE(IsReadableMemory(0, 4));
    EXPECT_FALSE(IsReadableMemory(0xFFFF, 1));
    EXPECT_FALSE(IsReadableMemory(UINTPTR_MAX - 2, 8));

    TwoPages freed(PAGE_READWRITE);
    const std::uintptr_t gone = freed.At(0);
    VirtualFree(freed.base_, 0, MEM_RELEASE);
    freed.base_ = nullptr;
    EXPECT_FALSE(IsReadableMemory(gone, 4));
}

TEST(PointerCheckWin32, SenderWithoutRightsGetsNothingRead) {
    const char text[] = "C:\\a.mp3";
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    EXPECT_EQ(ReadAnsiString(MessagePointerCheck(true), address, 100), "C:\\a.mp3");
    EXPECT_EQ(ReadAnsiString(MessagePointerCheck(false), address, 100), std::nullopt);
    char out[4] = {};
    EXPECT_FALSE(
        MessagePointerCheck(false).CopyTo(reinterpret_cast<std::uintptr_t>(out), "abc", 4));
}

// A window whose procedure asks the tracker about every WM_USER it gets, unless a subclassing
// plug-in in front of it answers the message itself (swallowNext).
struct TrackedWindow {
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_USER && swallowNext) {
            swallowNext = false;
            return 5;
        }
        if (message == WM_USER && tracker)
            return tracker->SentByThisThread(message, wParam, lParam) ? 1 : 0;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    inline static SenderTracker *tracker = nullptr;
    inline static bool swallowNext = false;
};

DWORD WINAPI SendFromOtherThread(void *window) {
    return static_cast<DWORD>(SendMessageW(static_cast<HWND>(window), WM_USER, 7, 100));
}

TEST(PointerCheckWin32, OnlySendsOfTheWindowsOwnThreadCount) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TrackedWindow::Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmorSenderTrackerTest";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    {
        SenderTracker tracker(window);
        ASSERT_TRUE(tracker.Installed());
        TrackedWindow::tracker = &tracker;
        EXPECT_EQ(SendMessageW(window, WM_USER, 7, 100), 1) << "a send of this thread";

        HANDLE thread = CreateThread(nullptr, 0, &SendFromOtherThread, window, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        while (MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_SENDMESSAGE) ==
               WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        DWORD answer = 99;
        GetExitCodeThread(thread, &answer);
        CloseHandle(thread);
        EXPECT_EQ(answer, 0u) << "a send of another thread";

        // A posted message passes no hook; neither it nor a later message inherits a note.
        ASSERT_TRUE(PostMessageW(window, WM_USER, 7, 100));
        MSG msg;
        ASSERT_TRUE(PeekMessageW(&msg, window, WM_USER, WM_USER, PM_REMOVE));
        EXPECT_EQ(DispatchMessageW(&msg), 0) << "a posted message";
        EXPECT_FALSE(tracker.SentByThisThread(WM_USER, 7, 100));

        // A send that never reached the procedure leaves no note for a posted copy of it.
        TrackedWindow::swallowNext = true;
        EXPECT_EQ(SendMessageW(window, WM_USER, 7, 100), 5) << "swallowed in front";
        ASSERT_TRUE(PostMessageW(window, WM_USER, 7, 100));
        ASSERT_TRUE(PeekMessageW(&msg, window, WM_USER, WM_USER, PM_REMOVE));
        EXPECT_EQ(DispatchMessageW(&msg), 0) << "a posted copy of a swallowed send";
        TrackedWindow::tracker = nullptr;
    }
    DestroyWindow(window);
}

// Flips the protection of one page between no access and read-write until told to stop.
struct PageFlipper {
    char *page;
    volatile LONG stop = 0;
    static DWORD WINAPI Run(void *p) {
        auto *self = static_cast<PageFlipper *>(p);
        DWORD old = 0;
        while (!self->stop) {
            VirtualProtect(self->page, TwoPages::kPage, PAGE_NOACCESS, &old);
            VirtualProtect(self->page, TwoPages::kPage, PAGE_READWRITE, &old);
        }
        return 0;
    }
};

// A same-process sender's payload whose memory is taken away between the gate's look and the
// read: the read faults inside the guard and costs a refused message, never the player.
TEST(PointerCheckWin32, CopyDataPayloadIsReadInsideTheFaultFrame) {
    constexpr std::size_t kPages = kMaxCopyDataBytes / TwoPages::kPage;
    auto *base = static_cast<char *>(VirtualAlloc(nullptr, kPages * TwoPages::kPage,
                                                  MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    // ANSI text without a terminator: the decoder looks for one up to the last byte, on the
    // flipped page.
    std::memset(base, 'A', kPages * TwoPages::kPage);
    PageFlipper flipper{base + (kPages - 1) * TwoPages::kPage};
    HANDLE thread = CreateThread(nullptr, 0, &PageFlipper::Run, &flipper, 0, nullptr);
    ASSERT_NE(thread, nullptr);

    MessageState state;
    testing::FakeMessageHost host;
    MessageContext ctx{state, host};
    COPYDATASTRUCT data{copydata::kAddFileAnsi, static_cast<DWORD>(kPages * TwoPages::kPage),
                        base};
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(OnCopyData(ctx, reinterpret_cast<LPARAM>(&data)), 0) << "too long to be an entry";

    InterlockedExchange(&flipper.stop, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_TRUE(host.entries.empty());

    // The same path taken whole when the memory stays: the copy is what the handler reads.
    const std::string path = "C:\\a.mp3";
    std::memcpy(base, path.c_str(), path.size() + 1);
    data.cbData = static_cast<DWORD>(path.size() + 1);
    EXPECT_EQ(OnCopyData(ctx, reinterpret_cast<LPARAM>(&data)), 1);
    ASSERT_EQ(host.entries.size(), 1u);
    EXPECT_EQ(host.entries[0].file, u"C:\\a.mp3");
    VirtualFree(base, 0, MEM_RELEASE);
}

} // namespace
} // namespace velmor
