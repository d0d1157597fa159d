// Maps the extended-information field names the player asks for onto WAVE INFO tags.
#pragma once

#include "media/WaveParser.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmor::inwave {

// The INFO id for a field name ("title" -> "INAM"), case-insensitive; empty when none.
std::string_view InfoIdForField(std::string_view field);

// The value of a field as UTF-16: tags (UTF-8 when valid, else the ANSI code page), "length"
// in ms, "type" 0 (audio), "formatinformation" as a short text. nullopt when not known.
std::optional<std::u16string> FieldValue(const WaveInfo &info, std::string_view field);

} // namespace velmor::inwave
