// The reserved device names of Windows file names.
#include "base/DeviceNames.h"

#include <algorithm>

namespace velmor {
namespace {

char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

// The superscripts one, two and three lie outside the ASCII range test, so each is listed by its
// own code.
bool IsPortNumber(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

} // namespace

bool IsReservedDeviceName(std::u16string_view component) {
    static constexpr std::u16string_view kDevices[] = {u"CON", u"PRN",    u"AUX",
                                                       u"NUL", u"CONIN$", u"CONOUT$"};
    // With neither mark present, find_first_of returns npos and substr keeps the whole component.
    // "nul .txt" is cut to "nul ", and the loop below drops the blank before the comparison.
    std::u16string_view base = component.substr(0, component.find_first_of(u".:"));
    while (!base.empty() && base.back() == u' ')
        base.remove_suffix(1);
    for (const std::u16string_view device : kDevices) {
        if (SameNoCase(base, device))
            return true;
    }
    // The length test comes first because it keeps substr and base[3] in range; it also lets "COM"
    // and "COM10" through as ordinary names.
    return base.size() == 4 && (SameNoCase(base.substr(0, 3), u"COM") ||
                                SameNoCase(base.substr(0, 3), u"LPT")) &&
           IsPortNumber(base[3]);
}

} // namespace velmor
