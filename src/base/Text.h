// UTF-8 <-> UTF-16 conversions. Invalid input never fails: bad sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace velmor {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// ASCII-only case folding, as the ini section and switch comparisons need.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix);
char16_t ToUpperAscii(char16_t c);

// Cuts UTF-16 text to at most maxChars code units without splitting a surrogate pair.
std::u16string_view CutUtf16(std::u16string_view text, std::size_t maxChars);

} // namespace velmor
