// The main message loop of the UI thread.
#include "core/win32/MainLoop.h"

#include <algorithm>

namespace velmor {
namespace {

// Class atom of the system dialog class.
constexpr ATOM kDialogClassAtom = 32770;

// Compares the class atom, so a dialog with a window class of its own does not match.
bool IsDialogWindow(HWND window) {
    return window && GetClassLongPtrW(window, GCW_ATOM) == kDialogClassAtom;
}

constexpr UINT kTranslatedKeys[] = {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP};

bool IsKeyMessage(UINT message) {
    return std::find(std::begin(kTranslatedKeys), std::end(kTranslatedKeys), message) !=
           std::end(kTranslatedKeys);
}

} // namespace

// Adding twice has no effect, so a processor is asked once per message and one removal is enough.
void MessageRouting::AddProcessor(MessageProcessor *processor) {
    if (processor &&
        std::find(processors_.begin(), processors_.end(), processor) == processors_.end())
        processors_.push_back(processor);
}

void MessageRouting::RemoveProcessor(MessageProcessor *processor) {
    std::erase(processors_, processor);
}

void MessageRouting::AddModelessDialog(HWND dialog) {
    if (dialog && std::find(modeless_.begin(), modeless_.end(), dialog) == modeless_.end())
        modeless_.push_back(dialog);
}

void MessageRouting::RemoveModelessDialog(HWND dialog) {
    std::erase(modeless_, dialog);
}

// The null test matters: unset slots hold null and would otherwise match a message that has no
// window.
bool MessageRouting::IsOwnWindow(HWND window) const {
    return window && std::find(own_.begin(), own_.end(), window) != own_.end();
}

bool MessageRouting::OfferToModelessDialogs(MSG &msg) {
    // From the end, so a dialog that closes while being asked leaves the walk intact.
    for (std::size_t i = modeless_.size(); i-- > 0;) {
        const HWND dialog = modeless_[i];
        if (!IsWindow(dialog)) {
            // Erasing moves only entries already visited: with A, B, C and B gone, C moves to
            // index 1 and the walk goes on with A at 0.
            modeless_.erase(modeless_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // IsDialogMessageW translates and dispatches what it accepts, so such a message must not
        // be dispatched again.
        if (IsDialogMessageW(dialog, &msg))
            return true;
    }
    return false;
}

void MessageRouting::Route(MSG &msg) {
    // A processor may remove itself while handling, so walk a copy.
    const std::vector<MessageProcessor *> processors = processors_;
    // The first processor to claim the message ends its routing; one added during this walk is
    // first asked about the next message.
    for (MessageProcessor *processor : processors) {
        if (processor->ProcessMessage(msg))
            return;
    }
    if (OfferToModelessDialogs(msg))
        return;
    // Comes before the translation below, so a key press in one of these windows produces no
    // WM_CHAR here.
    if (IsOwnWindow(msg.hwnd)) {
        DispatchMessageW(&msg);
        return;
    }
    if (msg.hwnd) {
        // For a control the dialog is its parent, for the dialog itself the message's own window.
        // Only the direct parent is tested, not windows further up.
        const HWND parent = GetParent(msg.hwnd);
        const HWND dialog = IsDialogWindow(parent)     ? parent
                            : IsDialogWindow(msg.hwnd) ? msg.hwnd
                                                       : nullptr;
        if (dialog && IsDialogMessageW(dialog, &msg))
            return;
    }
    if (IsKeyMessage(msg.message))
        TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int RunMainLoop(MessageRouting &routing) {
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE | MWMO_ALERTABLE);
        // A queued procedure call ended the wait and has already run, so the loop just waits
        // again.
        if (woke == WAIT_IO_COMPLETION)
            continue;
        MSG msg;
        // Empties the queue before waiting again; WM_QUIT ends the loop here and is never routed.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return static_cast<int>(msg.wParam);
            routing.Route(msg);
        }
    }
}

} // namespace velmor
