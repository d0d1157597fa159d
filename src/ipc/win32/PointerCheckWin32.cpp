// VirtualQuery over the range, then a copy inside a fault frame: memory can be freed by another
// thread between the query and the copy, and that must cost a refused argument, not the player.
#include "ipc/win32/PointerCheckWin32.h"

#include "platform/win32/FaultFrame.h"

#include <windows.h>

#include <cstring>

namespace velmor {
namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable =
    PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

bool RangeHas(std::uintptr_t address, std::size_t bytes, DWORD wanted) {
    if (address < kLowestPointer || bytes == 0 || address > UINTPTR_MAX - bytes)
        return false;
    const std::uintptr_t end = address + bytes;
    std::uintptr_t at = address;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<const void *>(at), &info, sizeof info) == 0)
            return false;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
            (info.Protect & wanted) == 0)
            return false;
        const std::uintptr_t regionEnd =
            reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
        if (regionEnd <= at)
            return false;
        at = regionEnd;
    }
    return true;
}

struct CopyJob {
    void *to;
    const void *from;
    std::size_t bytes;
};

void CopyBytes(void *context) {
    const auto *job = static_cast<const CopyJob *>(context);
    std::memcpy(job->to, job->from, job->bytes);
}

bool GuardedCopy(void *to, const void *from, std::size_t bytes) {
    CopyJob job{to, from, bytes};
    return RunGuarded(&CopyBytes, &job);
}

} // namespace

// The hook procedure has no context argument: the tracker of the thread is found here.
thread_local SenderTracker *tThreadTracker = nullptr;

SenderTracker::SenderTracker(HWND window) : window_(window) {
    if (tThreadTracker)
        return;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &SenderTracker::Hook, nullptr, GetCurrentThreadId());
    // Without the second hook a note could outlive its message: no hooks, no pointer rights.
    returnHook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, &SenderTracker::ReturnHook, nullptr,
                                    GetCurrentThreadId());
    if (hook_ && returnHook_) {
        tThreadTracker = this;
        return;
    }
    if (hook_)
        UnhookWindowsHookEx(hook_);
    if (returnHook_)
        UnhookWindowsHookEx(returnHook_);
    hook_ = returnHook_ = nullptr;
}

SenderTracker::~SenderTracker() {
    if (!hook_)
        return;
    UnhookWindowsHookEx(hook_);
    UnhookWindowsHookEx(returnHook_);
    tThreadTracker = nullptr;
}

LRESULT CALLBACK SenderTracker::Hook(int code, WPARAM sentByThisThread, LPARAM info) noexcept {
    SenderTracker *self = tThreadTracker;
    if (code == HC_ACTION && self && info) {
        const auto *message = reinterpret_cast<const CWPSTRUCT *>(info);
        if (message->hwnd == self->window_)
            self->note_ = {true, sentByThisThread != 0, message->message, message->wParam,
                           message->lParam};
    }
    return CallNextHookEx(nullptr, code, sentByThisThread, info);
}

// A send that returned without reaching our procedure (a subclassing plug-in answered it
// itself) must not leave its note for a later message with the same arguments.
LRESULT CALLBACK SenderTracker::ReturnHook(int code, WPARAM sentByThisThread,
                                           LPARAM info) noexcept {
    SenderTracker *self = tThreadTracker;
    if (code == HC_ACTION && self && info) {
        const auto *message = reinterpret_cast<const CWPRETSTRUCT *>(info);
        if (message->hwnd == self->window_)
            self->note_.pending = false;
    }
    return CallNextHookEx(nullptr, code, sentByThisThread, info);
}

bool SenderTracker::SentByThisThread(UINT message, WPARAM wParam, LPARAM lParam) {
    const Note note = note_;
    note_.pending = false;
    // A subclassing plug-in may have sent other messages before passing this one on; then the
    // note is not this message's and nothing is granted.
    return note.pending && note.sameThread && note.message == message && note.wParam == wParam &&
           note.lParam == lParam;
}

bool MessagePointerCheck::CopyFrom(std::uintptr_t address, void *out, std::size_t bytes) const {
    if (!mayPass_ || !IsReadableMemory(address, bytes))
        return false;
    return GuardedCopy(out, reinterpret_cast<const void *>(address), bytes);
}

bool MessagePointerCheck::CopyTo(std::uintptr_t address, const void *in, std::size_t bytes) const {
    if (!mayPass_ || !IsWritableMemory(address, bytes))
        return false;
    return GuardedCopy(reinterpret_cast<void *>(address), in, bytes);
}

bool IsReadableMemory(std::uintptr_t address, std::size_t bytes) {
    return RangeHas(address, bytes, kReadable);
}

bool IsWritableMemory(std::uintptr_t address, std::size_t bytes) {
    return RangeHas(address, bytes, kWritable);
}

} // namespace velmor
