// The orders the playlist sorts by: natural comparison of names (digit runs compare as
// numbers), of titles (case and width ignored), and of paths (folder first, then file name).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// Compares two texts ignoring case and character width; <0, 0 or >0. The Win32 side passes
// the user locale's comparison; FoldedCompare is the built-in one.
using TextCollator = std::function<int(std::u16string_view, std::u16string_view)>;

// Case and width folding for the letters this player meets (ASCII, Latin-1, Cyrillic, the
// full-width forms), then code-unit order.
[[nodiscard]] int FoldedCompare(std::u16string_view a, std::u16string_view b);

// Digit value of c (ASCII and full-width digits), or -1.
[[nodiscard]] int NaturalDigit(char16_t c);

// Digit runs compare by value whatever their length (leading zeros ignored: "007" equals
// "7"); a digit sorts before a non-digit; other characters are upper-cased and compared low
// byte first; the text that ends first is less. <0, 0 or >0.
[[nodiscard]] int NaturalCompare(std::u16string_view a, std::u16string_view b);
// As NaturalCompare, but runs of non-digits compare as whole runs through collate.
[[nodiscard]] int NaturalCompareTitles(std::u16string_view a, std::u16string_view b,
                                       const TextCollator &collate);

// The text after the last '\\' or '/' (all of path when there is none).
[[nodiscard]] std::u16string_view PathFileName(std::u16string_view path);
// The folder part that sort kind 2 orders by: the text before the last '\\', or nullopt when
// there is none (no backslash, or only one at the start).
[[nodiscard]] std::optional<std::u16string_view> PathFolderPart(std::u16string_view path);
// PathFolderPart and PathFileName in one backward scan.
struct PathParts {
    std::optional<std::u16string_view> folder;
    std::u16string_view fileName;
};
[[nodiscard]] PathParts SplitPath(std::u16string_view path);
// Sort kind 2: paths without a folder part (no backslash, or only one at the start) come
// first, ordered by file name; others by folder part, then by file name.
[[nodiscard]] bool PathLess(std::u16string_view a, std::u16string_view b);

// Sort keys: byte strings whose plain byte order (memcmp, shorter first on a tie) is the order
// of NaturalCompare, of NaturalCompareTitles with FoldedCompare, and of PathLess. Appended to
// out, so many keys can share one buffer.
void AppendNaturalKey(std::string &out, std::u16string_view text);
void AppendTitleKey(std::string &out, std::u16string_view text);
void AppendPathKey(std::string &out, std::u16string_view path);

} // namespace velmor
