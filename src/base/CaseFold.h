// Case folding: ASCII for the comparisons of ini sections and keys, switches, service names and
// URL schemes (letters outside ASCII compare as they are), and FoldLetter for file names.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmor {

template <typename Char> [[nodiscard]] constexpr Char FoldAscii(Char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char> [[nodiscard]] constexpr bool IsAsciiLetter(Char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The letters Windows' own file names fold beyond ASCII, for extensions and paths: Latin-1
// capitals (not the multiplication sign), the Cyrillic capitals А-Я and Ѐ-Џ, and Ґ.
[[nodiscard]] constexpr char16_t FoldLetter(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x0410 && c <= 0x042F)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F)
        return static_cast<char16_t>(c + 0x50);
    if (c == 0x0490)
        return 0x0491;
    return c;
}

[[nodiscard]] constexpr char16_t ToUpperAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// <0, 0 or >0 as a sorts before, with or after b, letters folded to lower case first.
template <typename Char>
[[nodiscard]] constexpr int CompareNoCase(std::basic_string_view<Char> a,
                                          std::basic_string_view<Char> b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = FoldAscii(a[i]);
        const auto y = FoldAscii(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

[[nodiscard]] constexpr bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}
[[nodiscard]] constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

[[nodiscard]] constexpr bool StartsWithNoCase(std::u16string_view text,
                                              std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}
[[nodiscard]] constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

[[nodiscard]] constexpr bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// A file name against a listing pattern: '*' any run of characters, '?' any one character,
// letters without regard to case.
[[nodiscard]] bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern);

} // namespace velmor
