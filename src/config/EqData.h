// The ten equalizer bands as the ini key `eq_data` stores them: "%d,%d,...,%d", lowest band first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmor {

// Band positions 0-63; 31 is the middle (0 dB).
using EqBands = std::array<std::uint8_t, 10>;

inline constexpr std::uint8_t kEqBandMiddle = 31;
inline constexpr std::uint8_t kEqBandMax = 63;

inline constexpr EqBands kDefaultEqBands = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};

// Reads numbers from the start of text into bands (at most ten). A number is a run of digits,
// clamped to 0-63 (a run of any length saturates); after each number exactly one separator
// character is skipped, whatever it is. Parsing stops where a number should begin but the
// character is not a digit, or at the end of text. Bands not reached keep their value.
// Never reads outside text. Returns how many bands were set.
int ParseEqData(std::string_view text, EqBands &bands);

std::string FormatEqData(const EqBands &bands);

} // namespace velmor
