// Bounded string reads through the pointer gate.
#include "ipc/PointerCheck.h"

namespace velmor {
namespace {

// Reads never cross this boundary in one piece: a string that ends just before an unmapped
// page is read without touching that page.
constexpr std::uintptr_t kPieceAlign = 4096;

template <typename Char>
std::optional<std::basic_string<Char>> ReadString(const PointerCheck &check, std::uintptr_t address,
                                                  std::size_t maxChars) {
    if (address < kLowestPointer || !check.SenderMayPassPointers())
        return std::nullopt;
    std::basic_string<Char> text;
    Char piece[kPieceAlign / sizeof(Char)];
    std::uintptr_t at = address;
    for (;;) {
        const std::uintptr_t toBoundary = kPieceAlign - (at % kPieceAlign);
        std::size_t count = toBoundary / sizeof(Char);
        if (count == 0)
            count = 1; // a character that straddles the boundary
        const std::size_t room = maxChars + 1 - text.size();
        if (count > room)
            count = room;
        if (at > UINTPTR_MAX - count * sizeof(Char))
            return std::nullopt;
        // Readable memory may end inside the piece (a gate need not grant whole pages):
        // narrow the piece down to the one character that cannot be read.
        while (!check.CopyFrom(at, piece, count * sizeof(Char))) {
            if (count == 1)
                return std::nullopt;
            count /= 2;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (piece[i] == 0)
                return text;
            if (text.size() == maxChars)
                return std::nullopt;
            text.push_back(piece[i]);
        }
        at += count * sizeof(Char);
    }
}

} // namespace

std::optional<std::string> ReadAnsiString(const PointerCheck &check, std::uintptr_t address,
                                          std::size_t maxChars) {
    return ReadString<char>(check, address, maxChars);
}

std::optional<std::u16string> ReadWideString(const PointerCheck &check, std::uintptr_t address,
                                             std::size_t maxChars) {
    return ReadString<char16_t>(check, address, maxChars);
}

} // namespace velmor
