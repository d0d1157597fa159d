// Windows-style path text ('/' and '\\' both separate): joining, the file and directory parts,
// and the 260-character limit every path of the program keeps to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmor {

// Every path holds at most kPathMax - 1 characters (bytes for ANSI); longer ones are cut.
inline constexpr std::size_t kPathMax = 260;

// dir + '\\' + name (no doubled separator), cut at kPathMax - 1.
std::string JoinPath(std::string_view dir, std::string_view name);
std::u16string JoinPath(std::u16string_view dir, std::u16string_view name);
// The text after the last separator.
std::u16string_view FilePart(std::u16string_view path);
// The text before the last separator (empty when there is none).
std::u16string_view DirectoryPart(std::u16string_view path);
// '\\' or '/'.
[[nodiscard]] constexpr bool IsPathSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}
// "scheme://..." (an address, never a file on disk): two or more scheme characters (ASCII
// letters, digits, '+', '-', '.') before "://", so "C://x" stays a drive path.
[[nodiscard]] bool IsUrlPath(std::u16string_view path);
// "\\\\server\\..." (either separator).
[[nodiscard]] bool IsNetworkPath(std::u16string_view path);
// An ASCII letter and ':' first.
[[nodiscard]] bool HasDriveLetter(std::u16string_view path);
// "\\x", "\\\\server", "X:..." (drive-relative included: it is not relative to the ini directory).
bool IsAbsolutePath(std::string_view path);

} // namespace velmor
