// A minimal PNG writer (8-bit RGB, no filtering, zlib at a fixed level) so the rendered pictures
// are the same bytes on every run.
#pragma once

#include "skin/Image.h"

#include <cstdint>
#include <vector>

namespace velmor {

std::vector<std::uint8_t> EncodePng(const Image &image);

} // namespace velmor
