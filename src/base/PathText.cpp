// Path text helpers shared by every layer.
#include "base/PathText.h"

#include "base/CaseFold.h"
#include "base/Text.h"

namespace velmor {
namespace {

constexpr std::size_t kPathChars = kPathMax - 1;

// Leading separators of name are dropped, so "a\" and "\b" join as "a\b". With an empty dir
// nothing is put in front, and "\b" comes out as "b"; with an empty name, dir is returned as it
// stands.
template <typename String, typename View> String JoinImpl(View dir, View name) {
    String out(dir);
    while (!name.empty() && IsPathSeparator(name.front()))
        name.remove_prefix(1);
    if (!out.empty() && !IsPathSeparator(out.back()) && !name.empty())
        out.push_back('\\');
    out.append(name);
    return out;
}

std::string Cut(std::string text) {
    if (text.size() > kPathChars)
        text.resize(kPathChars);
    return text;
}

// The result may be one unit shorter than kPathChars, since CutUtf16 drops a surrogate pair that
// would straddle the limit.
std::u16string Cut(std::u16string_view text) {
    return std::u16string(CutUtf16(text, kPathChars));
}

} // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
    return Cut(JoinImpl<std::string>(dir, name));
}

std::u16string JoinPath(std::u16string_view dir, std::u16string_view name) {
    return Cut(JoinImpl<std::u16string>(dir, name));
}

// The result is a view into path and lives no longer than its text. A path that ends in a
// separator gives an empty name.
std::u16string_view FilePart(std::u16string_view path) {
    const std::size_t sep = path.find_last_of(u"\\/");
    return sep == std::u16string_view::npos ? path : path.substr(sep + 1);
}

// The separator itself is left out, so "C:\x" gives "C:", and "\x" gives an empty view just as "x"
// does.
std::u16string_view DirectoryPart(std::u16string_view path) {
    const std::size_t sep = path.find_last_of(u"\\/");
    return sep == std::u16string_view::npos ? std::u16string_view{} : path.substr(0, sep);
}

bool IsAbsolutePath(std::string_view path) {
    if (!path.empty() && (path.front() == '\\' || path.front() == '/'))
        return true;
    return path.size() >= 2 && path[1] == ':';
}

bool IsUrlPath(std::u16string_view path) {
    const std::size_t mark = path.find(u"://");
    if (mark == std::u16string_view::npos || mark < 2)
        return false;
    for (const char16_t c : path.substr(0, mark)) {
        const bool schemeChar =
            IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!schemeChar)
            return false;
    }
    return true;
}

bool IsNetworkPath(std::u16string_view path) {
    return path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
}

bool HasDriveLetter(std::u16string_view path) {
    return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == u':';
}

} // namespace velmor
