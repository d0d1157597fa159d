// Fuzz target for pledit.txt: any text read as the playlist colours and font. The face name
// stays within its 127 characters; colours are whatever the hex digits say.
#include "FuzzMain.h"

#include "skin/SkinTextFiles.h"

#include <cstdlib>

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const velmor::PlaylistColours c =
        velmor::ReadPlaylistColours(std::span<const std::uint8_t>(data, size));
    if (c.font.size() > 127)
        std::abort();
    for (const velmor::ColourRef colour : {c.normal, c.current, c.normalBg, c.selectedBg, c.mbFg, c.mbBg}) {
        if (colour > 0xFFFFFF)
            std::abort();
    }
}
