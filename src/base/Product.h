// The product's name, version, ini section and window class, as captions, answers, services,
// files and later starts see them.
#pragma once

#include <string_view>

namespace velmor {

inline constexpr std::u16string_view kProductName = u"Velmor";
inline constexpr std::u16string_view kProductVersion = u"5.5";
// The same version in narrow text (message code 1 answers it).
inline constexpr std::string_view kVersionText = "5.5";
// The caption of a player with nothing loaded: name and version.
inline constexpr std::u16string_view kAppTitle = u"Velmor 5.5";
// The section of the player's ini file and of paths.ini.
inline constexpr std::string_view kIniSection = "Velmor";
// The main window class and instance key, unless /CLASS= or paths.ini names another.
inline constexpr std::u16string_view kDefaultClassName = u"Velmor v1.x";

namespace product_detail {
constexpr bool SameAscii(std::u16string_view wide, std::string_view narrow) {
    if (wide.size() != narrow.size())
        return false;
    for (std::size_t i = 0; i < wide.size(); ++i)
        if (wide[i] != static_cast<char16_t>(narrow[i]))
            return false;
    return true;
}
constexpr bool IsTitle(std::u16string_view title) {
    return title.size() == kProductName.size() + 1 + kProductVersion.size() &&
           title.substr(0, kProductName.size()) == kProductName &&
           title[kProductName.size()] == u' ' &&
           title.substr(kProductName.size() + 1) == kProductVersion;
}
} // namespace product_detail
static_assert(product_detail::SameAscii(kProductVersion, kVersionText));
static_assert(product_detail::SameAscii(kProductName, kIniSection));
static_assert(product_detail::IsTitle(kAppTitle));

} // namespace velmor
