// Fuzz target for the list-file reader and writer: any bytes read as entries; what is written
// from them reads back as the same entries against the same base folder, in both encodings'
// own terms; and the written form of any path resolves back to that path.
#include "FuzzMain.h"

#include "playlist/ListLinePath.h"
#include "playlist/M3u8Minimal.h"

#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

constexpr std::u16string_view kBase = u"C:\\Base";

bool SameEntries(const std::vector<velmor::M3uEntry> &a, const std::vector<velmor::M3uEntry> &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].infoKnown != b[i].infoKnown)
            return false;
        if (a[i].infoKnown && (a[i].title != b[i].title || a[i].lengthSeconds != b[i].lengthSeconds))
            return false;
    }
    return true;
}

} // namespace

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const velmor::M3uEncoding encoding : {velmor::M3uEncoding::Utf8, velmor::M3uEncoding::Ansi}) {
        for (const std::u16string_view base : {kBase, std::u16string_view()}) {
            const std::vector<velmor::M3uEntry> first = velmor::ParseM3u(bytes, encoding, base);
            for (const velmor::M3uEntry &entry : first) {
                Require(!entry.path.empty() && entry.lengthSeconds >= -1);
                Require(entry.path.find_first_of(u"\r\n") == std::u16string::npos);
            }
            // Once read, an entry is in the form a list file holds; that form survives.
            const std::vector<std::uint8_t> written = velmor::FormatM3u(first, encoding, base);
            const std::vector<velmor::M3uEntry> second = velmor::ParseM3u(written, encoding, base);
            if (encoding == velmor::M3uEncoding::Utf8) {
                Require(SameEntries(first, second));
            } else {
                // The code page may map characters to others once; after that they stay.
                Require(SameEntries(second, velmor::ParseM3u(velmor::FormatM3u(second, encoding, base),
                                                             encoding, base)));
            }
        }
    }
    // Any text as a path: its written form reads back as the same path.
    std::u16string path;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        path.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const std::u16string line = velmor::ListLinePath(path, kBase);
    Require(line == path || velmor::ResolveListPath(line, kBase) == path);
}
