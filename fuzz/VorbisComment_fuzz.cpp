// Fuzz target for the Vorbis comment reader: any bytes parse within bounds, and whatever parses
// writes back to a block that parses to the same entries.
#include "FuzzMain.h"

#include "media/VorbisComment.h"

#include <cstdlib>

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const auto parsed = velmor::ParseVorbisComment({data, size});
    if (!parsed)
        return;
    const auto again = velmor::ParseVorbisComment(velmor::SerializeVorbisComment(*parsed));
    if (!again || again->vendor != parsed->vendor ||
        again->entries.size() != parsed->entries.size())
        std::abort();
    for (std::size_t i = 0; i < parsed->entries.size(); ++i)
        if (again->entries[i].key != parsed->entries[i].key ||
            again->entries[i].value != parsed->entries[i].value)
            std::abort();
    (void)velmor::FieldComment(*parsed, "title");
}
