// A structured-exception frame on the calling thread that turns a fault inside a call into a
// return value: the guard around plug-in code and around reads of other modules' memory.
#pragma once

namespace velmor {

// Runs call(context) inside a fault frame. Returns true when it returned normally, false when
// a fault (an exception of error severity: access violation, illegal instruction, division by
// zero...) was raised inside it; then the faulting code's own unwind handlers have run and
// execution continues here with the frame removed. Any thread; guards nest. Warnings and
// debugger notifications pass through untouched. Objects with destructors on the abandoned
// part of the stack are not destroyed, so only plug-in code (plain C) belongs inside.
[[nodiscard]] bool RunGuarded(void (*call)(void *), void *context) noexcept;

template <typename F> [[nodiscard]] bool RunGuarded(F &&f) noexcept {
    auto thunk = [&f] { f(); };
    return RunGuarded([](void *p) { (*static_cast<decltype(thunk) *>(p))(); }, &thunk);
}

} // namespace velmor
