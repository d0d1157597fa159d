// Conversions between UTF-16 and the system's ANSI code page. On Windows this is CP_ACP; the
// native build uses Windows-1251, the code page our test rig pins, so both sides agree.
#pragma once

#include <string>
#include <string_view>

namespace velmor {

std::u16string AnsiToWide(std::string_view ansi);
// Characters the code page cannot hold become '?'.
std::string WideToAnsi(std::u16string_view wide);
// The code page's number (1251 natively).
unsigned AnsiCodePageNumber();

} // namespace velmor
