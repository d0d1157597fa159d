// WM_USER codes and commands to the main window.
#include "ipc/win32/MessageWindowWin32.h"

#include "ipc/win32/UserMessages.h"

namespace velmor {

void MessageWindowWin32::PostCode(std::uint32_t code, std::uintptr_t wParam) {
    if (window_)
        PostUserCode(window_, code, static_cast<WPARAM>(wParam));
}

std::intptr_t MessageWindowWin32::SendCode(std::uint32_t code, std::uintptr_t wParam) {
    return window_ ? SendUserCode(window_, code, static_cast<WPARAM>(wParam)) : 0;
}

void MessageWindowWin32::SendCommand(int id) {
    if (window_)
        SendMessageW(window_, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

} // namespace velmor
