// Our own reader of Windows bitmaps, for skin files and the built-in bitmap resources: the same
// decoder serves the native compositor and the player, so both see the same pixels.
#pragma once

#include "skin/Image.h"

#include <cstdint>
#include <optional>
#include <span>

namespace velmor {

// Largest bitmap accepted, in pixels (a skin bitmap is a few hundred pixels wide).
inline constexpr std::int64_t kBmpMaxPixels = 4096 * 4096;
inline constexpr int kBmpMaxSide = 16384;

// Decodes a ".bmp" file (starting with "BM") or a packed DIB as resources hold it (starting with
// its info header). Understands the core, info, V4 and V5 headers; 1, 4 and 8 bits with a colour
// table, 16 (5-5-5 or bit fields), 24 and 32 bits (alpha ignored); RLE8 and RLE4; bottom-up and
// top-down rows. Anything else, a truncated file, or a bitmap larger than the caps gives nullopt.
// Pixels an RLE stream skips are black; colour indices past the table are black.
std::optional<Image> DecodeBmp(std::span<const std::uint8_t> bytes);

// A 24-bit bottom-up ".bmp" file of the image (what the tools and the golden tests write).
std::vector<std::uint8_t> EncodeBmp24(const Image &image);

} // namespace velmor
