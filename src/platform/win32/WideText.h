// UTF-16 crosses between the platform-free code (char16_t) and the wide Win32 functions
// (wchar_t, also 16 bits on Windows): same units, different types.
#pragma once

#include <string>
#include <string_view>

namespace velmor {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide Win32 text is UTF-16");

inline std::wstring W(std::u16string_view text) {
    return std::wstring(reinterpret_cast<const wchar_t *>(text.data()), text.size());
}

inline std::u16string U(std::wstring_view text) {
    return std::u16string(reinterpret_cast<const char16_t *>(text.data()), text.size());
}

inline const wchar_t *WPtr(const std::u16string &text) {
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

} // namespace velmor
