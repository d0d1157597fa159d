// The message interface's port to a real main window.
#pragma once

#include "ipc/MessageWindow.h"

#include <windows.h>

namespace velmor {

// Sends and posts to one window; a null window takes nothing and answers 0.
class MessageWindowWin32 final : public MessageWindow {
public:
    explicit MessageWindowWin32(HWND window) : window_(window) {}
    void PostCode(std::uint32_t code, std::uintptr_t wParam) override;
    std::intptr_t SendCode(std::uint32_t code, std::uintptr_t wParam) override;
    void SendCommand(int id) override;
    bool WindowShown(std::uintptr_t window) override;
    std::intptr_t SendToWindow(std::uintptr_t window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) override;

private:
    HWND window_;
};

} // namespace velmor
