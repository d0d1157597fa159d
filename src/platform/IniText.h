// Text values of the player's ini file (section `Velmor`) in the file's own encoding.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

class ProfileFile;

// The file's `utf8` flag: its texts are UTF-8 (else ANSI).
[[nodiscard]] bool IniFileIsUtf8(ProfileFile &ini);

// Text of section `Velmor` as UTF-16: UTF-8 when the file's `utf8` is set, else ANSI. nullopt
// when missing. At most maxChars - 1 characters.
std::optional<std::u16string> ReadIniText(ProfileFile &ini, std::string_view key,
                                          std::size_t maxChars);
// Stores text in the file's encoding: UTF-8 when its `utf8` is set, else ANSI, because the
// configuration's upgrade of an older file re-encodes ANSI bytes and would garble UTF-8 ones.
// Null text deletes the key.
bool WriteIniText(ProfileFile &ini, std::string_view key, std::optional<std::u16string_view> text);

} // namespace velmor
