// WM_USER codes and commands to the main window, and messages to the library's window.
#include "ipc/win32/MessageWindowWin32.h"

#include "ipc/win32/UserMessages.h"

namespace velmor {

// Turns the port's calls into Win32 messages. Codes and commands go to the window given at
// construction, while WindowShown and SendToWindow act on the caller's handle and never consult
// window_. PostCode does not wait for the receiver; the sends return once the receiving procedure
// has answered.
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

bool MessageWindowWin32::WindowShown(std::uintptr_t window) {
    const auto handle = reinterpret_cast<HWND>(window);
    return handle != nullptr && IsWindow(handle) && IsWindowVisible(handle);
}

std::intptr_t MessageWindowWin32::SendToWindow(std::uintptr_t window, std::uint32_t message,
                                               std::uintptr_t wParam, std::intptr_t lParam) {
    const auto handle = reinterpret_cast<HWND>(window);
    // A handle whose window has been destroyed fails here and yields 0, an answer a live window
    // may also give.
    if (handle == nullptr || !IsWindow(handle))
        return 0;
    return SendMessageW(handle, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

} // namespace velmor
