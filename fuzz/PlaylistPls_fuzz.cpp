// Fuzz target for the Pls reader: any bytes, read in pieces of any size, give the same
// items as one read of the whole input, and every item has a path without control characters.
#include "FuzzMain.h"
#include "PlaylistReadersFuzz.h"

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    using namespace velmor;
    if (size < 1)
        return;
    const std::uint8_t control = data[0];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    ReadOptions options;
    options.encoding = (control & 1) != 0 ? ListEncoding::Utf8 : ListEncoding::Ansi;
    options.baseDir = (control & 2) != 0 ? u"C:\\Lists" : u"";
    fuzz::PieceSource pieces(bytes, fuzz::PieceSize(control));
    MemoryByteSource whole(bytes);
    CollectingSink inPieces;
    CollectingSink atOnce;
    (void)ReadPls(pieces, options, inPieces);
    (void)ReadPls(whole, options, atOnce);
    fuzz::CheckItems(inPieces.items);
    if (!fuzz::SameItems(inPieces.items, atOnce.items))
        std::abort();
}
