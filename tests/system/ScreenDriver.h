// What the window tests need beyond the message interface: pictures of a real window taken
// from the X display the rig's Wine draws on, real mouse and keyboard input through SendInput,
// and the comparison of a picture with the compositor's expected pixels (a failure leaves the
// two pictures and their difference as PNG files for a look).
#pragma once

#include "driver/Player.h"
#include "skin/Compositor.h"
#include "skin/Image.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmor::systest {

// ---- the X display ----

// The X window behind a Wine window (Wine keeps its id as a window property); 0 when none.
[[nodiscard]] unsigned long XWindowOf(HWND window);
// The window's pixels as the X server holds them (ImageMagick's import of the X window), or
// nullopt when the picture could not be taken within timeoutMs. scratch: a folder for the file.
[[nodiscard]] std::optional<Image> GrabFromX(HWND window, const std::wstring &scratch,
                                             DWORD timeoutMs = 15000);

// ---- input ----

// Real input for the whole desktop, as a user's mouse and keyboard give it. Positions in
// screen pixels.
bool MouseMove(POINT screen);
bool MouseButton(bool down, bool right = false);
bool Key(WORD virtualKey, bool down);
// Press at from, move in steps to to, release there.
bool MouseDrag(POINT from, POINT to, int steps = 6);
bool MouseClick(POINT at, bool right = false);
bool MouseDoubleClick(POINT at);

// ---- comparison ----

struct PictureDifference {
    int differing = 0; // pixels outside the masked areas that differ
    int firstX = -1, firstY = -1;
    bool sizeDiffers = false;
};
[[nodiscard]] PictureDifference Compare(const Image &shot, const RenderResult &expected);
// Writes NAME.shot.png, NAME.expected.png and NAME.diff.png (differing pixels red, masked ones
// grey, equal ones dimmed) into dir.
void WriteComparison(const std::wstring &dir, const std::wstring &name, const Image &shot,
                     const RenderResult &expected);

} // namespace velmor::systest
