// The markup escaping of MarkupEscape.h.
#include "playlist/MarkupEscape.h"

namespace velmor {
namespace {

// Walks the text one UTF-16 unit at a time and settles each by the first rule that fits: entity,
// surrogate pair, replacement, plain copy. The caller's tables decide what is escaped.
bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::u16string EscapeMarkup(std::u16string_view text, const MarkupEscapes &escapes) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const MarkupEntity *entity = nullptr;
        // Looked up before the ranges: XML's '\n' lies in 0x00 to 0x1F yet has to come out as
        // "&#10;".
        for (const MarkupEntity &e : escapes.entities) {
            if (e.character == c) {
                entity = &e;
                break;
            }
        }
        if (entity != nullptr) {
            out += entity->text;
            continue;
        }
        // Taking both units here keeps them from the surrogate test below; a high surrogate at the
        // end of the text falls through to it.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out.push_back(c);
            out.push_back(text[++i]);
            continue;
        }
        bool replaced = IsHighSurrogate(c) || IsLowSurrogate(c);
        for (const MarkupRange &range : escapes.replaced)
            replaced = replaced || (c >= range.first && c <= range.last);
        if (replaced)
            out += escapes.replacement;
        else
            out.push_back(c);
    }
    return out;
}

} // namespace velmor
