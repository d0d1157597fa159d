// Where the main window's controls lie, as data: the hit areas of normal and windowshade mode,
// the buttons inside the transport and clutter bar, and the areas of the context menus, the
// cursors, the double-clicks and the tool tips. Unscaled skin pixels from the window's top-left
// (the Win32 side halves mouse positions at double size first); every bound is inclusive.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/MainCommands.h"

namespace velmor::ui {

struct SkinRect {
    int left, top, right, bottom; // inclusive

    [[nodiscard]] constexpr bool Contains(int x, int y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

enum class MainControl : int {
    MainMenuButton,
    Minimize,
    WindowshadeButton,
    Close,
    ClutterBar, // the bar's zone; its five buttons are kClutterRows
    TimeDisplay,
    Visualization,
    SongTitle,
    Volume,
    Balance,
    EqualizerToggle,
    PlaylistToggle,
    PositionBar,
    Transport, // the five transport buttons together (in windowshade mode with eject)
    Eject,
    Shuffle,
    Repeat,
    About,
};

struct HitRow {
    MainControl control;
    SkinRect area;
};

// Normal mode (275x116). Where two areas touch, the dispatch order of the model decides.
inline constexpr HitRow kNormalHitRows[] = {
    {MainControl::MainMenuButton, {5, 3, 17, 13}},
    {MainControl::Minimize, {244, 3, 253, 12}},
    {MainControl::WindowshadeButton, {254, 3, 262, 12}},
    {MainControl::Close, {264, 3, 272, 12}},
    {MainControl::ClutterBar, {9, 20, 19, 65}},
    {MainControl::TimeDisplay, {36, 26, 96, 39}},
    {MainControl::Visualization, {27, 40, 99, 61}},
    {MainControl::SongTitle, {117, 24, 266, 35}},
    {MainControl::Volume, {107, 58, 175, 66}},
    {MainControl::Balance, {177, 58, 215, 66}},
    {MainControl::EqualizerToggle, {219, 58, 242, 70}},
    {MainControl::PlaylistToggle, {242, 58, 265, 70}},
    {MainControl::PositionBar, {18, 73, 263, 81}},
    {MainControl::Transport, {15, 87, 130, 106}},
    {MainControl::Eject, {136, 89, 158, 105}},
    {MainControl::Shuffle, {165, 90, 209, 102}},
    {MainControl::Repeat, {210, 90, 239, 102}},
    {MainControl::About, {253, 91, 265, 105}},
};

// Windowshade mode (275x14): the title buttons as in normal mode and four controls of its own.
inline constexpr HitRow kShadeHitRows[] = {
    {MainControl::MainMenuButton, {5, 3, 17, 13}},
    {MainControl::Minimize, {244, 3, 253, 12}},
    {MainControl::WindowshadeButton, {254, 3, 262, 12}},
    {MainControl::Close, {264, 3, 272, 12}},
    {MainControl::TimeDisplay, {129, 3, 157, 9}},
    {MainControl::Visualization, {78, 4, 116, 11}},
    {MainControl::PositionBar, {228, 3, 242, 12}},
    {MainControl::Transport, {168, 2, 224, 11}},
};

// The area of a control in one mode; none when the mode has no such control.
[[nodiscard]] std::optional<SkinRect> AreaOf(MainControl control, bool shade);
[[nodiscard]] bool InArea(MainControl control, bool shade, int x, int y);

// The transport buttons; Eject is a transport button only in windowshade mode.
enum class TransportButton : int { None, Previous, Play, Pause, Stop, Next, Eject };

// The commands of a transport button, plain and with a modifier held (Ctrl wins over Shift).
struct TransportCommands {
    TransportButton button;
    MainCommand plain, shift, ctrl;
};
inline constexpr TransportCommands kTransportCommands[] = {
    {TransportButton::Previous, MainCommand::Previous, MainCommand::BackFiveSeconds,
     MainCommand::StartOfList},
    {TransportButton::Play, MainCommand::Play, MainCommand::ShiftPlay, MainCommand::CtrlPlay},
    {TransportButton::Pause, MainCommand::Pause, MainCommand::ShiftPause,
     MainCommand::CtrlPause},
    {TransportButton::Stop, MainCommand::Stop, MainCommand::FadeOutStop,
     MainCommand::StopAfterCurrent},
    {TransportButton::Next, MainCommand::Next, MainCommand::ForwardFiveSeconds,
     MainCommand::EndOfList},
    {TransportButton::Eject, MainCommand::OpenFile, MainCommand::OpenFolder,
     MainCommand::OpenAddress},
};
[[nodiscard]] MainCommand TransportCommand(TransportButton button, bool shift, bool ctrl);

// The x span of each button inside the transport area.
struct TransportSpan {
    TransportButton button;
    int left, right;
};
inline constexpr TransportSpan kNormalTransportSpans[] = {
    {TransportButton::Previous, 15, 37}, {TransportButton::Play, 38, 59},
    {TransportButton::Pause, 60, 83},    {TransportButton::Stop, 84, 106},
    {TransportButton::Next, 107, 130},
};
inline constexpr TransportSpan kShadeTransportSpans[] = {
    {TransportButton::Previous, 168, 175}, {TransportButton::Play, 176, 185},
    {TransportButton::Pause, 186, 195},    {TransportButton::Stop, 196, 204},
    {TransportButton::Next, 205, 214},     {TransportButton::Eject, 215, 224},
};
// The button under (x, y) inside the transport area, or None.
[[nodiscard]] TransportButton TransportAt(bool shade, int x, int y);

// The clutter bar: the zone in which a held button shows the bar pressed, and its buttons, top
// to bottom (1 to 5 in the skin's pressed-look strip).
enum class ClutterButton : int { None, Options, AlwaysOnTop, Info, DoubleSize, Visualization };
inline constexpr SkinRect kClutterZone = {9, 20, 19, 65};
struct ClutterRow {
    ClutterButton button;
    SkinRect area;
};
inline constexpr ClutterRow kClutterRows[] = {
    {ClutterButton::Options, {11, 24, 19, 31}},     {ClutterButton::AlwaysOnTop, {11, 32, 19, 39}},
    {ClutterButton::Info, {11, 40, 19, 47}},        {ClutterButton::DoubleSize, {11, 48, 19, 55}},
    {ClutterButton::Visualization, {11, 56, 19, 62}},
};
[[nodiscard]] ClutterButton ClutterAt(int x, int y);

// The menus the main window opens. The context sub-menus carry their position in the
// "Context menus" pop-up of menu 101.
enum class MainMenuKind : int {
    SongTitle = 0,
    TimeDisplay = 1,
    PreviousButton = 2,
    PlayButton = 3,
    PauseButton = 4,
    StopButton = 5,
    NextButton = 6,
    EjectButton = 7,
    SeekBar = 8,
    Shuffle = 9,
    Repeat = 10,
    EqualizerButton = 11,
    PlaylistButton = 12,
    Main = 100,          // the main popup menu
    Options = 101,       // its Options pop-up
    Visualization = 102, // its Visualization pop-up
};
// The position in the "Context menus" pop-up, or -1 for the menus that are not in it.
[[nodiscard]] constexpr int ContextSubmenuIndex(MainMenuKind kind) {
    const int n = static_cast<int>(kind);
    return n < 100 ? n : -1;
}

// Right-click areas, first match wins; a mode without an area never matches the row.
struct RightClickRow {
    MainMenuKind menu;
    std::optional<SkinRect> normal, shade;
    bool needsActivePositionBar;
};
inline constexpr RightClickRow kRightClickRows[] = {
    {MainMenuKind::SongTitle, SkinRect{106, 25, 265, 34}, SkinRect{106, 25, 265, 34}, false},
    {MainMenuKind::TimeDisplay, SkinRect{36, 26, 95, 38}, SkinRect{129, 3, 156, 8}, false},
    {MainMenuKind::Visualization, SkinRect{27, 40, 98, 60}, SkinRect{78, 4, 115, 10}, false},
    {MainMenuKind::PreviousButton, SkinRect{16, 88, 36, 105}, SkinRect{167, 3, 175, 11}, false},
    {MainMenuKind::PlayButton, SkinRect{37, 88, 61, 105}, SkinRect{176, 3, 185, 11}, false},
    {MainMenuKind::PauseButton, SkinRect{62, 88, 88, 105}, SkinRect{186, 3, 195, 11}, false},
    {MainMenuKind::StopButton, SkinRect{89, 88, 106, 105}, SkinRect{196, 3, 205, 11}, false},
    {MainMenuKind::NextButton, SkinRect{107, 88, 129, 105}, SkinRect{206, 3, 215, 11}, false},
    {MainMenuKind::EjectButton, SkinRect{136, 89, 157, 104}, SkinRect{215, 3, 224, 11}, false},
    {MainMenuKind::SeekBar, SkinRect{18, 73, 262, 80}, std::nullopt, true},
    {MainMenuKind::Shuffle, SkinRect{164, 89, 210, 103}, std::nullopt, false},
    {MainMenuKind::Repeat, SkinRect{211, 89, 238, 103}, std::nullopt, false},
    {MainMenuKind::EqualizerButton, SkinRect{219, 58, 241, 69}, std::nullopt, false},
    {MainMenuKind::PlaylistButton, SkinRect{242, 58, 264, 69}, std::nullopt, false},
};
// The menu for a right-click at (x, y); the main menu where no row matches.
[[nodiscard]] MainMenuKind RightClickMenu(bool shade, int x, int y, bool positionBarActive);

// Cursor slots of the skin, first match wins; the last row of each table is the fall-back.
struct CursorRow {
    SkinRect area;
    int slot;
};
inline constexpr CursorRow kNormalCursorRows[] = {
    {{107, 58, 215, 66}, 0}, {{18, 73, 263, 81}, 1}, {{254, 3, 262, 12}, 2},
    {{244, 3, 253, 12}, 3},  {{264, 3, 272, 12}, 4}, {{5, 3, 17, 13}, 5},
    {{0, 0, 275, 13}, 6},    {{105, 24, 266, 35}, 7},
};
inline constexpr int kNormalCursorElsewhere = 8;
inline constexpr CursorRow kShadeCursorRows[] = {
    {{254, 3, 262, 12}, 9}, {{244, 3, 253, 12}, 10}, {{228, 3, 242, 12}, 11},
    {{264, 3, 272, 12}, 12}, {{5, 3, 17, 13}, 13},
};
inline constexpr int kShadeCursorElsewhere = 14;
[[nodiscard]] int CursorSlotAt(bool shade, int x, int y);

// Double-click areas (they differ a little from the press areas).
inline constexpr SkinRect kDoubleClickMainMenu = {6, 4, 16, 12};
inline constexpr SkinRect kDoubleClickShadeTime = {129, 5, 158, 10};
inline constexpr SkinRect kDoubleClickShadeTransport = {168, 2, 213, 11};
inline constexpr SkinRect kDoubleClickSongTitle = {118, 25, 265, 34};
inline constexpr SkinRect kDoubleClickVisualization = {24, 43, 99, 58};
inline constexpr SkinRect kDoubleClickShadeVisualization = {79, 5, 116, 9};
// Below this y, or right of kDoubleClickTitleBarRight, a double-click counts as a second press.
inline constexpr int kTitleBarHeight = 14;
inline constexpr int kDoubleClickTitleBarRight = 243;

// The 25 tool-tip areas, in tool order (tool i takes the i-th "|"-separated part of string 81).
inline constexpr SkinRect kToolTipRects[] = {
    {254, 3, 262, 12},  {244, 3, 253, 12},  {264, 3, 272, 12},   {5, 3, 17, 13},
    {219, 58, 242, 70}, {242, 58, 265, 70}, {11, 24, 19, 31},    {11, 32, 19, 39},
    {11, 40, 19, 47},   {11, 48, 19, 55},   {11, 56, 19, 62},    {107, 58, 175, 66},
    {177, 58, 215, 66}, {18, 73, 263, 81},  {165, 90, 209, 102}, {210, 90, 239, 102},
    {253, 91, 265, 105}, {136, 89, 158, 105}, {15, 87, 38, 106}, {39, 87, 60, 106},
    {61, 87, 84, 106},  {85, 87, 107, 106}, {108, 87, 130, 106}, {36, 26, 96, 39},
    {105, 24, 266, 35},
};
inline constexpr int kToolTipCount = 25;
inline constexpr int kToolTipTextId = 81;
inline constexpr int kToolTipInitialDelayMs = 1000;
inline constexpr int kToolTipShowMs = 2000;
inline constexpr int kToolTipReshowMs = 1000;
// The texts of the tools, split from string 81 at "|"; missing parts are empty.
[[nodiscard]] std::vector<std::u16string_view> SplitToolTipTexts(std::u16string_view text81);

} // namespace velmor::ui
