// ANSI <-> UTF-16 through the system code page (CP_ACP).
#include "platform/CodePage.h"

#include <windows.h>

#include <climits>

namespace velmor {

std::u16string AnsiToWide(std::string_view ansi) {
    if (ansi.empty() || ansi.size() > INT_MAX)
        return {};
    const int length = static_cast<int>(ansi.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    if (needed <= 0)
        return {};
    std::u16string wide(static_cast<std::size_t>(needed), u'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, reinterpret_cast<wchar_t *>(wide.data()),
                        needed);
    return wide;
}

std::string WideToAnsi(std::u16string_view wide) {
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    const auto *source = reinterpret_cast<const wchar_t *>(wide.data());
    const int length = static_cast<int>(wide.size());
    // No best-fit mapping: a character the code page lacks becomes '?', never a look-alike
    // (best fit can turn harmless characters into path separators). Code pages such as UTF-8
    // refuse both options; they need neither.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    const char *fallback = "?";
    int needed = WideCharToMultiByte(CP_ACP, flags, source, length, nullptr, 0, fallback, nullptr);
    if (needed <= 0) {
        flags = 0;
        fallback = nullptr;
        needed = WideCharToMultiByte(CP_ACP, flags, source, length, nullptr, 0, nullptr, nullptr);
    }
    if (needed <= 0)
        return {};
    std::string ansi(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, flags, source, length, ansi.data(), needed, fallback, nullptr);
    return ansi;
}

unsigned AnsiCodePageNumber() {
    return GetACP();
}

bool AnsiIsSingleByte() {
    CPINFO info{};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
}

} // namespace velmor
