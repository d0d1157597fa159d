// The single-instance rule: finds a running player of the same class, or makes this start the
// first instance by creating the instance event.
#pragma once

#include "base/win32/Handles.h"

#include <windows.h>

#include <string>

namespace velmor {

struct ProbeRequest {
    std::wstring className;
    bool newInstance = false;       // /NEW
    bool multipleInstances = false; // ini `minst` non-zero
    bool noEntries = false;         // the remaining command text is empty
    HWND ownWindow = nullptr;       // skipped while searching
};

struct ProbeResult {
    // The running player's main window, or null when this start becomes a player.
    HWND player = nullptr;
    // The instance event when this start created it (the first instance keeps it open for the
    // process lifetime); empty otherwise. Never set together with player.
    KernelHandle instanceEvent;
};

// First thread. Up to 21 attempts, each testing the event and then searching up to 40 passes
// 100 ms apart; every query is bounded by 5000 ms. A window that does not answer in time ends the
// search: this start becomes a player of its own. No handle stays open unless returned.
[[nodiscard]] ProbeResult InstanceProbe(const ProbeRequest &request);

// The first top-level window of the class that is not ownWindow, when the instance event exists;
// null otherwise (/CLOSE, /KILL).
HWND FindRunningPlayer(const std::wstring &className, HWND ownWindow);

} // namespace velmor
