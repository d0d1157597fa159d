// The guard around plug-in calls that may fault: the call runs inside a fault frame, and the host
// reports a fault it caught.
#pragma once

#include "host/PluginHostRules.h"
#include "platform/Dialogs.h"
#include "platform/win32/FaultFrame.h"

#include <cstdint>
#include <string>

namespace velmor {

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
