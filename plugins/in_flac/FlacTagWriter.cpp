// The FLAC tag writer: a retagged copy of the file that replaces it in one step.
#include "FlacLayout.h"

#include "base/win32/ReplacementFile.h"

#include <algorithm>
#include <vector>

namespace velmor::inflac {
namespace {

constexpr std::size_t kMaxCommentBytes = (1u << 24) - 1; // the 24-bit block length

bool CopyRange(decoder::File &from, std::uint64_t offset, std::uint64_t count, ReplacementFile &to) {
    if (!from.Seek(offset))
        return false;
    std::vector<std::uint8_t> buffer(1 << 16);
    while (count > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        if (from.Read(buffer.data(), want) != want || !to.Write(buffer.data(), want))
            return false;
        count -= want;
    }
    return true;
}

bool WriteBlockHeader(ReplacementFile &to, std::uint8_t type, bool last, std::size_t length) {
    const std::uint8_t h[4] = {static_cast<std::uint8_t>(type | (last ? 0x80 : 0)),
                               static_cast<std::uint8_t>(length >> 16),
                               static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length)};
    return to.Write(h, 4);
}

} // namespace

bool WriteFlacComments(const std::wstring &path, const VorbisComments &comments) {
    const std::vector<std::uint8_t> block = SerializeVorbisComment(comments);
    if (block.size() > kMaxCommentBytes)
        return false;
    // A read-only file is the user's "do not change"; the replace below would not be refused
    // everywhere (a rename only needs the folder to be writable).
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    std::uint64_t size = 0;
    ReplacementFile out(path);
    {
        auto file = decoder::File::Open(path.c_str());
        if (!file)
            return false;
        const auto layout = ReadFlacLayout(*file);
        if (!layout || !out.Valid())
            return false;
        size = file->Size();
        // Everything before the marker (an ID3v2 tag) and the marker itself stay as they are.
        if (!CopyRange(*file, 0, layout->markerOffset + 4, out))
            return false;
        std::vector<FlacBlock> kept;
        for (const FlacBlock &b : layout->blocks)
            if (b.type != kCommentBlock)
                kept.push_back(b);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const bool last = i + 1 == kept.size();
            if (!WriteBlockHeader(out, kept[i].type, i > 0 && last, kept[i].length) ||
                !CopyRange(*file, kept[i].offset, kept[i].length, out))
                return false;
            if (i == 0 && !(WriteBlockHeader(out, kCommentBlock, kept.size() == 1, block.size()) &&
                            out.Write(block.data(), block.size())))
                return false;
        }
        if (!CopyRange(*file, layout->audioOffset, size - layout->audioOffset, out))
            return false;
    } // the original is closed before it is replaced
    return out.Commit();
}

} // namespace velmor::inflac
