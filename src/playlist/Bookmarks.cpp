// The bookmark file and its XML export of Bookmarks.h.
#include "playlist/Bookmarks.h"

#include "platform/CodePage.h"
#include "playlist/MarkupEscape.h"

#include <algorithm>

namespace velmor {
namespace {

// Each break character becomes its own blank, so a CR LF pair leaves two.
std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

std::u16string AttributeValue(std::string_view ansi) {
    return EscapeXml(AnsiToWide(ansi));
}

} // namespace

std::string FormatBookmark(std::string_view path, std::string_view title) {
    return OneLine(path) + "\r\n" + OneLine(title) + "\r\n";
}

std::vector<Bookmark> ParseBookmarks(std::span<const std::uint8_t> bytes, std::size_t pathBytes,
                                     std::size_t titleBytes) {
    std::vector<std::string> lines;
    std::string_view rest(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    while (!rest.empty()) {
        // Without a line feed, end is npos and substr takes the whole rest, so an unterminated
        // last line still counts.
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Empty lines are kept, since dropping one would shift every later pair.
        lines.emplace_back(line);
    }
    std::vector<Bookmark> bookmarks;
    // A path without a title line after it, at the end of the file, is ignored.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        Bookmark bookmark{lines[i].substr(0, pathBytes), lines[i + 1].substr(0, titleBytes)};
        if (bookmark.path.empty() || bookmark.title.empty())
            continue;
        bookmarks.push_back(std::move(bookmark));
    }
    return bookmarks;
}

std::u16string EscapeXml(std::u16string_view text) {
    return EscapeMarkup(text, kXmlEscapes);
}

std::string FormatBookmarksXml(std::span<const Bookmark> bookmarks, unsigned codePage,
                               int maxCount) {
    // codePage only fills the declaration. The texts are converted by WideToAnsi, which is not
    // given it, so the caller must pass the page that conversion uses.
    const std::string encoding =
        codePage == 65001 ? std::string("UTF-8") : "windows-" + std::to_string(codePage);
    std::string out = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
    out += "<bookmarks>\n";
    int written = 0;
    for (const Bookmark &bookmark : bookmarks) {
        // The limit counts lines written, not bookmarks seen: with maxCount 2 and an incomplete
        // first bookmark, the second and third are exported.
        if (maxCount > 0 && written == maxCount)
            break;
        if (bookmark.path.empty() || bookmark.title.empty())
            continue;
        out += "<bookmark file=\"";
        // Escaping happens on the wide text in AttributeValue; only the finished value goes back
        // to ANSI.
        out += WideToAnsi(AttributeValue(bookmark.path));
        out += "\" title=\"";
        out += WideToAnsi(AttributeValue(bookmark.title));
        out += "\"/>\n";
        ++written;
    }
    out += "</bookmarks>";
    return out;
}

} // namespace velmor
