// Natural comparison of names and titles, and the path order of sort kind 2.
#include "playlist/NaturalCompare.h"

#include <cstdint>
#include <string>

namespace velmor {
namespace {

char16_t FoldChar(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 0x20);
    if (c < 0x80)
        return c;
    if (c >= 0xFF01 && c <= 0xFF5E) // full-width ASCII forms
        return FoldChar(static_cast<char16_t>(c - 0xFF01 + 0x21));
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x0430 && c <= 0x044F)
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x0450 && c <= 0x045F)
        return static_cast<char16_t>(c - 0x50);
    // Latin Extended-A pairs: upper case first, except in the two ranges where it is second.
    const bool oddLower = (c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177);
    const bool evenLower = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    if ((oddLower && (c & 1)) || (evenLower && !(c & 1)))
        return static_cast<char16_t>(c - 1);
    return c;
}

// Upper-cased unit as its two bytes in memory order (low byte first).
uint16_t ByteOrderKey(char16_t c) {
    const char16_t u = FoldChar(c);
    return static_cast<uint16_t>(((u & 0xFF) << 8) | (u >> 8));
}

std::size_t DigitRunEnd(std::u16string_view s, std::size_t i) {
    while (i < s.size() && NaturalDigit(s[i]) >= 0)
        ++i;
    return i;
}

// Digit runs [ia, ea) and [ib, eb) by value, without converting them (any length).
int CompareDigitRuns(std::u16string_view a, std::size_t ia, std::size_t ea, std::u16string_view b,
                     std::size_t ib, std::size_t eb) {
    while (ia < ea && NaturalDigit(a[ia]) == 0)
        ++ia;
    while (ib < eb && NaturalDigit(b[ib]) == 0)
        ++ib;
    if (ea - ia != eb - ib)
        return ea - ia < eb - ib ? -1 : 1;
    for (; ia < ea; ++ia, ++ib) {
        const int da = NaturalDigit(a[ia]);
        const int db = NaturalDigit(b[ib]);
        if (da != db)
            return da < db ? -1 : 1;
    }
    return 0;
}

template <typename CompareText>
int NaturalWalk(std::u16string_view a, std::u16string_view b, CompareText compareText) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = NaturalDigit(a[i]) >= 0;
        const bool db = NaturalDigit(b[j]) >= 0;
        if (da != db)
            return da ? -1 : 1;
        if (da) {
            const std::size_t ea = DigitRunEnd(a, i);
            const std::size_t eb = DigitRunEnd(b, j);
            if (const int r = CompareDigitRuns(a, i, ea, b, j, eb); r != 0)
                return r;
            i = ea;
            j = eb;
            continue;
        }
        if (const int r = compareText(a, i, b, j); r != 0)
            return r;
    }
    if (i == a.size() && j == b.size())
        return 0;
    return i == a.size() ? -1 : 1;
}

} // namespace

int NaturalDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= 0xFF10 && c <= 0xFF19)
        return c - 0xFF10;
    return -1;
}

int FoldedCompare(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t k = 0; k < n; ++k) {
        const char16_t fa = FoldChar(a[k]);
        const char16_t fb = FoldChar(b[k]);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int NaturalCompare(std::u16string_view a, std::u16string_view b) {
    return NaturalWalk(
        a, b, [](std::u16string_view x, std::size_t &i, std::u16string_view y, std::size_t &j) {
            const uint16_t kx = ByteOrderKey(x[i++]);
            const uint16_t ky = ByteOrderKey(y[j++]);
            return kx == ky ? 0 : (kx < ky ? -1 : 1);
        });
}

int NaturalCompareTitles(std::u16string_view a, std::u16string_view b,
                         const TextCollator &collate) {
    return NaturalWalk(
        a, b, [&](std::u16string_view x, std::size_t &i, std::u16string_view y, std::size_t &j) {
            std::size_t ex = i;
            while (ex < x.size() && NaturalDigit(x[ex]) < 0)
                ++ex;
            std::size_t ey = j;
            while (ey < y.size() && NaturalDigit(y[ey]) < 0)
                ++ey;
            const std::u16string_view rx = x.substr(i, ex - i);
            const std::u16string_view ry = y.substr(j, ey - j);
            const int r = collate ? collate(rx, ry) : FoldedCompare(rx, ry);
            i = ex;
            j = ey;
            return r;
        });
}

std::u16string_view PathFileName(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::u16string_view> PathFolderPart(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'\\');
    if (slash == std::u16string_view::npos || slash == 0)
        return std::nullopt;
    return path.substr(0, slash);
}

PathParts SplitPath(std::u16string_view path) {
    std::size_t i = path.size();
    while (i > 0 && path[i - 1] != u'\\' && path[i - 1] != u'/')
        --i;
    PathParts parts{std::nullopt, path.substr(i)};
    while (i > 0 && path[i - 1] != u'\\')
        --i;
    if (i > 1)
        parts.folder = path.substr(0, i - 1);
    return parts;
}

bool PathLess(std::u16string_view a, std::u16string_view b) {
    const std::optional<std::u16string_view> da = PathFolderPart(a);
    const std::optional<std::u16string_view> db = PathFolderPart(b);
    if (da.has_value() != db.has_value())
        return !da.has_value();
    if (da) {
        if (const int r = NaturalCompare(*da, *db); r != 0)
            return r < 0;
    }
    return NaturalCompare(PathFileName(a), PathFileName(b)) < 0;
}

namespace {

// Tokens in byte order: 00 00 ends a folder part; a digit run of n significant digits is
// 00 (n + 1) for n < 0xFE, else 00 FF and n in four bytes, followed by the digits two to a byte
// (10a + b; a last odd digit alone); a character with key k is the two bytes of k + 0x100, or
// FF FF and the two bytes of k for the keys from 0xFEFF up. Runs of equal length share their
// byte layout, so byte order is value order.
char *PutChar(char *out, uint32_t key) {
    if (key < 0xFEFF) {
        const uint32_t t = key + 0x100;
        *out++ = static_cast<char>(t >> 8);
        *out++ = static_cast<char>(t & 0xFF);
        return out;
    }
    *out++ = '\xFF';
    *out++ = '\xFF';
    *out++ = static_cast<char>(key >> 8);
    *out++ = static_cast<char>(key & 0xFF);
    return out;
}

char *PutRunHeader(char *out, std::size_t significant) {
    *out++ = '\0';
    if (significant < 0xFE) {
        *out++ = static_cast<char>(significant + 1);
        return out;
    }
    const uint32_t n = significant < UINT32_MAX ? static_cast<uint32_t>(significant) : UINT32_MAX;
    *out++ = '\xFF';
    for (int shift = 24; shift >= 0; shift -= 8)
        *out++ = static_cast<char>((n >> shift) & 0xFF);
    return out;
}

// Written in place: at most four bytes per unit of text.
template <typename CharKey>
void AppendKey(std::string &out, std::u16string_view text, CharKey charKey) {
    const std::size_t old = out.size();
    out.resize(old + 4 * text.size());
    char *p = out.data() + old;
    std::size_t i = 0;
    while (i < text.size()) {
        if (NaturalDigit(text[i]) < 0) {
            p = PutChar(p, charKey(text[i]));
            ++i;
            continue;
        }
        const std::size_t end = DigitRunEnd(text, i);
        while (i < end && NaturalDigit(text[i]) == 0)
            ++i;
        p = PutRunHeader(p, end - i);
        for (; i + 1 < end; i += 2)
            *p++ = static_cast<char>(10 * NaturalDigit(text[i]) + NaturalDigit(text[i + 1]));
        if (i < end)
            *p++ = static_cast<char>(NaturalDigit(text[i++]));
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

} // namespace

void AppendNaturalKey(std::string &out, std::u16string_view text) {
    AppendKey(out, text, ByteOrderKey);
}

void AppendTitleKey(std::string &out, std::u16string_view text) {
    AppendKey(out, text, [](char16_t c) { return static_cast<uint32_t>(FoldChar(c)); });
}

void AppendPathKey(std::string &out, std::u16string_view path) {
    const std::optional<std::u16string_view> folder = PathFolderPart(path);
    if (!folder) {
        out.push_back('\0');
        AppendNaturalKey(out, PathFileName(path));
        return;
    }
    out.push_back('\1');
    AppendNaturalKey(out, *folder);
    out.append(2, '\0'); // ends the folder part
    AppendNaturalKey(out, PathFileName(path));
}

} // namespace velmor
