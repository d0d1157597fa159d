// The rule by which every playlist writer turns an entry's path into the path it writes: the
// short form relative to the list's base folder only where it reads back as the same path.
#pragma once

#include <string>
#include <string_view>

namespace velmor {

// The path as a list file holds it, for reading back against baseDir with ResolveListPath:
// RelativeListPath(path, baseDir) when that form is not blank (blanks and tabs only) and
// resolving it against baseDir gives path again, character for character (so a list read back
// holds the very entries written); path unchanged otherwise (also with an empty baseDir). So "C:\Base\\x" (a doubled separator) and
// "C:\Base\M:x" (a colon after the base) are written whole, never as "\x" or "M:x".
[[nodiscard]] std::u16string ListLinePath(std::u16string_view path, std::u16string_view baseDir);

} // namespace velmor
