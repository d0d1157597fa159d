// Fuzz target for region.txt: any text read as the four window shapes. A kept shape must be
// consistent (every polygon at least three points, the counts exactly half the coordinates),
// so the window code can walk it without reading past its arrays.
#include "FuzzMain.h"

#include "skin/SkinTextFiles.h"

#include <cstdlib>

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const auto regions = velmor::ReadRegions(std::span<const std::uint8_t>(data, size));
    for (const velmor::SkinRegion &r : regions) {
        if (r.pointCounts.empty()) {
            if (!r.coordinates.empty())
                std::abort();
            continue;
        }
        std::size_t offset = 0;
        for (const std::int32_t count : r.pointCounts) {
            if (count < 3)
                std::abort();
            offset += 2 * static_cast<std::size_t>(count);
            if (offset > r.coordinates.size())
                std::abort();
        }
        if (offset != r.coordinates.size())
            std::abort();
    }
    // The number lists on their own, as region.txt values.
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto numbers = velmor::ParseNumberList(text);
    if (numbers.size() > size)
        std::abort();
}
