// The file names Windows takes as devices in any folder ("NUL", "COM1.txt"): a file opened
// under such a name is not a file. Platform-free, so unpackers and writers refuse them alike.
#pragma once

#include <string_view>

namespace velmor {

// True when one path component names a device: CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM or
// LPT followed by a digit 0-9 or a superscript one, two or three, in any letter case, alone or
// followed by an extension, a colon, or trailing blanks and dots ("nul .txt", "COM\u00B9:").
[[nodiscard]] bool IsReservedDeviceName(std::u16string_view component);

} // namespace velmor
