// ANSI forms of UTF-16 paths for modules that take ANSI text.
#include "platform/AnsiPath.h"

#include "platform/CodePage.h"

namespace velmor {
namespace {

std::string Bounded(std::string text) {
    if (text.size() >= kAnsiPathBuffer)
        text.resize(kAnsiPathBuffer - 1);
    return text;
}

} // namespace

bool IsUrlPath(std::u16string_view path) {
    const std::size_t mark = path.find(u"://");
    // Two scheme characters at least, so "C://x" stays a drive path.
    if (mark == std::u16string_view::npos || mark < 2)
        return false;
    for (std::size_t i = 0; i < mark; ++i) {
        const char16_t c = path[i];
        const bool schemeChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!schemeChar)
            return false;
    }
    return true;
}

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
