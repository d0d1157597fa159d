// Fuzz target for the M3U reader and writer together: any bytes read as items; what the writer
// makes of them reads back as the same items against the same base folder; and the written
// form of any path resolves back to that path. An ANSI list whose first non-ASCII line happens
// to be valid UTF-8 is read as UTF-8 (lists tools write without a mark), so for ANSI lists only
// the entries' number, order of kinds and lengths must survive, not every character. The
// piecewise writer the saves use must give the general writer's bytes exactly.
#include "FuzzMain.h"

#include "platform/AnsiPath.h"
#include "playlist/PlaylistPath.h"
#include "playlist/PlaylistReaders.h"
#include "playlist/PlaylistWriters.h"

#include <cstdlib>

namespace {

using namespace velmor;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

constexpr std::u16string_view kBase = u"C:\\Base";

std::vector<PlaylistItem> Read(std::span<const std::uint8_t> bytes, ListEncoding encoding,
                               std::u16string_view base) {
    MemoryByteSource source(bytes);
    CollectingSink sink;
    (void)ReadM3u(source, {encoding, std::u16string(base)}, sink);
    return std::move(sink.items);
}

// The entries a writer is given for what was read: an item's title makes it an entry whose
// information is known.
std::vector<WritableEntry> Entries(const std::vector<PlaylistItem> &items) {
    std::vector<WritableEntry> entries;
    for (const PlaylistItem &item : items) {
        WritableEntry entry;
        entry.path = item.path;
        entry.infoKnown = item.title.has_value();
        if (entry.infoKnown) {
            entry.title = *item.title;
            entry.lengthSeconds = item.lengthMs < 0 ? -1 : item.lengthMs / 1000;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool SameEntries(const std::vector<WritableEntry> &a, const std::vector<WritableEntry> &b,
                 bool texts) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].infoKnown != b[i].infoKnown || (texts && a[i].path != b[i].path))
            return false;
        if (a[i].infoKnown &&
            (a[i].lengthSeconds != b[i].lengthSeconds || (texts && a[i].title != b[i].title)))
            return false;
    }
    return true;
}

std::vector<WritableEntry> WriteAndRead(const std::vector<WritableEntry> &entries,
                                        ListEncoding encoding, std::u16string_view base) {
    WriteOptions options;
    options.baseDir = std::u16string(base);
    const std::string text = FormatM3uList(entries, encoding, options);
    return Entries(
        Read({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()}, encoding, base));
}

// The piecewise writer's bytes, joined: they must be FormatM3uList's, whatever the entries,
// the encoding and the piece size.
bool PiecesAreTheGeneralForm(const std::vector<WritableEntry> &entries, ListEncoding encoding,
                             std::u16string_view base, std::size_t pieceBytes, bool playerRule) {
    WriteOptions options;
    options.baseDir = std::u16string(base);
    if (playerRule) {
        // The player's path rule: a short form for what the code page cannot hold.
        options.ansiPath = [](std::u16string_view p) {
            return ToAnsiPath(p, [](std::u16string_view) { return std::u16string(u"C:\\S~1"); });
        };
        options.ansiPathKeepsHeldPaths = true;
    }
    std::string joined;
    const bool whole = WriteM3uList(
        WalkOf(std::span<const WritableEntry>(entries)), encoding, options,
        [&joined, pieceBytes](std::span<const std::uint8_t> piece) {
            Require(piece.size() <= pieceBytes);
            joined.append(reinterpret_cast<const char *>(piece.data()), piece.size());
            return true;
        },
        pieceBytes);
    return whole && joined == FormatM3uList(entries, encoding, options);
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // The bytes as UTF-16 text too: a path and a title of any units, line breaks included.
    std::u16string path;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        path.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const std::size_t pieceBytes = size == 0 ? 1 : 1 + data[size - 1] % 193;
    for (const ListEncoding encoding : {ListEncoding::Utf8, ListEncoding::Ansi}) {
        for (const std::u16string_view base : {kBase, std::u16string_view()}) {
            const std::vector<WritableEntry> first = Entries(Read(bytes, encoding, base));
            std::vector<WritableEntry> any = first;
            any.push_back({path, path, static_cast<std::int32_t>(size) * (size % 3 == 0 ? -1 : 1), true});
            any.push_back({path.substr(path.size() / 2), u"", -1, false});
            Require(PiecesAreTheGeneralForm(any, encoding, base, pieceBytes, false));
            Require(PiecesAreTheGeneralForm(any, encoding, base, pieceBytes, true));
            for (const WritableEntry &entry : first) {
                Require(!entry.path.empty() && entry.lengthSeconds >= -1);
                Require(entry.path.find_first_of(u"\r\n") == std::u16string::npos);
            }
            // Titles longer than a writer keeps are cut once; after that, what is written reads
            // back whole. The code page may map characters to others once, too.
            const std::vector<WritableEntry> second = WriteAndRead(first, encoding, base);
            Require(SameEntries(second, WriteAndRead(second, encoding, base),
                                encoding == ListEncoding::Utf8));
        }
    }
    // Any text as a path: its written form reads back as the same path.
    const std::u16string line = ReduceEntryPath(path, kBase);
    Require(line == path || ResolveEntryPath(line, kBase) == path);
}
