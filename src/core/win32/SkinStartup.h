// The skin's part of the player's life: loaded after the configuration, reloaded by command
// 40291, chosen at random when `randskin` is on (at start and with every new item), and
// released at shutdown. UI thread.
#pragma once

#include "core/win32/StartupParts.h"
#include "commands/CommandTable.h"
#include "player/PlayerObserver.h"
#include "skin/win32/SkinRuntime.h"

#include <memory>

namespace velmor {

struct App;

// The skin reload command (main window command number).
inline constexpr int kCommandReloadSkin = cmd::kReloadSkin;
// Posted to the main window after every skin reload (message-interface code).
inline constexpr int kCodeSkinChanged = 3018;

class AppSkin final : public SkinPart, private PlayerObserver {
public:
    explicit AppSkin(App &app) : app_(app) {}
    ~AppSkin() override;
    AppSkin(const AppSkin &) = delete;
    AppSkin &operator=(const AppSkin &) = delete;

    // The random choice (with `randskin`), the package, the bitmaps and the cursors; from here on
    // a new item picks a random skin again.
    void Load() override;
    // The package and the bitmaps again from the current `skin`, then code 3018 is posted.
    void Reload() override;
    // The bitmaps freed, then the unpack directory and its clean-up record removed.
    void Release() override;

    // Null before Load.
    [[nodiscard]] SkinRuntime *Runtime() { return runtime_.get(); }

private:
    // PickRandomSkin: with `randskin` on, a random choice among the Skins directory's archives
    // and folders (or the built-in skin) becomes `skin`; true then.
    bool ChooseRandomSkinName();
    void OnPlaybackStarted(bool resetPosition) override;
    void PostToMain(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    App &app_;
    std::unique_ptr<SkinRuntime> runtime_;
    bool observing_ = false;
};

// Fills the skin's part of app (once the paths exist).
void InstallSkinPart(App &app);

} // namespace velmor
