// The bookmark file ("Velmor.bm": ANSI lines in pairs, path then title, only ever appended)
// and its XML export. Pure byte work; the player appends and reads the file through its file
// system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

struct Bookmark {
    std::string path;  // ANSI
    std::string title; // ANSI
};

// Room the readers give each line (bytes, terminator excluded): the bookmark menu reads paths
// with 259 and titles with 4095; the XML export both with 4095.
inline constexpr std::size_t kBookmarkMenuPathBytes = 259;
inline constexpr std::size_t kBookmarkLineBytes = 4095;

// "path\r\ntitle\r\n". Line breaks inside either text become blanks, so a bookmark never
// shifts the pairs after it.
[[nodiscard]] std::string FormatBookmark(std::string_view path, std::string_view title);

// The pairs of the file in order, each line cut to its room (the rest of a longer line is
// dropped, so the pairs stay in step); pairs with an empty line are left out. Lines end in
// CR LF or LF.
[[nodiscard]] std::vector<Bookmark> ParseBookmarks(std::span<const std::uint8_t> bytes,
                                                   std::size_t pathBytes = kBookmarkLineBytes,
                                                   std::size_t titleBytes = kBookmarkLineBytes);

// '"', '&', '\'', '<', '>' as entities; tab, CR and LF as character references (attribute
// values keep them); other control characters, which XML cannot hold, as U+FFFD. Works on
// UTF-16, so a multi-byte ANSI character is never split. The set is kXmlEscapes of
// playlist/MarkupEscape.h.
[[nodiscard]] std::u16string EscapeXml(std::u16string_view text);

// The export: the declaration with the code page ("windows-<n>"; "UTF-8" for 65001), no line
// feed after it, "<bookmarks>", one "<bookmark file=... title=.../>" line per bookmark (at most
// maxCount when it is > 0), "</bookmarks>" without a line feed. Lines end in LF alone. Texts
// stay in the ANSI code page.
[[nodiscard]] std::string FormatBookmarksXml(std::span<const Bookmark> bookmarks,
                                             unsigned codePage, int maxCount = 0);

} // namespace velmor
