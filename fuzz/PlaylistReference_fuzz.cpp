// Fuzz target for the "[Reference]" reader: any bytes, in pieces of any size, give the same
// bounded entries as one read of the whole input.
#include "FuzzMain.h"
#include "PlaylistReadersFuzz.h"

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    using namespace velmor;
    if (size < 1)
        return;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    fuzz::PieceSource pieces(bytes, fuzz::PieceSize(data[0]));
    MemoryByteSource whole(bytes);
    const std::vector<std::u16string> a = ReadReference(pieces);
    const std::vector<std::u16string> b = ReadReference(whole);
    if (a != b)
        std::abort();
    for (const std::u16string &entry : a) {
        // 1039 characters and at most the 6 of a type hint.
        if (entry.empty() || entry.size() > 1039 + 6)
            std::abort();
    }
}
