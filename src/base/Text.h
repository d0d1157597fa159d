// UTF-8 <-> UTF-16 conversions (invalid input never fails: bad sequences become U+FFFD), and
// with CaseFold.h the ASCII comparisons without regard to case.
#pragma once

#include "base/CaseFold.h"

#include <string>
#include <string_view>

namespace velmor {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same conversions appended to text that exists already, so a buffer used line after line
// keeps its room (long lists are converted without an allocation per line).
void AppendUtf8ToUtf16(std::u16string &out, std::string_view utf8);
void AppendUtf16ToUtf8(std::string &out, std::u16string_view utf16);

// Cuts UTF-16 text to at most maxChars code units without splitting a surrogate pair.
std::u16string_view CutUtf16(std::u16string_view text, std::size_t maxChars);

} // namespace velmor
