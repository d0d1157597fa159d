// The front end around the main window: the menus (101 and 256, the dynamic skin and bookmark
// items, the system menu), the commands that are the windows' rather than the player's, the
// accelerators, the mouse wheel, the tray icon and the dialogs. The main window hands it its
// messages first and its WM_COMMANDs after the player. UI thread.
#pragma once

#include "config/ConfigKeys.h"
#include "core/CommandRules.h"
#include "core/win32/CommandDialogs.h"
#include "core/win32/TrayIcon.h"
#include "ipc/PlayerMessageHost.h"
#include "player/PlayerObserver.h"
#include "playlist/Bookmarks.h"
#include "ui/MainHitTable.h"
#include "ui/MainWindowModel.h"

#include <windows.h>

#include <functional>
#include <span>
#include <vector>

namespace velmor {

struct App;

class FrontEnd final : public WindowCodes, private PlayerObserver {
public:
    explicit FrontEnd(App &app);
    ~FrontEnd();
    FrontEnd(const FrontEnd &) = delete;
    FrontEnd &operator=(const FrontEnd &) = delete;

    // The main window exists: the menus are loaded, the main popup menu goes into its system
    // menu, and the tray icon follows `taskbar`.
    void Attach(HWND main);
    // The shutdown: the menus are destroyed (the tray icon is the tray part's).
    void Detach();

    // The messages the front end answers before the window's own table; true when handled.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);
    // A WM_COMMAND the player did not take (notifyCode 1 for accelerators); true when handled.
    bool Command(int id, int notifyCode);

    // ---- for the main window ----
    // One of the main window's menus at a screen point with the model's check marks; the choice
    // comes back as a WM_COMMAND.
    void ShowMenu(ui::MainMenuKind kind, POINT screen, std::span<const ui::MenuMark> marks = {});
    // The minimize button; shift: Shift was held.
    void Minimize(bool shift);
    // Told after every setting a command changed that the window shows.
    void SetSettingListener(std::function<void(Key)> listener) { settingChanged_ = std::move(listener); }

    TrayIcon &Tray() { return *tray_; }
    CommandDialogs &Dialogs() { return dialogs_; }
    HMENU MainPopup() const { return mainPopup_; }

    // ---- WindowCodes (codes 617, 280, 281, 360, 362) ----
    bool ApplyAccelerators(const KeyMessage &message) override;
    int ChangeMenuOffset(int change) override;
    std::uintptr_t MenuHandle(std::intptr_t which) override;
    std::uintptr_t AskAddress(std::uintptr_t owner) override;
    void OpenFilesReplacing(std::uintptr_t owner) override;
    void ShowButtonMenu(int button) override;
    void SetJumpMatcher(std::uintptr_t matcher) override;

private:
    using Handler = bool (*)(FrontEnd &, int id);
    struct CommandHandlerRow {
        int id;
        Handler handler;
    };
    static const CommandHandlerRow kHandlers[];

    // ---- PlayerObserver ----
    void OnCaptionChanged(std::u16string_view caption) override;

    HMENU SubMenu(int position) const;
    void ShowPopup(HMENU menu, POINT screen, HWND owner = nullptr);
    void OnInitMenuPopup(HMENU menu);
    void UpdateMarks(HMENU menu);
    void FillSkinMenu(HMENU menu);
    void FillBookmarkMenu(HMENU menu, int firstPosition);
    bool ChooseSkin(int id);
    bool PlayBookmark(int id);
    bool PassOn(HWND window, int id);
    bool TranslateKey(HWND window, const MSG &msg);
    void OnWheel(int delta, bool middle);
    void ToggleSetting(Key key);
    void SetSetting(Key key, int value);
    void OpenAddressFromSettings(const char *key, std::u16string_view fallback);
    bool KeyHeld(int key) const;

    // The handlers of the windows' rows.
    static bool Exit(FrontEnd &self, int id);
    static bool Preferences(FrontEnd &self, int id);
    static bool Toggle(FrontEnd &self, int id);
    static bool OpenAddress(FrontEnd &self, int id);
    static bool ToggleWindow(FrontEnd &self, int id);
    static bool TimeMode(FrontEnd &self, int id);
    static bool About(FrontEnd &self, int id);
    static bool MainMenu(FrontEnd &self, int id);
    static bool NextWindow(FrontEnd &self, int id);
    static bool JumpTime(FrontEnd &self, int id);
    static bool JumpFile(FrontEnd &self, int id);
    static bool MainWindow(FrontEnd &self, int id);
    static bool ReloadSkin(FrontEnd &self, int id);
    static bool NewInstance(FrontEnd &self, int id);
    static bool WebPage(FrontEnd &self, int id);
    static bool MinimizeCommand(FrontEnd &self, int id);

    App &app_;
    HWND main_ = nullptr;
    HMENU context_ = nullptr; // menu 101
    HMENU frames_ = nullptr;  // menu 256
    HMENU mainPopup_ = nullptr;
    int menuOffset_ = 0;
    std::unique_ptr<TrayIcon> owned_; // until handed to App::parts
    TrayIcon *tray_ = nullptr;
    CommandDialogs dialogs_;
    std::vector<SkinMenuItem> skins_;
    std::vector<Bookmark> bookmarks_;
    std::function<void(Key)> settingChanged_;
    bool lateStartDone_ = false;
};

} // namespace velmor
