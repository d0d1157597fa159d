// The product's name and version, as captions, answers and services show them.
#pragma once

#include <string_view>

namespace velmor {

inline constexpr std::u16string_view kProductName = u"Velmor";
inline constexpr std::string_view kVersionText = "5.5";
// The caption of a player with nothing loaded.
inline constexpr std::u16string_view kAppTitle = u"Velmor 5.5";

} // namespace velmor
