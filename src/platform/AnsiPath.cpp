// ANSI forms of UTF-16 paths for modules that take ANSI text.
#include "platform/AnsiPath.h"

#include "base/PathText.h"
#include "platform/CodePage.h"

namespace velmor {
namespace {

std::string Bounded(std::string text) {
    if (text.size() >= kAnsiPathBuffer)
        text.resize(kAnsiPathBuffer - 1);
    return text;
}

} // namespace

std::string ToAnsiPath(std::u16string_view path, const ShortPathLookup &shortPath) {
    std::string ansi = WideToAnsi(path);
    if (IsUrlPath(path) || AnsiToWide(ansi) == path)
        return Bounded(std::move(ansi));
    if (shortPath) {
        if (const std::optional<std::u16string> shortForm = shortPath(path))
            return Bounded(WideToAnsi(*shortForm));
    }
    return Bounded(std::move(ansi));
}

} // namespace velmor
