// The host paths and the folder walk of HostFiles.h.
#include "platform/native/HostFiles.h"

#include "base/Text.h"

#include <system_error>

namespace velmor {

namespace stdfs = std::filesystem;

// Turns UTF-16 paths into host paths and lists a single folder level without descending, handing
// each name back as UTF-16.
stdfs::path HostPath(std::u16string_view path) {
    std::string utf8 = Utf16ToUtf8(path);
    for (char &c : utf8) {
        if (c == '\\')
            c = '/';
    }
    return stdfs::path(utf8);
}

bool WalkHostFolder(
    const stdfs::path &folder,
    const std::function<void(std::u16string name, const stdfs::directory_entry &)> &visit) {
    std::error_code ec;
    stdfs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    // On an error increment(ec) fills ec, which ends the loop, so a listing that breaks off still
    // reaches return true.
    for (; !ec && it != stdfs::directory_iterator(); it.increment(ec))
        visit(Utf8ToUtf16(it->path().filename().string()), *it);
    return true;
}

} // namespace velmor
