// The main window as the message interface reaches it: the codes it sends or posts to itself
// for the plug-ins that subclass it, and its commands. win32/ implements it over the window.
#pragma once

#include <cstdint>

namespace velmor {

// PostCode may be called from any thread; the others on the UI thread.
class MessageWindow {
public:
    virtual ~MessageWindow() = default;
    // WM_USER with lParam = code.
    virtual void PostCode(std::uint32_t code, std::uintptr_t wParam) = 0;
    [[nodiscard]] virtual std::intptr_t SendCode(std::uint32_t code, std::uintptr_t wParam) = 0;
    // WM_COMMAND with the command number.
    virtual void SendCommand(int id) = 0;

    // ---- another window of the process (the media library's) ----
    // True when window is a window and shown.
    [[nodiscard]] virtual bool WindowShown(std::uintptr_t window) {
        (void)window;
        return false;
    }
    // Sends message to window when it is a window; its answer, else 0.
    [[nodiscard]] virtual std::intptr_t SendToWindow(std::uintptr_t window, std::uint32_t message,
                                                     std::uintptr_t wParam, std::intptr_t lParam) {
        (void)window;
        (void)message;
        (void)wParam;
        (void)lParam;
        return 0;
    }
};

} // namespace velmor
