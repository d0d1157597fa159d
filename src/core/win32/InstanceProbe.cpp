// Instance event and version-word search of the single-instance rule.
#include "core/win32/InstanceProbe.h"

#include "core/AppPaths.h"
#include "platform/win32/WideText.h"
#include "ipc/MessageCodes.h"

namespace velmor {
namespace {

// Decides whether this start becomes a player or finds one already running, using a named event as
// the mark of a first instance and a version query to confirm a window. The event is tested first,
// and windows are searched only while another process holds it. With the event present throughout
// and no window found, the sleeps alone add up to 21 x 40 x 100 ms = 84 s.
constexpr int kAttempts = 21;
constexpr int kPasses = 40;
constexpr DWORD kPassIntervalMs = 100;
constexpr UINT kAnswerTimeoutMs = 5000;

enum class PassOutcome { Found, NotFound, Unresponsive };

// Walks the top-level windows of the class, each find continuing after the previous window. A
// silent window is only remembered, so a later one that answers correctly still wins.
PassOutcome SearchPass(const ProbeRequest &request, HWND &found) {
    bool unresponsive = false;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, request.className.c_str(), nullptr))) {
        if (window == request.ownWindow)
            continue;
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, WM_USER, 0, code::kVersion, SMTO_NORMAL, kAnswerTimeoutMs,
                                 &answer)) {
            // A window that closed meanwhile is simply gone; one still there did not answer.
            if (GetLastError() == ERROR_TIMEOUT || IsWindow(window))
                unresponsive = true;
            continue;
        }
        if (static_cast<std::intptr_t>(answer) == kVersionWord) {
            found = window;
            return PassOutcome::Found;
        }
    }
    return unresponsive ? PassOutcome::Unresponsive : PassOutcome::NotFound;
}

// The name derives from the class, so players of different classes do not exclude each other.
std::wstring EventName(const std::wstring &className) {
    return W(InstanceEventName(U(className)));
}

} // namespace

ProbeResult InstanceProbe(const ProbeRequest &request) {
    const std::wstring eventName = EventName(request.className);
    const bool skipSearch = request.newInstance || (request.multipleInstances && request.noEntries);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
        // A failed creation also lets this start become a player, with an empty event.
        if (!event || GetLastError() != ERROR_ALREADY_EXISTS)
            return ProbeResult{nullptr, std::move(event)};
        // Our own handle would keep the event alive after its owner ends, and the next attempt
        // could then never create it.
        event.Reset();
        if (skipSearch)
            continue;
        for (int pass = 0; pass < kPasses; ++pass) {
            HWND found = nullptr;
            switch (SearchPass(request, found)) {
            case PassOutcome::Found:
                return ProbeResult{found, {}};
            case PassOutcome::Unresponsive:
                return ProbeResult{};
            case PassOutcome::NotFound:
                break;
            }
            Sleep(kPassIntervalMs);
        }
    }
    // All attempts are used up: this start becomes a player without owning the event.
    return ProbeResult{};
}

// Sends no query, so a player that has stopped answering is found too.
HWND FindRunningPlayer(const std::wstring &className, HWND ownWindow) {
    if (!KernelHandle(OpenEventW(SYNCHRONIZE, FALSE, EventName(className).c_str())))
        return nullptr;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, className.c_str(), nullptr))) {
        if (window != ownWindow)
            return window;
    }
    return nullptr;
}

} // namespace velmor
