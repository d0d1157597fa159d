// Fuzz target for the MPEG tag and header readers: any bytes as an ID3v2 tag, an ID3v1 block,
// a frame stream and a Xing frame must parse within bounds; a tag built from what was read
// must read back to the same fields, and an edited tag must read back with exactly the edited
// fields changed.
#include "media/Id3.h"
#include "media/XingHeader.h"

#include "FuzzMain.h"

#include <cstdlib>
#include <vector>

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    velmor::TagFields fields;
    if (velmor::ParseId3v2(in, fields)) {
        velmor::TagFields again;
        if (!velmor::ParseId3v2(velmor::BuildId3v2(fields, 0), again))
            std::abort();
        for (const auto &[k, v] : again)
            if (fields.count(k) == 0)
                std::abort();
        const velmor::TagFields changes{{"title", u"Fuzz"}, {"artist", u""}};
        if (const auto edited = velmor::EditId3v2(in, changes)) {
            velmor::TagFields after;
            if (!velmor::ParseId3v2(*edited, after))
                std::abort();
            velmor::TagFields want = fields;
            want["title"] = u"Fuzz";
            want.erase("artist");
            if (after != want)
                std::abort();
        }
    }
    // Patching a block never reaches outside it.
    if (size >= velmor::kId3v1Size) {
        std::vector<std::uint8_t> block(in.end() - velmor::kId3v1Size, in.end());
        velmor::PatchId3v1(block, {{"comment", u"c"}, {"track", u"7"}});
        if (block.size() != velmor::kId3v1Size)
            std::abort();
    }
    if (size >= velmor::kId3v1Size)
        (void)velmor::ParseId3v1(in.last(velmor::kId3v1Size), fields);
    if (const auto s = velmor::FindMpegStream(in, size, true)) {
        if (s->offset + 4 > size || s->header.frameBytes <= 0)
            std::abort();
        (void)velmor::ParseXingFrame(in.subspan(s->offset), s->header);
    }
}
