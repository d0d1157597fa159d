// The path rules of PlaylistPath.h.
#include "playlist/PlaylistPath.h"

#include "base/Text.h"
#include "platform/AnsiPath.h"
#include "platform/CodePage.h"

#include <algorithm>

namespace velmor {
namespace {

// Answers questions about paths from their characters and converts playlist entries between their
// stored and full forms. Reading goes through ResolveEntryPath, which tries FileUrlToPath first
// and may end in JoinEntryPath. Writing goes through ReducedEntryPath, whose result must resolve
// back to the same text, so its tests mirror the resolver's and a change on one side needs its
// match on the other. FolderOf and ReducedEntryPath return views into their path argument, which
// has to outlive the result.
constexpr std::u16string_view kCdPrefix = u"cda://";
constexpr std::u16string_view kFileScheme = u"file://";

// Strips a root's separator too: "C:\" becomes "C:" and "/" becomes empty, so callers must deal
// with an empty result.
std::u16string_view WithoutTrailingSeparators(std::u16string_view dir) {
    while (!dir.empty() && IsPathSeparator(dir.back()))
        dir.remove_suffix(1);
    return dir;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Converts there and back and compares: bytes that do not survive the round trip unchanged count
// as not UTF-8.
bool IsValidUtf8(std::string_view bytes) {
    return Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes;
}

bool IsEscape(std::u16string_view text, std::size_t i) {
    // A '%' without two hex digits after it, as in "100%" or a final "%4", is no escape and stays
    // as text.
    return i + 2 < text.size() && text[i] == u'%' && HexValue(text[i + 1]) >= 0 &&
           HexValue(text[i + 2]) >= 0;
}

// Percent escapes decoded; each run of escapes is one byte string, UTF-8 when it is valid
// UTF-8, else in the ANSI code page.
std::u16string PercentDecode(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsEscape(text, i)) {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        // The run is gathered whole before conversion because one character may span several
        // escapes: "%D0%90" is the bytes D0 90, a single Cyrillic letter, while neither byte alone
        // is valid UTF-8.
        std::string run;
        for (; IsEscape(text, i); i += 3)
            run.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
        out += IsValidUtf8(run) ? Utf8ToUtf16(run) : AnsiToWide(run);
    }
    return out;
}

} // namespace

PathForm ClassifyPathText(std::u16string_view path) {
    if (EqualsNoCase(PathExtension(path), u"lnk") && !IsUrlPath(path))
        return PathForm::Shortcut;
    if (StartsWithNoCase(path, kCdPrefix))
        return path.size() == kCdPrefix.size() + 1 ? PathForm::CdDrive : PathForm::CdTrack;
    if (IsUrlPath(path))
        return PathForm::Url;
    if (path.size() == 3 && HasDriveLetter(path) && IsPathSeparator(path[2]))
        return PathForm::DriveRoot;
    return PathForm::Other;
}

std::u16string PathExtension(std::u16string_view path) {
    const auto plain = [](std::u16string_view p) -> std::u16string_view {
        const std::size_t dot = p.rfind(u'.');
        if (dot == std::u16string_view::npos)
            return {};
        // A dot in a folder name does not count: "C:\a.b\c" leaves "b\c" after the last dot, which
        // holds a separator, so the result is empty.
        const std::u16string_view rest = p.substr(dot + 1);
        if (rest.find_first_of(u"\\/") != std::u16string_view::npos)
            return {};
        return rest;
    };
    std::u16string_view extension = plain(path);
    if (IsUrlPath(path)) {
        std::u16string_view rest = path;
        while (extension.empty() || extension.find_first_of(u"?&=") != std::u16string_view::npos) {
            const std::size_t question = rest.rfind(u'?');
            if (question == std::u16string_view::npos)
                break;
            rest = rest.substr(0, question);
            extension = plain(rest);
        }
    }
    return std::u16string(CutUtf16(extension, kTypeHintChars));
}

std::u16string TypeHintOf(std::u16string_view path) {
    const std::u16string extension = PathExtension(path);
    // "a." has an empty extension and so gets no hint, rather than a lone dot.
    return extension.empty() ? std::u16string() : u"." + extension;
}

SniffedType SniffPlaylist(std::span<const std::uint8_t> head) {
    struct Magic {
        std::string_view text;
        SniffedType type;
    };
    static constexpr Magic kMagic[] = {
        {"[Reference]", SniffedType::Reference},
        {"[playlist]", SniffedType::Pls},
        {"#EXTM3U", SniffedType::M3u},
        {"<ASX", SniffedType::Asx},
        {"<?wpl", SniffedType::Wpl},
    };
    // The longest mark, "[Reference]", has 11 characters and fits in kSniffBytes (12); a mark
    // longer than that limit could not match.
    const std::string_view text(reinterpret_cast<const char *>(head.data()),
                                std::min(head.size(), kSniffBytes));
    for (const Magic &magic : kMagic) {
        if (text.size() >= magic.text.size() &&
            EqualsNoCase(text.substr(0, magic.text.size()), magic.text))
            return magic.type;
    }
    return SniffedType::None;
}

std::u16string_view SniffedTypeHint(SniffedType type) {
    switch (type) {
    case SniffedType::Pls:
        return u".pls";
    case SniffedType::M3u:
        return u".m3u";
    case SniffedType::Asx:
        return u".asx";
    case SniffedType::Wpl:
        return u".wpl";
    case SniffedType::None:
    case SniffedType::Reference:
        return {};
    }
    return {};
}

std::u16string_view FolderOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string_view::npos)
        return {};
    // "C:\f" keeps its root; "\f" keeps its one separator.
    if (slash == 2 && HasDriveLetter(path))
        return path.substr(0, 3);
    if (slash == 0)
        return path.substr(0, 1);
    return path.substr(0, slash);
}

std::u16string JoinEntryPath(std::u16string_view folder, std::u16string_view name) {
    // Has to come first: joined.back() below needs at least one character.
    if (folder.empty())
        return std::u16string(name);
    // A folder written with '/' only (host paths of the native build) keeps its separator.
    const char16_t separator =
        folder.find(u'\\') == std::u16string_view::npos && folder.find(u'/') != folder.npos ? u'/'
                                                                                            : u'\\';
    std::u16string joined(folder);
    if (!IsPathSeparator(joined.back()))
        joined.push_back(separator);
    joined += name;
    return joined;
}

std::optional<std::u16string> FileUrlToPath(std::u16string_view url) {
    if (!StartsWithNoCase(url, kFileScheme))
        return std::nullopt;
    std::u16string_view rest = url.substr(kFileScheme.size());
    if (StartsWithNoCase(rest, u"localhost/"))
        rest.remove_prefix(9);
    std::u16string path;
    if (!rest.empty() && rest.front() == u'/') {
        // "file:///C:/x" or "file:///C|/x": a drive path; "file:///usr/x": a host path.
        const std::u16string_view local = rest.substr(1);
        // The drive is recognised before decoding and written with ':' in either spelling:
        // "/C|/a%20b" becomes "C:/a b" here and "C:\a b" in the separator loop below.
        if (local.size() >= 2 && IsAsciiLetter(local[0]) && (local[1] == u':' || local[1] == u'|'))
            path = std::u16string(1, local[0]) + u":" + PercentDecode(local.substr(2));
        else
            path = PercentDecode(rest);
    } else {
        if (rest.empty())
            return std::nullopt;
        path = u"\\\\" + PercentDecode(rest);
    }
    // An escape that decodes to a control character names no file: the text stays an address.
    if (std::any_of(path.begin(), path.end(), [](char16_t c) { return c < 0x20; }))
        return std::nullopt;
    // Done after decoding, so a '/' written as "%2F" is changed as well. A host path such as
    // "/usr/x" keeps its slashes.
    if (HasDriveLetter(path) || IsNetworkPath(path)) {
        for (char16_t &c : path) {
            if (c == u'/')
                c = u'\\';
        }
    }
    return path;
}

namespace {

// An entry that is neither a "file://" address nor relative to anything stays as it is.
bool ResolvesToItself(std::u16string_view entry, std::u16string_view baseDir) {
    return !StartsWithNoCase(entry, kFileScheme) &&
           (baseDir.empty() || entry.empty() || IsUrlPath(entry) || HasDriveLetter(entry) ||
            IsNetworkPath(entry));
}

} // namespace

void ResolveEntryPathInPlace(std::u16string &entry, std::u16string_view baseDir) {
    if (!ResolvesToItself(entry, baseDir))
        entry = ResolveEntryPath(std::u16string_view(entry), baseDir);
}

std::u16string ResolveEntryPath(std::u16string_view entry, std::u16string_view baseDir) {
    if (const std::optional<std::u16string> local = FileUrlToPath(entry))
        return *local;
    if (baseDir.empty() || entry.empty() || IsUrlPath(entry) || HasDriveLetter(entry) ||
        IsNetworkPath(entry))
        return std::u16string(entry);
    const std::u16string_view base = WithoutTrailingSeparators(baseDir);
    // With base "C:\Music", "\Rock\a.mp3" becomes "C:\Rock\a.mp3"; a base without a drive has none
    // to lend, so the entry stays. Network paths begin with a separator too, which is why they
    // have returned above.
    if (IsPathSeparator(entry.front())) {
        if (!HasDriveLetter(base))
            return std::u16string(entry);
        return std::u16string(base.substr(0, 2)) + std::u16string(entry);
    }
    // base is empty when baseDir held nothing but separators; the first one then serves as the
    // root, so "/" and "a" give "/a".
    return JoinEntryPath(base.empty() ? baseDir.substr(0, 1) : base, entry);
}

std::u16string ReduceEntryPath(std::u16string_view path, std::u16string_view baseDir) {
    return std::u16string(ReducedEntryPath(path, baseDir));
}

std::u16string_view ReducedEntryPath(std::u16string_view path, std::u16string_view baseDir) {
    const std::u16string_view base = WithoutTrailingSeparators(baseDir);
    if (base.empty() || IsUrlPath(path) || IsNetworkPath(path))
        return path;
    // The reduced form is kept only when ResolveEntryPath gives the path back character for
    // character (a list read back holds the very entries written: another letter case would
    // name the same file but not the same entry); worked out here without building the resolved
    // text (the fuzz target checks the two agree).
    const char16_t separator = base.find(u'\\') == std::u16string_view::npos &&
                                       base.find(u'/') != std::u16string_view::npos
                                   ? u'/'
                                   : u'\\';
    std::u16string_view reduced;
    bool resolvesBack = false;
    // With base "C:\Music" (8 characters), "C:\Music\Rock\a.mp3" has its separator at index 8 and
    // reduces to "Rock\a.mp3". "C:\Music2\a.mp3" has '2' there, goes on to the drive branch and
    // becomes "\Music2\a.mp3". The separator must be the one JoinEntryPath would insert.
    if (path.size() > base.size() + 1 && path[base.size()] == separator &&
        path.substr(0, base.size()) == base) {
        // Joined to the base again, unless it reads as absolute on its own.
        reduced = path.substr(base.size() + 1);
        // A rest such as "\a" (after a doubled separator) or "D:x" would resolve without the base;
        // the path is then kept whole and the drive branch is not tried.
        resolvesBack = !reduced.empty() && !IsPathSeparator(reduced.front()) &&
                       !HasDriveLetter(reduced) && !IsUrlPath(reduced);
    } else if (HasDriveLetter(path) && HasDriveLetter(base) && path.size() > 2 &&
               IsPathSeparator(path[2]) && path.substr(0, 2) == base.substr(0, 2)) {
        // Takes the base's drive again, unless it reads as a network path.
        reduced = path.substr(2);
        // From "C:\\srv\x" the rest "\\srv\x" would be read back as a server path.
        resolvesBack = !IsNetworkPath(reduced);
    }
    // The list readers trim their lines, so a form made of blanks would come back as nothing.
    // reduced is also empty, hence blank, when neither branch matched.
    const bool blank = reduced.find_first_not_of(u" \t") == std::u16string_view::npos;
    if (!resolvesBack || blank)
        return path;
    return reduced;
}

std::u16string PathKey(std::u16string_view path) {
    std::u16string key;
    key.reserve(path.size());
    for (const char16_t c : path)
        key.push_back(IsPathSeparator(c) ? u'\\' : FoldLetter(c));
    // Roots keep their separator: "\" through the size test, "C:\" through the second one.
    while (key.size() > 1 && key.back() == u'\\' && !(key.size() == 3 && key[1] == u':'))
        key.pop_back();
    return key;
}

bool SamePath(std::u16string_view a, std::u16string_view b) {
    // PathKey's comparison without building the keys: trailing separators do not count.
    const auto trimmed = [](std::u16string_view p) {
        // The same stopping rule as in PathKey; the two have to change together, or SamePath and
        // equal keys would disagree.
        while (p.size() > 1 && IsPathSeparator(p.back()) && !(p.size() == 3 && p[1] == u':'))
            p.remove_suffix(1);
        return p;
    };
    a = trimmed(a);
    b = trimmed(b);
    // Folding turns one character into one character, so trimmed paths of different length cannot
    // match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i];
        const char16_t y = b[i];
        if (x == y || (IsPathSeparator(x) && IsPathSeparator(y)))
            continue;
        if (FoldLetter(x) != FoldLetter(y))
            return false;
    }
    return true;
}

} // namespace velmor
