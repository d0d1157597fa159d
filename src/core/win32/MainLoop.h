// The UI thread's message loop and the lists it offers each message to first: message
// processors (plug-ins' accelerators and dialogs) and modeless dialogs.
#pragma once

#include <windows.h>

#include <array>
#include <vector>

namespace velmor {

// Claims a message before the loop dispatches it. Called on the UI thread; must not throw.
class MessageProcessor {
public:
    virtual ~MessageProcessor() = default;
    // True when the message was handled and must go no further.
    virtual bool ProcessMessage(MSG &msg) noexcept = 0;
};

// The loop's routing lists. The application service will own this object and expose
// registration to plug-ins; until then the UI thread owns it. UI thread only. Processors are
// not owned and must be removed before they die.
class MessageRouting {
public:
    void AddProcessor(MessageProcessor *processor);
    void RemoveProcessor(MessageProcessor *processor);
    void AddModelessDialog(HWND dialog);
    void RemoveModelessDialog(HWND dialog);

    // The program's own classic windows: their messages are dispatched untranslated.
    enum OwnWindow { kMain, kEqualizer, kPlaylist, kVideo, kOwnWindowCount };
    void SetOwnWindow(OwnWindow which, HWND window) { own_[which] = window; }
    HWND OwnWindowHandle(OwnWindow which) const { return own_[which]; }

    // One message through processors, modeless dialogs and dispatch.
    void Route(MSG &msg);

private:
    bool IsOwnWindow(HWND window) const;
    bool OfferToModelessDialogs(MSG &msg);

    std::vector<MessageProcessor *> processors_;
    std::vector<HWND> modeless_;
    std::array<HWND, kOwnWindowCount> own_{};
};

// Runs until WM_QUIT and returns its wParam. Waits alertably, so queued procedure calls from
// other threads run on this thread between messages.
int RunMainLoop(MessageRouting &routing);

} // namespace velmor
