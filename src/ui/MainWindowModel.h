// The main window's behaviour without a window: mouse dispatch with capture and pressed looks,
// the three sliders, the clutter bar, the song title and its scrolling, the time, rate and
// status displays, double-clicks, right-click menus and cursors. It reads the player through
// MainPlayerView, acts through MainActions and draws through MainCanvas; the Win32 window
// turns its messages into these calls (mouse positions halved at double size first).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/MainCommands.h"
#include "ui/MainFace.h"
#include "ui/MainGeometry.h"
#include "ui/MainHitTable.h"
#include "ui/MainSettings.h"
#include "ui/SongTitle.h"

namespace velmor::ui {

// MainMouseEvent's action argument.
enum class MouseAction : int { CaptureLost = -2, Released = -1, Moved = 0, Pressed = 1 };

// The key state that comes with mouse input.
inline constexpr unsigned kKeyShift = 1;
inline constexpr unsigned kKeyCtrl = 2;
inline constexpr unsigned kKeyLeftButton = 4;
inline constexpr unsigned kKeyMiddleButton = 8;

enum class PlayState : int { Stopped, Playing, Paused };

// The window's timers and their numbers.
enum class MainTimer : int {
    Position = 38,   // every 100 ms while playing: time, position knob, stream information
    Scroll = 39,     // every 200 ms while "autoscrollname" bit 0 is on
    MenuButton = 40, // once, 155 ms after the main menu button was pressed
    ForcedTime = 42, // never started: sent directly for a forced time refresh
};
inline constexpr int kPositionTimerMs = 100;
inline constexpr int kScrollTimerMs = 200;
inline constexpr int kMenuButtonTimerMs = 155;

// The string-table texts the window shows.
enum class MainText : int {
    OptionsHint = 353,
    AlwaysOnTopOffHint = 354,
    AlwaysOnTopOnHint = 355,
    InfoHint = 356,
    DoubleSizeOffHint = 357,
    DoubleSizeOnHint = 358,
    VisualizationHint = 359,
    PositionReadout = 360,
    VolumeReadout = 361,
    BalanceReadout = 362,
    BalanceCentre = 363,
    BalanceLeft = 364,
    BalanceRight = 365,
};

// What the window needs to know of playback. UI thread.
class MainPlayerView {
public:
    virtual ~MainPlayerView() = default;
    [[nodiscard]] virtual PlayState State() = 0;
    // The output time of the playing item in ms.
    [[nodiscard]] virtual std::int64_t ElapsedMs() = 0;
    // The playing item's length in seconds; 0 or less: not known.
    [[nodiscard]] virtual int LengthSeconds() = 0;
    [[nodiscard]] virtual bool IsStream() = 0;
};

enum class DragPhase : int { Begin, Move, End, Cancel };

struct MenuMark {
    MainCommand command;
    bool checked;
    friend bool operator==(const MenuMark &, const MenuMark &) = default;
};
struct MenuRequest {
    MainMenuKind menu = MainMenuKind::Main;
    bool atMouse = true; // else at point
    PixelPoint point{};  // window pixels (already doubled at double size)
    std::vector<MenuMark> marks;
    friend bool operator==(const MenuRequest &, const MenuRequest &) = default;
};

// What the window does. UI thread; none of these may call back into the model.
class MainActions {
public:
    virtual ~MainActions() = default;
    // A WM_COMMAND number for the player's command table.
    virtual void Command(MainCommand command) = 0;
    virtual void SetVolume(int volume) = 0;   // 0-255
    virtual void SetBalance(int balance) = 0; // -127..127
    // Seeks the playing item; a negative answer means playback refused it.
    [[nodiscard]] virtual int Seek(std::int64_t ms) = 0;
    virtual void StopPlayback() = 0;
    // The minimize button; shift tells the minimize handling that Shift was held.
    virtual void Minimize(bool shift) = 0;
    // The close button without Shift: the program closes.
    virtual void CloseProgram() = 0;
    virtual void OpenMenu(const MenuRequest &request) = 0;
    // A setting the window changed itself ("timeleftmode": also the marks of 40037/40038;
    // "sa": also tell the visualization thread and refresh its preferences page).
    virtual void SettingChanged(MainSetting setting, int value) = 0;
    // Stop the visualization plug-in if it runs, else start it.
    virtual void ToggleVisPlugin() = 0;
    virtual void StartTimer(MainTimer timer, int ms) = 0;
    virtual void StopTimer(MainTimer timer) = 0;
    virtual void BringToFront() = 0;
    // The window drag of the docking code, in skin pixels of this window.
    virtual void DragWindow(DragPhase phase, int x, int y) = 0;
    // After a windowshade toggle by double-click: update the window at once and drop the mouse
    // input of the next 200 ms.
    virtual void SettleAfterShade() = 0;
    // The skin cursor slot to show, or the system arrow.
    virtual void SetCursor(std::optional<int> slot) = 0;
};

// The texts of the string table (the resource module's, a language pack's when one is loaded).
class MainTexts {
public:
    virtual ~MainTexts() = default;
    [[nodiscard]] virtual std::u16string Text(MainText id) = 0;
};

struct MainWindowDeps {
    MainPlayerView &player;
    MainActions &actions;
    MainCanvas &canvas;
    TitleMeasure &measure;
    MainTexts &texts;
    std::u16string productName; // the empty title shows "name version"
    std::u16string version;
};

// UI thread only.
class MainWindowModel {
public:
    MainWindowModel(MainWindowDeps deps, const MainSettings &settings, int volume, int balance);

    [[nodiscard]] const MainFace &Face() const { return face_; }
    [[nodiscard]] const MainSettings &Settings() const { return settings_; }

    // Creation: every element once in the start-up order, presented together; starts the
    // scroll timer when scrolling is on.
    void DrawInitial();
    // The complete redraw (after stop, skin reload, layout change).
    void Redraw();

    // A setting changed elsewhere (commands, the preferences, the message interface); redraws
    // what shows it. A layout change redraws everything (after the window has its new size).
    void ApplySettings(const MainSettings &settings);
    void SetVolume(int volume);
    void SetBalance(int balance);
    void SetActive(bool foreground);
    void SetMinimized(bool minimized);
    // Message-interface code 627.
    void SetSkinCursorsSuppressed(bool suppressed);

    // The title shown for the current item (length in seconds, below 0 not known).
    void SetSongTitle(std::u16string title, int lengthSeconds, int playlistIndex,
                      bool isCurrentItemTitle);
    // The TrueType font changed (skin reload): measure the title again.
    void RemeasureTitle();
    void ShowTemporaryTitle(std::u16string text);
    void RestoreTitle();

    // The input's information callback; values below 0 keep the last ones. Shown by the next
    // position tick.
    void SetStreamInfo(int bitrateKbps, int sampleRateKhz, int channels);
    void SetSynchronized(bool synchronized);

    // Playback events, each after the player's state has changed (State() already tells the
    // new one); a new item's SetSongTitle comes before its PlaybackStarted.
    void PlaybackStarted();
    void PlaybackPaused(bool paused);
    void PlaybackStopped();

    void OnTimer(MainTimer timer);
    // A key typed while the window has the focus (the alternative title bar's sequence).
    void KeyTyped(char16_t key);

    void MainMouseEvent(int x, int y, MouseAction action, unsigned keys);
    void MainDoubleClick(int x, int y, unsigned keys);
    void MainRightClick(int x, int y, unsigned keys);
    void SetMainCursor(int x, int y);

private:
    struct MouseInput {
        int x, y;
        MouseAction action;
        unsigned keys;
    };
    enum class Capture {
        None,
        PositionBar,
        Volume,
        Balance,
        SongTitle,
        ClutterBar,
        MainMenuButton,
        Push, // a button that acts on release: pushed_ says which
        WindowDrag,
    };
    enum class Push {
        About,
        Repeat,
        Eject,
        Shuffle,
        EqualizerToggle,
        PlaylistToggle,
        Previous,
        Play,
        Pause,
        Stop,
        Next,
        Minimize,
        WindowshadeButton,
        Close,
    };
    using Handler = bool (MainWindowModel::*)(const MouseInput &);

    [[nodiscard]] bool Shade() const { return settings_.windowshade != 0; }
    [[nodiscard]] bool PositionBarActive();

    bool HandlePositionBar(const MouseInput &e);
    bool HandleVolume(const MouseInput &e);
    bool HandleBalance(const MouseInput &e);
    bool HandleSongTitle(const MouseInput &e);
    bool HandleClutterBar(const MouseInput &e);
    bool HandleTimeVisShadeTransport(const MouseInput &e);
    bool HandleAbout(const MouseInput &e);
    bool HandleRepeat(const MouseInput &e);
    bool HandleEject(const MouseInput &e);
    bool HandleShuffle(const MouseInput &e);
    bool HandleToggles(const MouseInput &e);
    bool HandleTransport(const MouseInput &e);
    bool HandleTitleButtons(const MouseInput &e);
    bool HandleWindowDrag(const MouseInput &e);

    bool HandlePush(const MouseInput &e, Push push);
    [[nodiscard]] bool PushInside(Push push, int x, int y) const;
    void SetPushLook(Push push, bool pressed);
    void ActPush(Push push, unsigned keys);

    void ApplyVolume(int x);
    void ApplyBalance(int x);
    void UpdateSeek(int x);
    void EndSeek(bool seek);
    void UpdateClutter(int x, int y);
    void EndClutter();
    void ActClutter(ClutterButton button);
    void CancelMenuButton();

    void ToggleTimeMode();
    void CycleVis();
    void ChangeSetting(MainSetting setting, int value);

    void RebuildTitle(bool draw = true);
    void DrawTitle();
    void ScrollTitleBy(long long pixels);
    void ScrollTick();
    void TimeTick(bool forced);
    void ApplyStreamInfo();
    [[nodiscard]] PlayLook PlayingLook() const;
    void UpdateActiveLook();
    void SyncFaceWithSettings();
    void DrawClutterBar();
    [[nodiscard]] std::u16string Text(MainText id) { return deps_.texts.Text(id); }

    MainWindowDeps deps_;
    MainSettings settings_;
    MainFace face_;

    Capture capture_ = Capture::None;
    Push pushed_ = Push::About;
    bool pushedLook_ = false;
    int grab_ = 0;  // slider grab offset
    int lastX_ = 0; // song title drag
    bool menuTimerPending_ = false;
    int seekLength_ = 0; // seconds, > 0 while seeking
    std::int64_t seekTargetMs_ = 0;
    bool lastPressCycledVis_ = false;

    std::u16string songTitle_;
    int songLength_ = -1;
    int songIndex_ = -1;
    bool songIsCurrent_ = false;
    TitleScroll scroll_;
    int titleOffset_ = 0;
    int titlePause_ = 0;
    std::optional<std::u16string> temporaryTitle_;
    bool clutterHint_ = false;
    bool lastTitleTrueType_ = true;

    bool foreground_ = true;
    bool minimized_ = false;
    bool cursorsSuppressed_ = false;

    TimeFace shownTime_;
    int shownLength_ = 0;
    int pausedTicks_ = 0;
    bool blinkBlank_ = false;

    bool infoPending_ = false;
    int pendingKbps_ = 0;
    int pendingKhz_ = 0;
    int pendingChannels_ = 0;
    bool synchronized_ = true;

    std::size_t sequenceMatched_ = 0;
};

} // namespace velmor::ui
