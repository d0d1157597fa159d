// What the skinned main window asks of the menus. The menu owner (menus 101 and 256, their
// dynamic parts and the marks it keeps itself) implements it; the window calls it for a
// right-click, the main-menu button's timer (command 40043) and the clutter bar's O and V.
#pragma once

#include "ui/MainWindowModel.h"

#include <windows.h>

#include <span>

namespace velmor::ui {

// UI thread. The owner may run a modal menu loop inside ShowMenu; the command chosen reaches
// the main window as WM_COMMAND (posted or sent, as the owner's other menus do).
class MainWindowMenus {
public:
    // menu: a sub-menu of menu 101's "Context menus" pop-up (ContextSubmenuIndex), the main
    // menu (256), or its Options or Visualization pop-up. screen: where it opens. marks: check
    // marks the window knows (time mode, scrolling, shuffle, ...), applied over the owner's.
    virtual void ShowMenu(MainMenuKind menu, POINT screen, std::span<const MenuMark> marks) = 0;

protected:
    ~MainWindowMenus() = default;
};

// The commands the main window handles itself, before the player's command table sees them:
// window look and layout. MainWindowView::Command answers true for these.
inline constexpr int kWindowOwnCommands[] = {
    static_cast<int>(MainCommand::AlwaysOnTop),   // 40019
    static_cast<int>(MainCommand::Equalizer),     // 40036: the setting, the window through the context
    static_cast<int>(MainCommand::ElapsedTime),   // 40037
    static_cast<int>(MainCommand::RemainingTime), // 40038
    static_cast<int>(MainCommand::PlaylistEditor), // 40040: as the equalizer
    static_cast<int>(MainCommand::Windowshade),   // 40064
    static_cast<int>(MainCommand::DoubleSize),    // 40165
    static_cast<int>(MainCommand::ScrollTitle),   // 40189
    static_cast<int>(MainCommand::MainWindow),    // 40258
};

} // namespace velmor::ui
