// The skin's text files: window shapes (region.txt), playlist colours and font (pledit.txt) and
// the visualization colours (viscolor.txt). Each reader takes the file's bytes (nullopt: no
// file) and never fails: what cannot be read keeps its default.
#pragma once

#include "skin/Image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// ---- region.txt ----

// The numbers of a NumPoints or PointList value: runs of blanks, tabs and commas separate them;
// a number is an optional '-' directly followed by decimal digits (saturated to 32 bits). The
// list ends at the end of the text or at the first character that neither separates nor starts
// a number ("1;2" gives 1, "- 5" gives nothing).
std::vector<std::int32_t> ParseNumberList(std::string_view value);

// One window shape: polygons of pointCounts[i] points each, coordinates x, y per point in
// unscaled window pixels. No polygons: the window keeps its rectangle.
struct SkinRegion {
    std::vector<std::int32_t> pointCounts;
    std::vector<std::int32_t> coordinates;
    int PolygonCount() const { return static_cast<int>(pointCounts.size()); }
    friend bool operator==(const SkinRegion &, const SkinRegion &) = default;
};

enum class RegionSlot { Main, MainShade, Equalizer, EqualizerShade };
inline constexpr std::size_t kRegionSlotCount = 4;
// Section names in RegionSlot order.
inline constexpr std::string_view kRegionSections[] = {"Normal", "WindowShade", "Equalizer",
                                                       "EqualizerWS"};
static_assert(std::size(kRegionSections) == kRegionSlotCount);

// Values are read with a limit of 65535 characters. A section is kept only when both lists are
// non-empty, every polygon has at least 3 points (none negative), and the point counts (summed
// in 64 bits) are exactly half the coordinates; otherwise it has no polygons.
std::array<SkinRegion, kRegionSlotCount> ReadRegions(std::optional<std::span<const std::uint8_t>> file);

// ---- pledit.txt ----

// Colour values as Windows keeps them: red in the low byte, then green, then blue.
using ColourRef = std::uint32_t;
inline constexpr ColourRef MakeColourRef(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return r | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16);
}
inline constexpr Rgb ColourRefRgb(ColourRef c) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
            static_cast<std::uint8_t>(c >> 16)};
}

struct PlaylistColours {
    ColourRef normal = MakeColourRef(0, 255, 0);
    ColourRef current = MakeColourRef(255, 255, 255);
    ColourRef normalBg = MakeColourRef(0, 0, 0);
    ColourRef selectedBg = MakeColourRef(0, 0, 198);
    ColourRef mbFg = MakeColourRef(0, 255, 0);
    ColourRef mbBg = MakeColourRef(0, 0, 0);
    std::u16string font; // at most 127 characters; empty: the fonts' own choice
    friend bool operator==(const PlaylistColours &, const PlaylistColours &) = default;
};

// Section "Text": each colour key read as at most 99 characters; absent or empty keeps the
// default; one leading '#' is skipped and the rest read as a C hexadecimal number 0xRRGGBB.
// "Font" is the face name (ANSI, at most 127 characters).
PlaylistColours ReadPlaylistColours(std::optional<std::span<const std::uint8_t>> file);

// ---- viscolor.txt ----

inline constexpr std::size_t kVisColourCount = 24;
using VisColours = std::array<Rgb, kVisColourCount>;
// Index 0 background, 1 grid dots, 2-17 analyser bars (top to bottom), 18-22 oscilloscope
// (centre to edges), 23 analyser peaks.
inline constexpr VisColours kDefaultVisColours = {{
    {0, 0, 0},       {24, 24, 41},    {239, 49, 16},   {206, 41, 16},   {214, 90, 0},
    {214, 102, 0},   {214, 115, 0},   {198, 123, 8},   {222, 165, 24},  {214, 181, 33},
    {189, 222, 41},  {148, 222, 33},  {41, 206, 16},   {50, 190, 16},   {57, 181, 16},
    {49, 156, 8},    {41, 148, 0},    {24, 132, 8},    {255, 255, 255}, {214, 214, 222},
    {181, 189, 189}, {160, 170, 175}, {148, 156, 165}, {150, 150, 150},
}};

// Read as a text file (CR LF as one line end; Ctrl+Z ends the file), line by line with at most
// 89 characters a read: line k gives colour k its three numbers (separators blank, tab and
// comma; each number modulo 256; the rest of the line ignored). A line with fewer than three
// numbers keeps those it gave and ends the reading; so do 24 lines and a read that reaches the
// end of the file (a last line without a line break is not used).
VisColours ReadVisColours(std::optional<std::span<const std::uint8_t>> file);

} // namespace velmor
