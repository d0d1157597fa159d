// The skin's places in the player's life: loaded after the configuration, reloaded by command
// 40291, chosen at random when `randskin` is on, and released at shutdown. UI thread.
#pragma once

namespace velmor {

struct App;

// The skin reload command (main window command number).
inline constexpr int kCommandReloadSkin = 40291;
// Posted to the main window after every skin reload (message-interface code).
inline constexpr int kCodeSkinChanged = 3018;

// Start-up, after the configuration is read: the random choice (when `randskin` is on), the
// package, the bitmaps and the cursors.
void StartSkin(App &app);
// Command 40291: the package and the bitmaps again from the current `skin`, then code 3018.
void ReloadSkin(App &app);
// PickRandomSkin: with `randskin` on, a random choice among the Skins directory's archives
// and folders (or the built-in skin) becomes `skin`, and command 40291 is posted.
void PickRandomSkin(App &app);
// Shutdown: the bitmaps freed, then the unpack directory and its clean-up record removed.
void StopSkin(App &app);

} // namespace velmor
