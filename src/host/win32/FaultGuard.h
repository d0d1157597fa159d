// The guard around plug-in calls that may fault: a structured-exception frame on the calling
// thread turns a fault inside the call into a return value, and the host reports it.
#pragma once

#include "platform/Dialogs.h"
#include "host/PluginHostRules.h"

#include <cstdint>
#include <string>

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

// What a guarded call needs from the host, read at the time of the call.
struct FaultPolicy {
    int noVisseh = 0;           // the `no_visseh` setting
    Dialogs *dialogs = nullptr; // null: faults are never reported
    std::u16string text;        // string 10
    std::u16string caption;     // string 4
    std::uintptr_t owner = 0;   // window that owns the box
};

// Box: the error icon; WarningBox: the warning icon (a fault in a general plug-in's configure).
enum class FaultReport { Silent, Box, WarningBox };

// Calls f guarded unless policy turns the guard of calls off (then f runs bare and a fault
// ends the process as it would without a host guard). A caught fault with FaultReport::Box or
// WarningBox shows policy.text plus suffix under policy.caption. False after a fault.
template <typename F>
bool CallPlugin(const FaultPolicy &policy, GuardedCalls calls, FaultReport report, F &&f,
                std::u16string_view suffix = {}) {
    if (!GuardEnabled(policy.noVisseh, calls)) {
        f();
        return true;
    }
    if (RunGuarded(f))
        return true;
    if (report != FaultReport::Silent && policy.dialogs)
        policy.dialogs->Show(policy.owner, policy.text + std::u16string(suffix), policy.caption,
                             report == FaultReport::WarningBox ? BoxKind::Warning : BoxKind::Error);
    return false;
}

} // namespace velmor
