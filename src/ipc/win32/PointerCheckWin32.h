// The pointer gate of the main window's messages: who sent the message being handled, and
// whether an address range is memory of this process that may be read or written.
#pragma once

#include "ipc/PointerCheck.h"

#include <windows.h>

namespace velmor {

// Who delivered a message to one window: a thread hook sees every SendMessage before the window
// procedures (subclassing plug-ins' included) and notes whether the sender was this same thread;
// posted messages pass no such hook. A second hook drops the note when the send returns, so a
// send that a plug-in answered without passing it on leaves nothing for a later posted message.
// Windows does not say which process a cross-thread sender belongs to, so only same-thread sends
// may pass pointers. Made and destroyed on the window's thread; one per thread.
class SenderTracker {
public:
    explicit SenderTracker(HWND window);
    ~SenderTracker();
    SenderTracker(const SenderTracker &) = delete;
    SenderTracker &operator=(const SenderTracker &) = delete;

    [[nodiscard]] bool Installed() const { return hook_ != nullptr; }
    // For the message now entering the window procedure: true when this thread sent it. A
    // posted message, a cross-thread send, or one the hook did not see is false. Consumes the
    // note, so a later message cannot inherit it.
    [[nodiscard]] bool SentByThisThread(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK Hook(int code, WPARAM sentByThisThread, LPARAM info) noexcept;
    static LRESULT CALLBACK ReturnHook(int code, WPARAM sentByThisThread, LPARAM info) noexcept;

    struct Note {
        bool pending = false;
        bool sameThread = false;
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    HWND window_;
    HHOOK hook_ = nullptr;
    HHOOK returnHook_ = nullptr;
    Note note_;
};

// Made on the UI thread for one message, inside the window procedure. Pointer arguments are
// honoured only for a message this thread sent (a plug-in's call on the UI thread); another
// process's addresses must never be used.
class MessagePointerCheck final : public PointerCheck {
public:
    explicit MessagePointerCheck(bool senderMayPassPointers) : mayPass_(senderMayPassPointers) {}

    bool SenderMayPassPointers() const override { return mayPass_; }
    bool CopyFrom(std::uintptr_t address, void *out, std::size_t bytes) const override;
    bool CopyTo(std::uintptr_t address, const void *in, std::size_t bytes) const override;

private:
    bool mayPass_;
};

// True when every byte of [address, address + bytes) lies in committed memory of this process
// whose protection allows reading (or writing). Any thread.
[[nodiscard]] bool IsReadableMemory(std::uintptr_t address, std::size_t bytes);
[[nodiscard]] bool IsWritableMemory(std::uintptr_t address, std::size_t bytes);

} // namespace velmor
