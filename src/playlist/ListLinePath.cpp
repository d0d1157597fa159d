// The written form of a list entry's path.
#include "playlist/ListLinePath.h"

#include "playlist/M3u8Minimal.h"

namespace velmor {

// Tries the short form and undoes it as a check: with base "C:\Music", "c:\music\a.mp3" shortens
// to "a.mp3", resolves to "C:\Music\a.mp3", differs in case and stays whole.
std::u16string ListLinePath(std::u16string_view path, std::u16string_view baseDir) {
    if (baseDir.empty())
        return std::u16string(path);
    std::u16string relative = RelativeListPath(path, baseDir);
    const bool blank = relative.find_first_not_of(u" \t") == std::u16string::npos;
    if (blank || ResolveListPath(relative, baseDir) != path)
        return std::u16string(path);
    return relative;
}

} // namespace velmor
