// Ini texts and what the profile functions find in them; shared by the native profile file test
// and the Win32 one, so IniDocument is held to the system's answers.
#pragma once

#include <optional>
#include <string_view>

namespace velmor::testing {

// One lookup: the text of a whole ini file, the section and key to ask for, and the answer. Tests
// walk the table and compare, so a new rule needs only a new row.
struct ProfileLookupCase {
    // Printed when a case fails, so it should name the rule being tested.
    const char *what;
    std::string_view file;
    std::string_view section;
    std::string_view key;
    // Empty optional means the key must not be found.
    std::optional<std::string_view> expected;
};

// Several rows pin down order: the value starts after the first equals sign, outer blanks go
// before the quotes do, so blanks inside quotes stay, and a lookup ends at the first matching
// section even if a later one has the key.
inline constexpr ProfileLookupCase kProfileLookupCases[] = {
    {"case-insensitive names", "[Velmor]\r\nVolume=44\r\n", "velmor", "VOLUME", "44"},
    {"blanks around key and value", "[s]\r\n  key \t=  two words \t\r\n", "s", "key", "two words"},
    {"double quotes dropped", "[s]\r\nk=\" padded \"\r\n", "s", "k", " padded "},
    {"single quotes dropped", "[s]\r\nk='x'\r\n", "s", "k", "x"},
    {"mismatched quotes kept", "[s]\r\nk=\"x'\r\n", "s", "k", "\"x'"},
    {"lone quote kept", "[s]\r\nk=\"\r\n", "s", "k", "\""},
    {"first duplicate key wins", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "1"},
    {"first duplicate section wins", "[s]\r\na=1\r\n[S]\r\nk=2\r\n", "s", "k", std::nullopt},
    {"key of another section", "[a]\r\nk=1\r\n[b]\r\n", "b", "k", std::nullopt},
    {"missing section", "k=1\r\n", "s", "k", std::nullopt},
    {"line without '=' is no key", "[s]\r\nflag\r\n", "s", "flag", std::nullopt},
    {"';' line is an entry", "[s]\r\n;k=1\r\n", "s", ";k", "1"},
    {"'=' inside the value", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
    {"LF line ends", "[s]\nk=v\nz=w", "s", "z", "w"},
    {"blanks inside the brackets", "[ s ]\r\nk=v\r\n", "s", "k", "v"},
    {"byte-order mark before the first header", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", "v"},
    {"bytes above 0x7F untouched", "[s]\r\nk=\xD0\x98\xC0\r\n", "s", "k", "\xD0\x98\xC0"},
};

} // namespace velmor::testing
