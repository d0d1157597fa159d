// Text escaped for the markup the playlist files write (the bookmarks' XML export, the HTML
// view): one function, with what each kind of markup escapes given as data.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmor {

// A character written as text of its own (an entity or a character reference).
struct MarkupEntity {
    char16_t character;
    std::u16string_view text;
};

// The characters [first, last] the markup cannot hold or should not show.
struct MarkupRange {
    char16_t first;
    char16_t last;
};

struct MarkupEscapes {
    std::span<const MarkupEntity> entities;
    std::span<const MarkupRange> replaced; // each written as `replacement`
    std::u16string_view replacement;       // also for every unpaired surrogate
};

// XML attribute values: '"', '&', '\'', '<', '>' as entities; tab, CR and LF as character
// references (so a reader keeps them); the other control characters and U+FFFE, U+FFFF, which
// XML cannot hold, as a reference to U+FFFD.
inline constexpr MarkupEntity kXmlEntities[] = {
    {u'"', u"&quot;"}, {u'&', u"&amp;"}, {u'\'', u"&apos;"}, {u'<', u"&lt;"},
    {u'>', u"&gt;"},   {u'\t', u"&#9;"}, {u'\n', u"&#10;"},  {u'\r', u"&#13;"},
};
inline constexpr MarkupRange kXmlReplaced[] = {{0x00, 0x1F}, {0xFFFE, 0xFFFF}};
inline constexpr MarkupEscapes kXmlEscapes{kXmlEntities, kXmlReplaced, u"&#xFFFD;"};

// HTML content and attribute values: '&', '<', '>', '"', '\'' as entities; tab and line breaks
// kept; the other C0 controls, DEL and the C1 controls as U+FFFD itself.
inline constexpr MarkupEntity kHtmlEntities[] = {
    {u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}, {u'\'', u"&#39;"},
};
inline constexpr MarkupRange kHtmlReplaced[] = {
    {0x00, 0x08}, {0x0B, 0x0C}, {0x0E, 0x1F}, {0x7F, 0x9F}};
inline constexpr MarkupEscapes kHtmlEscapes{kHtmlEntities, kHtmlReplaced, u"\uFFFD"};

// text with every character of escapes.entities written as its text, every character of
// escapes.replaced and every unpaired surrogate as escapes.replacement; the rest, surrogate
// pairs included, as it stands. An entity wins over a range that holds the same character.
[[nodiscard]] std::u16string EscapeMarkup(std::u16string_view text, const MarkupEscapes &escapes);

} // namespace velmor
