// The fault frame: an exception registration record on the stack, linked into the thread's
// chain at fs:[0], whose handler unwinds the frames above it and jumps back to the guard.
#include "platform/win32/FaultFrame.h"

#include <windows.h>

#include <csetjmp>

namespace velmor {

#if defined(__i386__)

namespace {

struct Registration;
using RawHandler = EXCEPTION_DISPOSITION(__cdecl *)(EXCEPTION_RECORD *, void *, CONTEXT *, void *);

// The first two words are the system's record; the rest is ours, found from the frame pointer
// the dispatcher hands to the handler.
struct Registration {
    Registration *previous;
    RawHandler handler;
    void *resume[5]; // __builtin_setjmp buffer
};

Registration *ChainHead() {
    Registration *head;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void SetChainHead(Registration *head) {
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory");
}

constexpr DWORD kUnwindFlags = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;

bool IsFault(const EXCEPTION_RECORD &record) {
    // Error severity (top two bits set); warnings such as breakpoints go on to a debugger.
    return (record.ExceptionCode >> 30) == 3;
}

EXCEPTION_DISPOSITION __cdecl OnException(EXCEPTION_RECORD *record, void *frame, CONTEXT *,
                                          void *) {
    if ((record->ExceptionFlags & kUnwindFlags) != 0 || !IsFault(*record))
        return ExceptionContinueSearch;
    auto *registration = static_cast<Registration *>(frame);
    // Runs the unwind handlers of the frames the plug-in pushed above ours (and the
    // dispatcher's own), leaving ours at the head of the chain; then back to the guard.
    RtlUnwind(registration, nullptr, record, nullptr);
    __builtin_longjmp(registration->resume, 1);
}

} // namespace

// Kept out of line so its frame (holding the registration) is a real stack frame of its own.
__attribute__((noinline)) bool RunGuarded(void (*call)(void *), void *context) noexcept {
    volatile Registration registration{};
    Registration *self = const_cast<Registration *>(&registration);
    self->handler = &OnException;
    self->previous = ChainHead();
    if (__builtin_setjmp(self->resume) != 0) {
        SetChainHead(self->previous);
        return false;
    }
    SetChainHead(self);
    call(context);
    SetChainHead(self->previous);
    return true;
}

#else

// Other targets have no frame-based handlers; the call runs unguarded.
bool RunGuarded(void (*call)(void *), void *context) noexcept {
    call(context);
    return true;
}

#endif

} // namespace velmor
