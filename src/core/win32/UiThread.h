// The user-interface thread: brings the player up in its fixed order, runs the message loop,
// and tears down and ends the process (restarting the program when asked).
#pragma once

#include <windows.h>

namespace velmor {

struct App;

// Thread entry; param is the App (which holds the show command of the process). Returns an
// exit code only when the start ends early (a declined package, a failed window, the first-run
// setup, bookmark mode); after the message loop it ends the process with ExitProcess.
DWORD WINAPI UiThreadEntry(void *param) noexcept;

} // namespace velmor
