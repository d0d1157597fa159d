// The one-shot HTML view of the playlist: a UTF-8 page with the list's statistics and one line
// per entry. Every text it writes is escaped, so a title shows as text whatever it holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmor {

struct HtmlEntry {
    std::u16string title;
    std::int32_t lengthSeconds = -1; // negative: unknown
};

// Text escaped for HTML content and attribute values: '&', '<', '>', '"', '\'' as entities,
// control characters other than tab and line breaks as U+FFFD, unpaired surrogates as U+FFFD
// (kHtmlEscapes of playlist/MarkupEscape.h); the result in UTF-8.
[[nodiscard]] std::string EscapeHtml(std::u16string_view text);

// The statistics of the view (all lengths in seconds).
struct HtmlStatistics {
    std::int64_t total = 0;       // sum of the known lengths
    std::int32_t noLength = 0;    // entries without a length
    std::int32_t known = 0;       // entries with one
    std::int64_t average = 0;     // total / known
    std::int64_t estimate = 0;    // total + noLength * total / known
};
[[nodiscard]] HtmlStatistics ComputeHtmlStatistics(std::span<const HtmlEntry> entries);

// The page, line feeds written as CR LF. htmlPath is the page's own path (its save link).
[[nodiscard]] std::string FormatHtmlView(std::span<const HtmlEntry> entries,
                                         std::u16string_view htmlPath);

} // namespace velmor
