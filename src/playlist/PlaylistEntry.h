// One line of the playlist and the alternative items chained under it. Records are moved, never
// deep-copied, when the list is reordered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmor {

// Bounds applied when text enters the model, in UTF-16 units (narrow: bytes).
inline constexpr std::size_t kPlaylistPathChars = 1039;
inline constexpr std::size_t kPlaylistTitleChars = 399;
inline constexpr std::size_t kPlaylistExtraInfoBytes = 1039;

// A hidden item played under its line's title.
struct AlternativeItem {
    std::u16string path;
    std::u16string title;
    std::string extraInfo; // empty: none
    int32_t lengthSeconds = -1;
    int32_t index = 0; // 1-based position in the chain
    int32_t startTime = 0;
    int32_t endTime = 0;
};

struct PlaylistEntry {
    std::u16string path;
    std::u16string title;       // without the number prefix
    int32_t lengthSeconds = -1; // -1: unknown
    uint8_t selected = 0;
    uint8_t infoKnown = 0;       // 0: title is a placeholder made from the file name
    uint8_t currentMark = 0;     // scratch flag of the reordering operations
    int32_t pendingAltIndex = 0; // non-zero while collecting hidden items: the next item's index
    int32_t altCount = 0;
    int32_t altIndex = 0; // 0: the entry's own path plays; 1..altCount: that alternative
    int32_t repeatCount = 0;
    int32_t repeatCounter = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    // The chain in index order (alternatives[k].index == k + 1); null for a plain entry. A
    // vector, not a linked list, so destroying a long chain cannot exhaust the stack.
    std::unique_ptr<std::vector<AlternativeItem>> alternatives;
    std::unique_ptr<std::string> extraInfo; // null when empty
};

// The record's size on the 32-bit Windows target, for the memory figures of the native
// benchmarks; the Windows build checks it.
inline constexpr std::size_t kPlaylistEntryBytesI686 = 92;
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(PlaylistEntry) == kPlaylistEntryBytesI686);
#endif

} // namespace velmor
