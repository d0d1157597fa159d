// Shared by the playlist reader targets: the input's first byte picks the options and the size
// of the pieces the source hands out, and every read is compared with a read of the whole
// input at once, so the line splitting cannot depend on where a read ends.
#pragma once

#include "playlist/PlaylistReaders.h"

#include <cstdlib>
#include <span>
#include <algorithm>

namespace velmor::fuzz {

// Hands out the bytes in pieces of a fixed size.
class PieceSource final : public ByteSource {
public:
    PieceSource(std::span<const std::uint8_t> bytes, std::size_t piece)
        : bytes_(bytes), piece_(piece) {}
    std::size_t Read(std::span<std::uint8_t> into) override {
        const std::size_t n = std::min(std::min(into.size(), bytes_.size()), piece_);
        std::copy_n(bytes_.begin(), n, into.begin());
        bytes_ = bytes_.subspan(n);
        return n;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t piece_;
};

inline std::size_t PieceSize(std::uint8_t control) {
    return 1 + (control >> 2) * 37;
}

inline void CheckItems(const std::vector<PlaylistItem> &items) {
    for (const PlaylistItem &item : items) {
        if (item.path.empty() || item.lengthMs < -1)
            std::abort();
        for (const char16_t c : item.path) {
            if (c < 0x20 && c != u'\t')
                std::abort();
        }
        if (item.title && item.title->empty())
            std::abort();
    }
}

inline bool SameItems(const std::vector<PlaylistItem> &a, const std::vector<PlaylistItem> &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].title != b[i].title || a[i].lengthMs != b[i].lengthMs ||
            a[i].info != b[i].info)
            return false;
    }
    return true;
}

} // namespace velmor::fuzz
