// UTF-16 paths for modules that take ANSI text: the system code page, or the short (8.3) form
// of the path when the code page cannot hold its name.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// The buffer the ANSI path fills, terminator included (bytes).
inline constexpr std::size_t kAnsiPathBuffer = 1040;

// The short form of a path; nullopt when there is none (no such file, no 8.3 names).
using ShortPathLookup = std::function<std::optional<std::u16string>(std::u16string_view)>;

// The path in the ANSI code page, at most kAnsiPathBuffer - 1 bytes. A URL is converted as it
// is; a file path that does not survive the round trip through the code page is replaced by
// its short form (converted), and by the lossy conversion when there is no short form.
[[nodiscard]] std::string ToAnsiPath(std::u16string_view path, const ShortPathLookup &shortPath);

} // namespace velmor
