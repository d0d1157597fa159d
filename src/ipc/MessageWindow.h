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
};

} // namespace velmor
