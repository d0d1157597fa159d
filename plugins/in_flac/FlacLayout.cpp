// FLAC metadata walking and the write-a-copy-then-replace tag writer.
#include "FlacLayout.h"

#include "base/win32/Handles.h"
#include <cstring>

namespace velmor::inflac {
namespace {

constexpr std::uint32_t kMaxBlocks = 1024;
constexpr std::size_t kMaxCommentBytes = (1u << 24) - 1; // the 24-bit block length

bool ReadExact(decoder::File &file, std::uint64_t offset, void *buffer, std::size_t count) {
    return file.Seek(offset) && file.Read(buffer, count) == count;
}

// An owned output file handle, deleted unless committed.
class TempFile {
public:
    explicit TempFile(std::wstring path) : path_(std::move(path)) {
        handle_.Reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    ~TempFile() {
        Close();
        if (!committed_)
            DeleteFileW(path_.c_str());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool Ok() const { return handle_.Valid(); }
    bool Write(const void *data, std::size_t count) {
        DWORD put = 0;
        return WriteFile(handle_.Get(), data, static_cast<DWORD>(count), &put, nullptr) &&
               put == count;
    }
    bool Close() {
        if (!handle_)
            return true;
        const bool ok = FlushFileBuffers(handle_.Get()) != 0;
        handle_.Reset();
        return ok;
    }
    bool ReplaceTarget(const std::wstring &target) {
        if (!Close() || !MoveFileExW(path_.c_str(), target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return false;
        committed_ = true;
        return true;
    }

private:
    std::wstring path_;
    FileHandle handle_;
    bool committed_ = false;
};

bool CopyRange(decoder::File &from, std::uint64_t offset, std::uint64_t count, TempFile &to) {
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

bool WriteBlockHeader(TempFile &to, std::uint8_t type, bool last, std::size_t length) {
    const std::uint8_t h[4] = {static_cast<std::uint8_t>(type | (last ? 0x80 : 0)),
                               static_cast<std::uint8_t>(length >> 16),
                               static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length)};
    return to.Write(h, 4);
}

} // namespace

std::optional<FlacLayout> ReadFlacLayout(decoder::File &file) {
    FlacLayout layout;
    const std::uint64_t size = file.Size();
    std::uint8_t head[10];
    if (!ReadExact(file, 0, head, 10))
        return std::nullopt;
    if (std::memcmp(head, "ID3", 3) == 0) {
        // Syncsafe size, plus the footer when flagged.
        const std::uint64_t tag = (head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 |
                                  (head[8] & 0x7F) << 7 | (head[9] & 0x7F);
        layout.markerOffset = 10 + tag + ((head[5] & 0x10) ? 10 : 0);
    }
    std::uint8_t marker[4];
    if (!ReadExact(file, layout.markerOffset, marker, 4) || std::memcmp(marker, "fLaC", 4) != 0)
        return std::nullopt;
    std::uint64_t at = layout.markerOffset + 4;
    for (bool last = false; !last;) {
        std::uint8_t h[4];
        if (layout.blocks.size() >= kMaxBlocks || !ReadExact(file, at, h, 4))
            return std::nullopt;
        last = (h[0] & 0x80) != 0;
        FlacBlock b;
        b.type = h[0] & 0x7F;
        b.length = std::uint32_t{h[1]} << 16 | std::uint32_t{h[2]} << 8 | h[3];
        b.offset = at + 4;
        if (b.offset + b.length > size || b.type == 127)
            return std::nullopt;
        if (layout.blocks.empty() && (b.type != kStreamInfoBlock || b.length != 34))
            return std::nullopt;
        layout.blocks.push_back(b);
        at = b.offset + b.length;
    }
    layout.audioOffset = at;
    return layout;
}

VorbisComments ReadFlacComments(decoder::File &file, const FlacLayout &layout) {
    for (const FlacBlock &b : layout.blocks) {
        if (b.type != kCommentBlock)
            continue;
        std::vector<std::uint8_t> data(b.length);
        if (!ReadExact(file, b.offset, data.data(), data.size()))
            break;
        if (auto c = ParseVorbisComment(data))
            return std::move(*c);
        break;
    }
    return {};
}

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
    TempFile out(path + L".velmor-tags.tmp");
    {
        auto file = decoder::File::Open(path.c_str());
        if (!file)
            return false;
        const auto layout = ReadFlacLayout(*file);
        if (!layout || !out.Ok())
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
    return out.ReplaceTarget(path);
}

} // namespace velmor::inflac
