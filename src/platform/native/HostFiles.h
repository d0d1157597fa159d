// The host's files as the native build's file access sees them: the platform-free code's
// Windows-style paths on the host, and the one walk over a host folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velmor {

// path as the host names it: UTF-8, with every backslash taken as '/'.
[[nodiscard]] std::filesystem::path HostPath(std::u16string_view path);

// Calls visit with each entry's name (UTF-16) and the entry, in the order the host lists them,
// until the listing ends or fails. False when the folder could not be opened (nothing visited);
// a failure part-way keeps what was visited. Links are not followed here: visit decides.
bool WalkHostFolder(const std::filesystem::path &folder,
                    const std::function<void(std::u16string name,
                                             const std::filesystem::directory_entry &)> &visit);

} // namespace velmor
