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
    // The scheme's characters from the start, then "://"; two of them at least, so "C://x"
    // stays a drive path. Stops at the first other character, so a long path costs little.
    std::size_t i = 0;
    while (i < path.size()) {
        const char16_t c = path[i];
        const bool schemeChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!schemeChar)
            break;
        ++i;
    }
    return i >= 2 && path.substr(i).starts_with(u"://");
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
