// The Win32 edge of the message interface: WM_USER and WM_COPYDATA of the main window become
// lookups in the code tables, and the sending side used by later starts.
#pragma once

#include "ipc/MessageCodes.h"

#include <windows.h>

#include <string_view>

namespace velmor {

// Main window procedure, UI thread. WM_USER: lParam is the code, wParam the argument.
// senderMayPassPointers: the message came from this thread (SenderTracker).
LRESULT OnUserMessage(MessageContext &ctx, WPARAM wParam, LPARAM lParam,
                      bool senderMayPassPointers);
// WM_COPYDATA: lParam points to the COPYDATASTRUCT (null is refused).
LRESULT OnCopyData(MessageContext &ctx, LPARAM lParam);

// Sends WM_COPYDATA with wide text (byte length including the terminating zero) from sender.
// Blocks until the player takes it. Returns the player's answer.
LRESULT SendWideCopyData(HWND player, HWND sender, ULONG_PTR code, std::u16string_view text);

// Sends or posts a WM_USER code.
LRESULT SendUserCode(HWND window, std::uint32_t code, WPARAM wParam = 0);
bool PostUserCode(HWND window, std::uint32_t code, WPARAM wParam = 0);

} // namespace velmor
