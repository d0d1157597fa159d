// UTF-8 <-> UTF-16 conversion and ASCII case folding.
#include "base/Text.h"

#include <algorithm>

namespace velmor {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Expects a code point up to 0x10FFFF. Above 0xFFFF, the 20 bits left after subtracting 0x10000
// are split in two: U+1F600 leaves 0xF600, whose halves 0x3D and 0x200 give D83D DE00.
void AppendUtf16(std::u16string &out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// Does not look for surrogates, so the caller replaces lone ones first. The lead byte carries the
// top bits and each further byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    AppendUtf8ToUtf16(out, utf8);
    return out;
}

void AppendUtf8ToUtf16(std::u16string &out, std::string_view utf8) {
    // The byte count is an upper bound for the units added: no byte yields more than one unit, and
    // a four-byte sequence yields two.
    out.reserve(out.size() + utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            // A run of ASCII, the bulk of most lists, goes in at once.
            std::size_t end = i + 1;
            while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80)
                ++end;
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            std::copy(utf8.begin() + static_cast<std::ptrdiff_t>(i),
                      utf8.begin() + static_cast<std::ptrdiff_t>(end), out.begin() + static_cast<std::ptrdiff_t>(at));
            i = end;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        // The smallest code point that needs this many bytes; a lower result means an overlong
        // encoding.
        char32_t minimum = 0;
        // C0 and C1 could start only overlong forms, and F5 and above only values past 0x10FFFF.
        // They and stray continuation bytes fall to the last branch, where each byte gets its own
        // replacement.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // A truncated or broken sequence is replaced once, and decoding resumes at the first
        // byte that is not a continuation of it.
        std::size_t taken = 1;
        // Stops before a byte that does not continue the sequence, leaving it for the next round:
        // E2 82 41 gives one U+FFFD and then "A".
        while (taken < length && i + taken < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + taken]);
            if ((next & 0xC0) != 0x80)
                break;
            c = (c << 6) | (next & 0x3F);
            ++taken;
        }
        i += taken;
        // Complete sequences can still be refused: E0 80 AF decodes to 0x2F, below the minimum
        // 0x800, F4 90 80 80 to 0x110000, and ED A0 80 to the surrogate 0xD800.
        if (taken < length || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            continue;
        }
        AppendUtf16(out, c);
    }
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    AppendUtf16ToUtf8(out, utf16);
    return out;
}

void AppendUtf16ToUtf8(std::string &out, std::u16string_view utf16) {
    // This is only a lower bound: a unit outside ASCII may need up to three bytes, and the string
    // then grows as needed.
    out.reserve(out.size() + utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        if (utf16[i] < 0x80) {
            // A run of ASCII goes in at once.
            std::size_t end = i + 1;
            while (end < utf16.size() && utf16[end] < 0x80)
                ++end;
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            for (std::size_t k = i; k < end; ++k)
                out[at + (k - i)] = static_cast<char>(utf16[k]);
            // One short of the end, because the loop's own ++i takes the last step.
            i = end - 1;
            continue;
        }
        char32_t c = utf16[i];
        // The length is tested before the next unit is read, so a high surrogate at the very end
        // counts as unpaired and is replaced.
        if (IsHighSurrogate(c) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra ++i below skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
}

std::u16string_view CutUtf16(std::u16string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars)
        return text;
    std::size_t n = maxChars;
    // text[n] exists here because the text is longer than maxChars. If the cut falls between the
    // halves of a pair, both are dropped, so a limit of 1 on text that starts with a pair gives an
    // empty view.
    if (n > 0 && IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n]))
        --n;
    return text.substr(0, n);
}

} // namespace velmor
