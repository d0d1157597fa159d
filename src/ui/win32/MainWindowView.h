// The skinned main window: the Win32 side of MainWindowModel. It turns the window's messages
// (paint, mouse, cursor, timers, activation, keys) into the model's calls, gives the model the
// player, the settings, the string table and the skin's GDI side through the model's
// interfaces, and keeps the window's own state: its size and place in the four layouts, the
// window shape, always on top, the analyser child, the tool tips and the skin cursors.
#pragma once

#include "config/ConfigStore.h"
#include "player/Player.h"
#include "skin/win32/SkinRuntime.h"
#include "ui/MainWindowModel.h"
#include "ui/win32/MainCanvasGdi.h"
#include "ui/win32/MainToolTips.h"
#include "ui/win32/MainVisFeed.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace velmor::ui {

// Where a switched-off main window waits (still a visible window).
inline constexpr int kSwitchedOffY = -30000;

struct MainViewContext {
    HWND window;
    HINSTANCE instance;
    Player &player;
    ConfigStore &config;
    // The running skin (package and GDI side), or null before it loads.
    std::function<SkinRuntime *()> skin;
    // Built-in text of the resource module (a language pack's when loaded).
    std::function<std::u16string(int)> text;
    // The front end's menus: one of the main window's menus at a screen point, with the check
    // marks the window knows applied over the front end's own; the choice comes back as a
    // WM_COMMAND. The front end may run a modal menu loop inside.
    std::function<void(MainMenuKind menu, POINT screen, std::span<const MenuMark> marks)> showMenu;
    // The front end's minimize (the task-bar modes and the tray); shift: Shift was held.
    std::function<void(bool shift)> minimize;
};

// The settings the model reads, from the store.
[[nodiscard]] MainSettings ReadMainSettings(const ConfigStore &config);

// UI thread. Made once the main window exists; Start once the skin is loaded.
class MainWindowView final : private MainPlayerView,
                             private MainActions,
                             private MainTexts,
                             private TitleMeasure,
                             private PlayerObserver {
public:
    explicit MainWindowView(MainViewContext context);
    ~MainWindowView() override;
    MainWindowView(const MainWindowView &) = delete;
    MainWindowView &operator=(const MainWindowView &) = delete;

    // Finishes the window: its style, size, shape and place, the analyser child, the tool tips,
    // the first drawing of every element in the start-up order, and the timers. The window
    // stays hidden until ScheduleShow's message.
    void Start();
    // Shown at the message loop's first turn with the process's show command (`minimized`:
    // minimized, maximized: normal), by a posted message: a timer would wait at least its
    // 10 ms minimum. With `mw_open` off it stays hidden.
    void ScheduleShow(int showCommand);
    // Before the skin unloads at shutdown: the analyser stops drawing.
    void Release();

    // A message of the main window. True when handled (result set); false lets the window's
    // own table and the default procedure have it.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);
    // The front end changed a setting the window shows (a command, the menus): placed, sized
    // and drawn again.
    void SettingChanged(Key key);
    // A setting may have changed elsewhere (a command, a message-interface code, a plug-in):
    // the settings are read again and what shows them redrawn.
    void RefreshSettings();
    // After a skin reload: fonts measured again, cursors, window shape, complete redraw.
    void SkinReloaded();
    // The song title looked up again from the current playlist entry.
    void RefreshTitle();
    // Message-interface code 627 (skin cursors off or on) and 602 (a tool's text).
    void SuppressSkinCursors(bool suppressed) { model_->SetSkinCursorsSuppressed(suppressed); }
    bool SetToolTipText(int tool, std::u16string text) {
        return tips_.SetPluginText(tool, std::move(text));
    }

    [[nodiscard]] MainLayout Layout() const;
    [[nodiscard]] const MainFace &Face() const { return model_->Face(); }

private:
    // ---- MainPlayerView ----
    PlayState State() override;
    std::int64_t ElapsedMs() override;
    int LengthSeconds() override;
    bool IsStream() override;
    // ---- MainActions ----
    void Command(MainCommand command) override;
    void SetVolume(int volume) override;
    void SetBalance(int balance) override;
    int Seek(std::int64_t ms) override;
    void StopPlayback() override;
    void Minimize(bool shift) override;
    void CloseProgram() override;
    void OpenMenu(const MenuRequest &request) override;
    void SettingChanged(MainSetting setting, int value) override;
    void ToggleVisPlugin() override;
    void StartTimer(MainTimer timer, int ms) override;
    void StopTimer(MainTimer timer) override;
    void BringToFront() override;
    void DragWindow(DragPhase phase, int x, int y) override;
    void SettleAfterShade() override;
    void SetCursor(std::optional<int> slot) override;
    // ---- MainTexts, TitleMeasure ----
    std::u16string Text(MainText id) override;
    int Width(std::u16string_view text) override;
    // ---- PlayerObserver ----
    void OnPlaybackChanged(ChangeKind kind) override;
    void OnPlaybackStarted(bool resetPosition) override;
    void OnPlayStateShown(PlayStatus status) override;
    void OnTimeShown(int seconds) override;
    void OnTitleInvalidated() override;
    void OnPlaylistChanged() override;

    void Mouse(LPARAM lParam, WPARAM wParam, MouseAction action);
    [[nodiscard]] PixelPoint SkinPoint(LPARAM lParam) const;
    [[nodiscard]] bool MouseSettling() const;
    void OnPositionTick();
    void TakeStreamInfo();
    void ApplyLayout();
    void ApplyAlwaysOnTop();
    void ApplyMainWindowOpen();
    void ShowNow();
    void OpenPendingMenu();
    void UpdateVisVisibility();

    MainViewContext context_;
    MainCanvasGdi canvas_;
    MainVisFeed vis_;
    MainToolTips tips_;
    std::unique_ptr<MainWindowModel> model_;

    bool started_ = false;
    bool shaped_ = false; // a window region of the skin is set
    int showCommand_ = SW_SHOWNORMAL;
    bool releasingCapture_ = false;
    bool minimized_ = false;
    DWORD settleUntil_ = 0;
    bool settling_ = false;
    int actionDepth_ = 0; // inside a model action: the player's echo is not fed back
    PlayStatus shownStatus_ = PlayStatus::Stopped;
    bool startPending_ = false;
    std::optional<MenuRequest> pendingMenu_;

    // The window drag, in screen pixels.
    POINT dragCursor_{};
    POINT dragWindow_{};
};

} // namespace velmor::ui
