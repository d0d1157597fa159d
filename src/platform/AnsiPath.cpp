// ANSI forms of UTF-16 paths for modules that take ANSI text.
#include "platform/AnsiPath.h"

#include "base/PathText.h"
#include "platform/CodePage.h"

#include <cstdint>
#include <memory>

namespace velmor {
namespace {

// Leaves one byte of the buffer for the terminator, so a longer text is cut to 1039 bytes.
std::string Bounded(std::string text) {
    if (text.size() >= kAnsiPathBuffer)
        text.resize(kAnsiPathBuffer - 1);
    return text;
}

std::unique_ptr<SingleByteAnsiTable> MakeSingleByteTable() {
    if (!AnsiIsSingleByte())
        return nullptr;
    std::string bytes(256, '\0');
    for (std::size_t b = 0; b < bytes.size(); ++b)
        bytes[b] = static_cast<char>(b);
    // Converts all 256 byte values in one call; the length check below lets the result be indexed
    // by byte.
    const std::u16string back = AnsiToWide(bytes);
    if (back.size() != bytes.size())
        return nullptr;
    auto table = std::make_unique<SingleByteAnsiTable>();
    // Two runs, so that no surrogate pair forms where the ranges meet.
    constexpr std::uint32_t kRuns[][2] = {{0x0000, 0xD800}, {0xE000, 0x10000}};
    for (const auto &run : kRuns) {
        std::u16string units;
        units.reserve(run[1] - run[0]);
        for (std::uint32_t u = run[0]; u < run[1]; ++u)
            units.push_back(static_cast<char16_t>(u));
        // One call converts the whole run. Equal lengths are what tie made[k] to units[k].
        const std::string made = WideToAnsi(units);
        if (made.size() != units.size())
            return nullptr;
        for (std::size_t k = 0; k < units.size(); ++k) {
            const char16_t unit = units[k];
            table->byte[unit] = made[k];
            // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
            // A unit that turned into '?' reads back as '?', so it is marked inexact.
            table->exact[unit] = back[static_cast<std::uint8_t>(made[k])] == unit;
        }
    }
    return table;
}

} // namespace

// The static local is built once even with several threads calling, and a null result is kept too,
// so a failed build is not retried.
const SingleByteAnsiTable *SingleByteAnsi() {
    static const std::unique_ptr<SingleByteAnsiTable> table = MakeSingleByteTable();
    return table.get();
}

std::string ToAnsiPath(std::u16string_view path, const ShortPathLookup &shortPath) {
    std::string ansi = WideToAnsi(path);
    // Comparing the round trip with the original detects characters the code page lost. URLs skip
    // the test, as they have no short form to fall back on.
    if (IsUrlPath(path) || AnsiToWide(ansi) == path)
        return Bounded(std::move(ansi));
    if (shortPath) {
        if (const std::optional<std::u16string> shortForm = shortPath(path))
            return Bounded(WideToAnsi(*shortForm));
    }
    return Bounded(std::move(ansi));
}

} // namespace velmor
