// Shell shortcuts (.lnk) resolved through the shell link object.
#pragma once

#include "playlist/PlaylistLoader.h"

#include <windows.h>

namespace velmor {

// Call on a thread with COM initialised. owner: the window the shell may show its search
// dialog over; without one the shell asks nothing.
class ShortcutResolverWin32 final : public ShortcutResolver {
public:
    explicit ShortcutResolverWin32(HWND owner = nullptr) : owner_(owner) {}
    std::optional<std::u16string> Resolve(std::u16string_view shortcut) override;

private:
    HWND owner_;
};

} // namespace velmor
