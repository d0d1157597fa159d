// The menus, the windows' commands, accelerators, wheel and tray of the main window.
#include "core/win32/FrontEnd.h"

#include "base/Product.h"
#include "base/Text.h"
#include "base/win32/CommonControls.h"
#include "base/win32/ShellLibrary.h"
#include "core/win32/App.h"
#include "platform/CodePage.h"
#include "platform/win32/WideText.h"
#include "resource.h"

#include <algorithm>

namespace velmor {
namespace {

// Positions in the main popup menu, before the menu-position offset.
constexpr int kPlayPosition = 3;
constexpr int kBookmarksPosition = 4;
constexpr int kOptionsPosition = 11;
constexpr int kVisPosition = 13;
constexpr int kSkinsPosition = 14;
constexpr int kContextMenusPosition = 3; // in menu 101
// The first four items of the skin menu stay; skin i is inserted at position 4 + i.
constexpr int kFixedSkinItems = 4;
constexpr int kFixedBookmarkItems = 3;
constexpr int kBookmarkPlayPosition = 4; // the Play menu's bookmark pop-up
constexpr int kAboutString = 301;
// Serves twice: as the string's id, and as the item data that marks the grayed placeholder so that
// RemoveDynamicItems can find it again.
constexpr int kNoBookmarksString = 178;
constexpr int kPreferencesVisPage = 33;
constexpr int kPreferencesSkinsPage = 40;
// MainMenu tests its menu point, not the window's corner, against this range. At normal size the
// point lies 13 below the top of the client area, so a top at -29000 gives -28987, which is
// inside.
constexpr int kOffScreenLow = -29999;
constexpr int kOffScreenHigh = -28001;
constexpr wchar_t kSystemMenuTitle[] = L"Velmor";
// What a start can leave until the main window is on screen (the rest of the start, the common
// controls, the dialogs' icon) runs on this timer: armed short when the window shows, so it
// comes after the first paint, and long at attach for a start whose window stays hidden.
constexpr UINT_PTR kLateStartTimer = 0x7651;
constexpr UINT kLateStartHiddenMs = 500;
// The class atom of the system's dialog windows.
constexpr ATOM kDialogClassAtom = 32770;

// Every dialog of the process shows the program icon: the standard dialog class takes it from a
// throw-away window of that class. A bare window, not a dialog made from a template: building a
// dialog's controls and font costs a tenth of a second under Wine.
void SetDialogClassIcon(HINSTANCE instance) {
    HWND probe = CreateWindowExW(0, MAKEINTATOM(kDialogClassAtom), L"", WS_POPUP, 0, 0, 0, 0,
                                 nullptr, nullptr, instance, nullptr);
    if (!probe)
        return;
    // The window is only a way to reach its class: the icon set here stays with the class after
    // the window is destroyed.
    SetClassLongPtrW(probe, GCLP_HICON,
                     reinterpret_cast<LONG_PTR>(LoadIconW(instance, MAKEINTRESOURCEW(IDI_VELMOR))));
    DestroyWindow(probe);
}
constexpr std::u16string_view kDefaultHelpAddress = u"https://velmor.example/help";
constexpr std::u16string_view kDefaultSkinsAddress = u"https://velmor.example/skins";

// The resource module's menu is preferred and the program's own is the fallback. The caller owns
// the returned menu; for context_ and frames_ that means DestroyMenu in Detach.
HMENU LoadMenuFrom(App &app, UINT id) {
    HMENU menu = nullptr;
    if (app.resources)
        menu = LoadMenuW(app.resources->Module(), MAKEINTRESOURCEW(id));
    if (!menu)
        menu = LoadMenuW(app.instance, MAKEINTRESOURCEW(id));
    return menu;
}

// MF_BYCOMMAND also searches the pop-ups below the menu, and an id that is not found changes
// nothing. UpdateMarks relies on this to run over any menu.
void Check(HMENU menu, int id, bool on) {
    CheckMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Removes the items at and after position that the last build added (their command ids lie in
// [first, last]), and grayed placeholders without a command.
void RemoveDynamicItems(HMENU menu, int first, int last) {
    // Runs from the end, so a deletion does not shift the items still to be visited: with dynamic
    // items at 4 and 5, 5 goes first and 4 keeps its position.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        // For an item that opens a pop-up this is -1, which falls outside the command range, so
        // pop-ups are kept.
        const UINT id = GetMenuItemID(menu, i);
        const bool dynamic = static_cast<int>(id) >= first && static_cast<int>(id) <= last;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        if (dynamic || info.dwItemData == kNoBookmarksString)
            DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
}

// Every setting the commands toggle that the window shows.
struct ToggleRow {
    int id;
    Key key;
};
// Toggle flips each of these between 0 and 1. The title scrolling command also goes to Toggle but
// has no row here, because it changes only one bit of its value.
constexpr ToggleRow kToggles[] = {
    {VELMOR_CMD_ALWAYS_ON_TOP, Key::aot},
    {VELMOR_CMD_SHADE, Key::windowshade},
    {VELMOR_CMD_DOUBLE_SIZE, Key::dsize},
    {VELMOR_CMD_EASY_MOVE, Key::easymove},
};

// Windows the playlist editor, the equalizer and the video window toggle.
struct WindowRow {
    int id;
    Key key;
};
// Used by ToggleWindow. The main window is not listed: MainWindow handles it, since hiding it also
// means choosing another window to bring forward.
constexpr WindowRow kWindows[] = {
    {VELMOR_CMD_EQUALIZER, Key::eq_open},
    {VELMOR_CMD_PLAYLIST_EDITOR, Key::pe_open},
};

} // namespace

// Command searches this table only after FindCommandInfo has named the windows as the owner, so a
// new command needs an entry in both places. An id without a row here counts as not handled.
// Handlers shared by several ids use the id they are given to tell them apart.
const FrontEnd::CommandHandlerRow FrontEnd::kHandlers[] = {
    {VELMOR_CMD_EXIT, &FrontEnd::Exit},
    {VELMOR_CMD_PREFERENCES, &FrontEnd::Preferences},
    {VELMOR_CMD_ALWAYS_ON_TOP, &FrontEnd::Toggle},
    {VELMOR_CMD_EQUALIZER, &FrontEnd::ToggleWindow},
    {VELMOR_CMD_TIME_ELAPSED, &FrontEnd::TimeMode},
    {VELMOR_CMD_TIME_REMAINING, &FrontEnd::TimeMode},
    {VELMOR_CMD_PLAYLIST_EDITOR, &FrontEnd::ToggleWindow},
    {VELMOR_CMD_ABOUT, &FrontEnd::About},
    {VELMOR_CMD_MAIN_MENU, &FrontEnd::MainMenu},
    {VELMOR_CMD_NEXT_WINDOW, &FrontEnd::NextWindow},
    {VELMOR_CMD_SHADE, &FrontEnd::Toggle},
    {VELMOR_CMD_OPEN_ADDRESS_ALIAS, &FrontEnd::OpenAddress},
    {VELMOR_CMD_DOUBLE_SIZE, &FrontEnd::Toggle},
    {VELMOR_CMD_OPEN_ADDRESS, &FrontEnd::OpenAddress},
    {VELMOR_CMD_EASY_MOVE, &FrontEnd::Toggle},
    {VELMOR_CMD_SCROLL_TITLE, &FrontEnd::Toggle},
    {VELMOR_CMD_SELECT_VIS, &FrontEnd::Preferences},
    {VELMOR_CMD_JUMP_TIME, &FrontEnd::JumpTime},
    {VELMOR_CMD_JUMP_FILE, &FrontEnd::JumpFile},
    {VELMOR_CMD_SKINS, &FrontEnd::Preferences},
    {VELMOR_CMD_MAIN_WINDOW_ALIAS, &FrontEnd::MainWindow},
    {VELMOR_CMD_TOGGLE_TIME_MODE, &FrontEnd::TimeMode},
    {VELMOR_CMD_MAIN_WINDOW, &FrontEnd::MainWindow},
    {VELMOR_CMD_RELOAD_SKIN, &FrontEnd::ReloadSkin},
    {VELMOR_CMD_NEW_INSTANCE, &FrontEnd::NewInstance},
    {VELMOR_CMD_DOWNLOAD_SKINS, &FrontEnd::WebPage},
    {VELMOR_CMD_JUMP_FILE_ALIAS, &FrontEnd::JumpFile},
    {VELMOR_CMD_MINIMIZE, &FrontEnd::MinimizeCommand},
    {VELMOR_CMD_ABOUT_ALIAS, &FrontEnd::About},
    {VELMOR_CMD_HELP, &FrontEnd::WebPage},
};

// The tray icon is created here, but ownership moves to app_.parts.tray at the end of the
// constructor. From then on tray_ only borrows it and is valid no longer than that part keeps the
// icon.
FrontEnd::FrontEnd(App &app)
    : app_(app), owned_(std::make_unique<TrayIcon>(app)), tray_(owned_.get()), dialogs_(app) {
    app_.player->Get().AddObserver(*this);
    // Posted rather than sent, so the command runs from the message loop after the tray's own
    // handling has returned. Before Attach and after Detach there is no window and the command is
    // dropped.
    tray_->issueCommand = [this](int id) {
        if (main_)
            PostMessageW(main_, WM_COMMAND, static_cast<WPARAM>(id), 0);
    };
    tray_->showMainMenu = [this] {
        POINT at{};
        GetCursorPos(&at);
        ShowMenu(ui::MainMenuKind::Main, at);
    };
    // The tray part removes the icon at shutdown, in its place in the sequence.
    app_.parts.tray = std::move(owned_);
}

// The observer is removed first, so the player cannot notify an object that is being taken down.
// Detach may have run already; it clears its handles, so a second run finds nothing to do.
FrontEnd::~FrontEnd() {
    app_.player->Get().RemoveObserver(*this);
    Detach();
}

// Sets main_, which the message handling depends on, and loads the menus. mainPopup_ is the first
// pop-up inside context_, not a menu of its own, so it lives exactly as long as context_ does.
void FrontEnd::Attach(HWND main) {
    main_ = main;
    context_ = LoadMenuFrom(app_, IDM_CONTEXT);
    frames_ = LoadMenuFrom(app_, IDM_FRAMES);
    mainPopup_ = context_ ? GetSubMenu(context_, 0) : nullptr;
    // The main popup menu as the first pop-up of the window menu, with a separator after it.
    if (HMENU system = GetSystemMenu(main, FALSE); system && mainPopup_) {
        // The pop-up goes to position 0 and the separator to position 1; Detach removes them by
        // these same positions.
        InsertMenuW(system, 0, MF_BYPOSITION | MF_POPUP | MF_STRING,
                    reinterpret_cast<UINT_PTR>(mainPopup_), kSystemMenuTitle);
        InsertMenuW(system, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
    tray_->Attach(main);
    SetTimer(main, kLateStartTimer, kLateStartHiddenMs, nullptr);
}

void FrontEnd::Detach() {
    if (main_) {
        // The window menu holds the main popup menu: take it out before it is destroyed.
        if (HMENU system = GetSystemMenu(main_, FALSE); system && mainPopup_) {
            // The separator goes first, so that the pop-up is still at position 0. RemoveMenu only
            // unhooks the pop-up and does not destroy it; it is destroyed once, together with
            // context_ below.
            RemoveMenu(system, 1, MF_BYPOSITION);
            RemoveMenu(system, 0, MF_BYPOSITION);
        }
    }
    if (context_)
        DestroyMenu(context_);
    if (frames_)
        DestroyMenu(frames_);
    // mainPopup_ needs no DestroyMenu, because destroying context_ also destroys its pop-ups.
    // Nulling the handles makes a later Detach harmless and lets the menu functions see that there
    // is nothing to show.
    context_ = frames_ = mainPopup_ = nullptr;
    main_ = nullptr;
}

// Positions are shifted by menuOffset_: with an offset of 1 the bookmarks, normally at 4, are
// looked for at 5. Null when there is no main popup menu or the item there opens no pop-up.
HMENU FrontEnd::SubMenu(int position) const {
    return mainPopup_ ? GetSubMenu(mainPopup_, position + menuOffset_) : nullptr;
}

bool FrontEnd::KeyHeld(int key) const {
    // The state as the message saw it, or as the keyboard is now for a command that came from
    // a menu or another program.
    return (GetKeyState(key) & 0x8000) != 0 || (GetAsyncKeyState(key) & 0x8000) != 0;
}

// ---- messages ----

bool FrontEnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result) {
    // True means the message is finished and result holds the answer; false leaves it to the
    // caller. Before Attach and after Detach nothing is handled.
    if (!main_)
        return false;
    // This id is known only at run time, so it cannot be a case label below. A zero id has to be
    // excluded, because it would match WM_NULL, which ShowPopup itself posts.
    if (message == app_.taskbarCreatedMessage && message != 0) {
        tray_->OnTaskbarCreated();
        result = 0;
        return true;
    }
    if (message == app_.wheelMessage && message != 0) {
        // This message carries the distance in the low word of wParam; the shift moves it to where
        // HIWORD reads it. The cast to short restores the sign: 0xFF88 becomes -120. It brings no
        // button state, so the middle button is asked for separately.
        OnWheel(static_cast<short>(HIWORD(wParam << 16)), KeyHeld(VK_MBUTTON));
        result = 0;
        return true;
    }
    switch (message) {
    case WM_SHOWWINDOW:
        // Setting a timer with the same id replaces the one from Attach, so the late start still
        // runs once. False is returned so that the window's own handling of the message continues.
        if (wParam != FALSE && !lateStartDone_)
            SetTimer(main_, kLateStartTimer, USER_TIMER_MINIMUM, nullptr);
        return false;
    case WM_TIMER:
        if (wParam != kLateStartTimer)
            return false;
        // Timers repeat until they are killed. The flag set next keeps a later showing of the
        // window from arming the timer again.
        KillTimer(main_, kLateStartTimer);
        lateStartDone_ = true;
        app_.lateStart.Run();
        (void)EnsureCommonControls();
        SetDialogClassIcon(app_.instance);
        result = 0;
        return true;
    case kTrayCallbackMessage:
        tray_->OnCallback(lParam);
        result = 0;
        return true;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(reinterpret_cast<HMENU>(wParam));
        result = 0;
        return true;
    case WM_MOUSEWHEEL:
        // Here the high word is the signed distance and the low word holds the buttons as they
        // were at the time of the message.
        OnWheel(static_cast<short>(HIWORD(wParam)), (LOWORD(wParam) & MK_MBUTTON) != 0);
        result = 0;
        return true;
    case WM_SYSCOMMAND: {
        // Windows uses the low four bits of a system command internally, so they are masked off
        // before the comparison.
        const UINT command = static_cast<UINT>(wParam & 0xFFF0);
        // No video is shown yet, so the screen saver is never refused here.
        if (command == SC_MINIMIZE) {
            Minimize(KeyHeld(VK_SHIFT));
            result = 0;
            return true;
        }
        // The main popup menu's items arrive as system commands with their own numbers.
        if (wParam < 0xF000 && Command(static_cast<int>(LOWORD(wParam)), 0)) {
            result = 0;
            return true;
        }
        // A command the windows do not handle is offered to the player next. Both attempts stop
        // below 0xF000, where the system's own commands such as SC_MINIMIZE begin, so those stay
        // with the window.
        if (wParam < 0xF000 && app_.player->Get().Command(static_cast<int>(LOWORD(wParam)))) {
            result = 0;
            return true;
        }
        return false;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Keys that arrive at the main window as plain messages are packed into an MSG, so they
        // take the same path as those given to TranslateKey directly.
        MSG msg{main_, message, wParam, lParam, 0, {}};
        if (TranslateKey(main_, msg)) {
            result = 0;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// The record lives on the stack, which is enough because SendMessageW returns only after the
// message has been handled. Handles and key parameters fit in 32 bits on 64-bit Windows too, so
// the casts lose nothing, and ApplyAccelerators can turn the handle back. A nonzero answer means
// the key was used up.
bool FrontEnd::TranslateKey(HWND window, const MSG &msg) {
    // Code 617 through the window, so a plug-in that subclasses it sees the keys first.
    KeyMessage record{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                      msg.message, static_cast<std::uint32_t>(msg.wParam),
                      static_cast<std::uint32_t>(msg.lParam)};
    return SendMessageW(main_, WM_USER, reinterpret_cast<WPARAM>(&record), 617) != 0;
}

// Picks the accelerator table by the window the key was meant for: the main window and its
// children share one, while the equalizer and the playlist editor match only as the window itself.
// For any other window, or a missing table, the key is left alone.
bool FrontEnd::ApplyAccelerators(const KeyMessage &record) {
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(record.window));
    if (!main_ || !window)
        return false;
    HACCEL table = nullptr;
    if (window == main_ || IsChild(main_, window))
        table = app_.accelerators[kAccelMain];
    else if (window == app_.mainWindow->Equalizer())
        table = app_.accelerators[kAccelEqualizer];
    else if (window == app_.mainWindow->PlaylistEditor())
        table = app_.accelerators[kAccelPlaylist];
    if (!table)
        return false;
    MSG msg{window, record.message, record.wParam, static_cast<LPARAM>(record.lParam), 0, {}};
    // Every table's commands go to the main window, which passes the other windows' own on.
    return TranslateAcceleratorW(main_, table, &msg) != 0;
}

void FrontEnd::OnWheel(int delta, bool middle) {
    // The rule returns one command and how often to issue it; a count of 0 does nothing. Each step
    // is sent, not posted, so it is done before the next one begins.
    const WheelCommand wheel = WheelCommandFor(delta, middle);
    for (int i = 0; i < wheel.count; ++i)
        SendMessageW(main_, WM_COMMAND, static_cast<WPARAM>(wheel.command), 0);
}

void FrontEnd::OnCaptionChanged(std::u16string_view caption) {
    // Keeps the tray icon's text in step with the caption.
    tray_->SetTitle(caption);
}

// ---- commands ----

bool FrontEnd::Command(int id, int notifyCode) {
    (void)notifyCode;
    // Single commands are looked up first, then the ranges used for skins and bookmarks. False
    // means the windows did not handle the id; for system commands HandleMessage then tries the
    // player.
    const CommandInfo *row = FindCommandInfo(id);
    if (!row) {
        const CommandRange *range = FindCommandRange(id);
        if (!range || range->owner != CommandOwner::Windows)
            return false;
        // The classic skin has an id of its own, so it is tested beside the range of listed skins.
        if (id == cmd::kClassicSkin || (id >= cmd::kSkinFirst && id <= cmd::kSkinLast))
            return ChooseSkin(id);
        if (id >= cmd::kBookmarkFirst && id <= cmd::kBookmarkLast)
            return PlayBookmark(id);
        return false; // no audio CD drive is listed without a CD input plug-in
    }
    switch (row->owner) {
    case CommandOwner::Windows:
        break;
    case CommandOwner::Equalizer:
        // The main window receives the accelerator commands of the other windows as well, and this
        // is where they are passed on.
        return PassOn(app_.mainWindow->Equalizer(), id);
    case CommandOwner::PlaylistEditor:
        return PassOn(app_.mainWindow->PlaylistEditor(), id);
    case CommandOwner::Player:
    case CommandOwner::Video:
    case CommandOwner::Library:
    case CommandOwner::Plugin:
    case CommandOwner::Reserved:
        return false;
    }
    const auto it = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                 [id](const CommandHandlerRow &r) { return r.id == id; });
    return it != std::end(kHandlers) && it->handler(*this, id);
}

// True says only that the window exists and was sent the command, not that it did anything with
// it.
bool FrontEnd::PassOn(HWND window, int id) {
    if (!window)
        return false;
    SendMessageW(window, WM_COMMAND, static_cast<WPARAM>(id), 0);
    return true;
}

// The value is stored before the callback runs, so a listener that reads the setting back sees the
// new one. The callback may be unset.
void FrontEnd::SetSetting(Key key, int value) {
    app_.config->SetInt(key, value);
    if (settingChanged_)
        settingChanged_(key);
}

// Any nonzero value counts as on, so a stored 2 becomes 0, not 3.
void FrontEnd::ToggleSetting(Key key) {
    SetSetting(key, app_.config->Int(key) ? 0 : 1);
}

bool FrontEnd::Exit(FrontEnd &self, int) {
    // While a close blocker is active the command is refused; UpdateMarks grays the menu item by
    // the same test.
    if (!self.app_.mainWindow->State().closeBlockers.MayClose())
        return false;
    SendMessageW(self.main_, WM_CLOSE, 0, 0);
    return true;
}

bool FrontEnd::Preferences(FrontEnd &self, int id) {
    PreferencesPart &prefs = *self.app_.parts.preferences;
    // Two commands lead to fixed pages; any other id sent here opens the page kept in the
    // configuration.
    if (id == VELMOR_CMD_SELECT_VIS)
        prefs.Open(kPreferencesVisPage);
    else if (id == VELMOR_CMD_SKINS)
        prefs.Open(kPreferencesSkinsPage);
    else
        prefs.Open(self.app_.config->PrefsPage());
    return true;
}

bool FrontEnd::Toggle(FrontEnd &self, int id) {
    if (id == VELMOR_CMD_SCROLL_TITLE) {
        const int value = self.app_.config->Int(Key::autoscrollname);
        // Only bit 0 is flipped and the other bits survive: 2 becomes 3, and 3 becomes 2.
        // UpdateMarks reads the same bit for the check mark.
        self.SetSetting(Key::autoscrollname, value ^ 1);
        return true;
    }
    for (const ToggleRow &row : kToggles) {
        if (row.id != id)
            continue;
        // The window places itself (always on top, shade, double size) when it is told.
        self.ToggleSetting(row.key);
        return true;
    }
    return false;
}

bool FrontEnd::OpenAddress(FrontEnd &self, int) {
    self.dialogs_.OpenAddressReplacing(self.main_);
    return true;
}

bool FrontEnd::ToggleWindow(FrontEnd &self, int id) {
    for (const WindowRow &row : kWindows) {
        if (row.id != id)
            continue;
        const HWND window = id == VELMOR_CMD_EQUALIZER ? self.app_.mainWindow->Equalizer()
                                                       : self.app_.mainWindow->PlaylistEditor();
        // This is the new state, not the old one: a stored 0 gives true, so 1 is stored and the
        // window is shown.
        const bool open = self.app_.config->Int(row.key) == 0;
        self.SetSetting(row.key, open ? 1 : 0);
        // The setting has changed even if the window does not exist. SW_SHOWNA shows it without
        // activating it, so the keyboard stays where it was.
        if (window)
            ShowWindow(window, open ? SW_SHOWNA : SW_HIDE);
        return true;
    }
    return false;
}

bool FrontEnd::TimeMode(FrontEnd &self, int id) {
    // The first two ids set a fixed mode, so repeating them changes nothing; the remaining one
    // switches between 0 and 1.
    const int mode = id == VELMOR_CMD_TIME_ELAPSED     ? 0
                     : id == VELMOR_CMD_TIME_REMAINING ? 1
                                                       : (self.app_.config->Int(Key::timeleftmode) ? 0 : 1);
    self.SetSetting(Key::timeleftmode, mode);
    return true;
}

bool FrontEnd::About(FrontEnd &self, int) {
    const std::u16string text =
        std::u16string(kProductName) + u" " + std::u16string(kVersionText.begin(), kVersionText.end());
    self.app_.dialogs->Show(reinterpret_cast<std::uintptr_t>(self.main_), text,
                            std::u16string(kProductName), BoxKind::Info);
    return true;
}

bool FrontEnd::MainMenu(FrontEnd &self, int) {
    const bool doubled = self.app_.config->Int(Key::dsize) != 0;
    // The point is in client coordinates and doubles with the window: (6, 13) becomes (12, 26).
    POINT at{doubled ? 12 : 6, doubled ? 26 : 13};
    ClientToScreen(self.main_, &at);
    // A window parked off screen shows the menu where the mouse is.
    if (at.y >= kOffScreenLow && at.y <= kOffScreenHigh)
        GetCursorPos(&at);
    self.ShowMenu(ui::MainMenuKind::Main, at);
    return true;
}

// Goes round the main window, the equalizer and the playlist editor, starting after the one in
// front. With the equalizer in front the order is playlist editor, main window, equalizer.
bool FrontEnd::NextWindow(FrontEnd &self, int) {
    struct Candidate {
        HWND window;
        bool shown;
    };
    App &app = self.app_;
    const Candidate candidates[] = {
        {self.main_, app.config->Int(Key::mw_open) != 0},
        {app.mainWindow->Equalizer(), app.config->Int(Key::eq_open) != 0},
        {app.mainWindow->PlaylistEditor(), app.config->Int(Key::pe_open) != 0},
    };
    const HWND front = GetForegroundWindow();
    const std::size_t count = std::size(candidates);
    std::size_t from = 0;
    // The foreground window may also be one whose parent or owner is a candidate, such as a
    // dialog. Missing windows are skipped here, because a null candidate would equal a null
    // parent. Without a match from stays 0 and the search starts at the main window.
    for (std::size_t i = 0; i < count; ++i)
        if (candidates[i].window && (candidates[i].window == front || candidates[i].window == GetParent(front)))
            from = i + 1;
    for (std::size_t step = 0; step < count; ++step) {
        const Candidate &c = candidates[(from + step) % count];
        // Both the setting and the real visibility must agree. If no window qualifies, the
        // foreground stays as it is and the command still counts as handled.
        if (c.window && c.shown && IsWindowVisible(c.window)) {
            SetForegroundWindow(c.window);
            break;
        }
    }
    return true;
}

bool FrontEnd::JumpTime(FrontEnd &self, int) {
    self.dialogs_.JumpToTime();
    return true;
}

bool FrontEnd::JumpFile(FrontEnd &self, int) {
    self.dialogs_.JumpToFile();
    return true;
}

bool FrontEnd::MainWindow(FrontEnd &self, int) {
    // The new state, as in ToggleWindow.
    const bool open = self.app_.config->Int(Key::mw_open) == 0;
    self.SetSetting(Key::mw_open, open ? 1 : 0);
    SendMessageW(self.main_, WM_USER, 4, open ? 600 : 601);
    // Runs after the message above has been handled, so it sees the new setting and visibility: a
    // main window just hidden is passed over and another one comes forward.
    NextWindow(self, VELMOR_CMD_NEXT_WINDOW);
    return true;
}

bool FrontEnd::ReloadSkin(FrontEnd &self, int) {
    self.app_.parts.skin->Reload();
    return true;
}

// The settings are written out before the process is created, so that the new instance can find
// the present values on disk. The command counts as handled even if the process cannot be started.
bool FrontEnd::NewInstance(FrontEnd &self, int) {
    (void)self.app_.config->WriteAll(1);
    // The quotes keep a program path with blanks together as one argument. The line is a
    // modifiable string because CreateProcessW may write into its command-line buffer.
    std::wstring line = L"\"" + W(self.app_.programFile) + L"\" /NEW";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        // Closing these handles does not end the new process; it only gives up this program's hold
        // on it.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return true;
}

void FrontEnd::OpenAddressFromSettings(const char *key, std::u16string_view fallback) {
    const std::u16string address = app_.config->GetWideString(key, fallback, kAddressChars + 1);
    // Only a web page or a file: a setting never makes the shell run a program or a protocol.
    if (!IsOpenableAddress(address))
        return;
    // With no buffer the call returns the size needed, including the terminator, and 0 only if the
    // variable is not set. When it is set, the address is shown through the dialog service and the
    // shell is not called.
    if (const DWORD n = GetEnvironmentVariableW(L"VELMOR_TEST_DIALOGS", nullptr, 0); n > 0) {
        app_.dialogs->Show(reinterpret_cast<std::uintptr_t>(main_), address, u"open", BoxKind::Info);
        return;
    }
    (void)ShellOpen(main_, L"open", WPtr(address), SW_SHOWNORMAL);
}

bool FrontEnd::WebPage(FrontEnd &self, int id) {
    if (id == VELMOR_CMD_HELP)
        self.OpenAddressFromSettings("helpurl", kDefaultHelpAddress);
    else
        self.OpenAddressFromSettings("skinsurl", kDefaultSkinsAddress);
    return true;
}

bool FrontEnd::MinimizeCommand(FrontEnd &self, int) {
    self.Minimize(self.KeyHeld(VK_SHIFT));
    return true;
}

void FrontEnd::Minimize(bool shift) {
    tray_->Minimize(shift);
}

// ---- menus ----

void FrontEnd::ShowPopup(HMENU menu, POINT screen, HWND owner) {
    // Blocks until the menu is closed. The chosen command is not returned here but arrives at the
    // target window as WM_COMMAND.
    if (!menu)
        return;
    const HWND target = owner ? owner : main_;
    // The menu belongs to the foreground window, or it would not close when clicked elsewhere.
    SetForegroundWindow(target);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                   target, nullptr);
    // An empty message after the menu is the documented companion of SetForegroundWindow for menus
    // opened from a tray icon; without it the next menu may close at once.
    PostMessageW(target, WM_NULL, 0, 0);
}

void FrontEnd::ShowMenu(ui::MainMenuKind kind, POINT screen, std::span<const ui::MenuMark> marks) {
    HMENU menu = nullptr;
    switch (kind) {
    case ui::MainMenuKind::Main:
        menu = mainPopup_;
        break;
    case ui::MainMenuKind::Options:
        menu = SubMenu(kOptionsPosition);
        break;
    case ui::MainMenuKind::Visualization:
        menu = SubMenu(kVisPosition);
        break;
    default:
        // The remaining kinds are pop-ups one level down, inside the context menu item at position
        // 3. If a step finds no menu, the result is null and nothing is shown.
        if (context_)
            menu = GetSubMenu(GetSubMenu(context_, kContextMenusPosition),
                              ui::ContextSubmenuIndex(kind));
        break;
    }
    if (!menu)
        return;
    // The general marks come first, so that the caller's own marks win where both name the same
    // command.
    UpdateMarks(menu);
    for (const ui::MenuMark &mark : marks)
        Check(menu, ui::Number(mark.command), mark.checked);
    ShowPopup(menu, screen);
}

// Sets the marks from the current settings and player state just before a menu is seen, so nothing
// has to update menus when a setting changes. Ids that a menu lacks are ignored, so one function
// serves the different menus.
void FrontEnd::UpdateMarks(HMENU menu) {
    ConfigStore &config = *app_.config;
    Player &player = app_.player->Get();
    Check(menu, VELMOR_CMD_ALWAYS_ON_TOP, config.Int(Key::aot) != 0);
    Check(menu, VELMOR_CMD_DOUBLE_SIZE, config.Int(Key::dsize) != 0);
    Check(menu, VELMOR_CMD_EASY_MOVE, config.Int(Key::easymove) != 0);
    Check(menu, VELMOR_CMD_REPEAT, player.Repeat());
    Check(menu, VELMOR_CMD_SHUFFLE, player.Shuffle());
    Check(menu, VELMOR_CMD_MANUAL_ADVANCE, player.ManualAdvance());
    Check(menu, VELMOR_CMD_TIME_ELAPSED, config.Int(Key::timeleftmode) == 0);
    Check(menu, VELMOR_CMD_TIME_REMAINING, config.Int(Key::timeleftmode) != 0);
    Check(menu, VELMOR_CMD_MAIN_WINDOW, config.Int(Key::mw_open) != 0);
    Check(menu, VELMOR_CMD_EQUALIZER, config.Int(Key::eq_open) != 0);
    Check(menu, VELMOR_CMD_PLAYLIST_EDITOR, config.Int(Key::pe_open) != 0);
    Check(menu, VELMOR_CMD_VIDEO, config.Int(Key::video_open) != 0);
    Check(menu, VELMOR_CMD_SCROLL_TITLE, (config.Int(Key::autoscrollname) & 1) != 0);
    // There may be no controller; the mark is then simply off.
    const PlaybackController *control = player.Controller();
    Check(menu, VELMOR_CMD_STOP_AFTER_CURRENT, control && control->StopAfterCurrent());
    EnableMenuItem(menu, VELMOR_CMD_EXIT,
                   MF_BYCOMMAND | (app_.mainWindow->State().closeBlockers.MayClose() ? MF_ENABLED : MF_GRAYED));
}

// Runs as a pop-up is about to open, which is when the skin and bookmark lists are built. A menu
// that matches none of the known positions gets only its marks.
void FrontEnd::OnInitMenuPopup(HMENU menu) {
    if (!menu || !mainPopup_)
        return;
    UpdateMarks(menu);
    if (menu == mainPopup_) {
        // The about item's text comes from the string table each time.
        const std::u16string about = app_.String(kAboutString);
        if (!about.empty())
            ModifyMenuW(menu, VELMOR_CMD_ABOUT, MF_BYCOMMAND | MF_STRING, VELMOR_CMD_ABOUT, WPtr(about));
        return;
    }
    // The skin list appears in two places, as a pop-up of the main menu and as the item at
    // position 1 of the options menu; both are filled the same way.
    HMENU options = SubMenu(kOptionsPosition);
    if (menu == SubMenu(kSkinsPosition) || (options && menu == GetSubMenu(options, 1))) {
        FillSkinMenu(menu);
        return;
    }
    if (menu == SubMenu(kBookmarksPosition)) {
        FillBookmarkMenu(menu, kFixedBookmarkItems);
        return;
    }
    if (HMENU play = SubMenu(kPlayPosition); play && menu == GetSubMenu(play, kBookmarkPlayPosition))
        FillBookmarkMenu(menu, 0);
}

// Drops the items of the last build and lists the skin folder anew. skins_ has to keep the same
// order as the ids, because ChooseSkin uses it to turn an id back into a name: skins_[2] gets
// kSkinFirst + 2 and position 6.
void FrontEnd::FillSkinMenu(HMENU menu) {
    RemoveDynamicItems(menu, cmd::kSkinFirst, cmd::kSkinLast);
    const std::u16string current = app_.config->Wide(Key::skin);
    // An empty setting stands for the classic skin.
    Check(menu, cmd::kClassicSkin, current.empty());
    skins_ = SkinMenuItems(app_.fs->List(app_.paths.skinDir, u"*"));
    for (std::size_t i = 0; i < skins_.size(); ++i) {
        const int id = cmd::kSkinFirst + static_cast<int>(i);
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA | MIIM_STATE | MIIM_FTYPE;
        info.fType = MFT_STRING;
        info.wID = static_cast<UINT>(id);
        const std::wstring text = W(skins_[i].text);
        // The structure wants a non-const pointer, but inserting only reads the text. The menu
        // keeps its own copy, so the string may go at the end of the loop step.
        info.dwTypeData = const_cast<wchar_t *>(text.c_str());
        info.dwItemData = static_cast<ULONG_PTR>(skins_[i].kind);
        info.fState = EqualsNoCase(SkinNameOf(skins_[i]), current) ? MFS_CHECKED : 0;
        InsertMenuItemW(menu, static_cast<UINT>(kFixedSkinItems + i), TRUE, &info);
    }
}

bool FrontEnd::ChooseSkin(int id) {
    std::u16string name;
    if (id != cmd::kClassicSkin) {
        const auto index = static_cast<std::size_t>(id - cmd::kSkinFirst);
        // The index refers to the list of the last menu build, so before the first one no listed
        // skin can be chosen.
        if (index >= skins_.size())
            return false;
        name = SkinNameOf(skins_[index]);
    }
    if (!EqualsNoCase(name, app_.config->Wide(Key::skin)) || name.size() != app_.config->Wide(Key::skin).size()) {
        // The name is stored before the reload command is sent, so the reload can work from the
        // new value. Choosing the skin already in use does neither.
        app_.config->SetWide(Key::skin, name);
        SendMessageW(main_, WM_COMMAND, cmd::kReloadSkin, 0);
    }
    return true;
}

void FrontEnd::FillBookmarkMenu(HMENU menu, int firstPosition) {
    RemoveDynamicItems(menu, cmd::kBookmarkFirst, cmd::kBookmarkLast);
    // The Play menu's pop-up keeps a separator from the resource as its only fixed item.
    const std::vector<std::uint8_t> bytes =
        app_.fs->ReadFile(AnsiToWide(app_.paths.bookmarksFile)).value_or(std::vector<std::uint8_t>{});
    // A file that cannot be read counts as empty and leads to the placeholder below.
    bookmarks_ = ParseBookmarks(bytes, kBookmarkMenuPathBytes, kBookmarkLineBytes);
    // Both ends of the id range count, hence the + 1: a range from 100 to 109 would hold 10.
    // Further bookmarks are left out, or their ids would run into other commands.
    const std::size_t most = static_cast<std::size_t>(cmd::kBookmarkLast - cmd::kBookmarkFirst + 1);
    if (bookmarks_.size() > most)
        bookmarks_.resize(most);
    if (bookmarks_.empty()) {
        // The placeholder has no command id of its own, so its item data is what lets the next
        // build remove it.
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_STATE | MIIM_DATA | MIIM_FTYPE;
        info.fType = MFT_STRING;
        info.fState = MFS_GRAYED;
        info.dwItemData = kNoBookmarksString;
        const std::wstring text = W(app_.String(kNoBookmarksString));
        info.dwTypeData = const_cast<wchar_t *>(text.c_str());
        InsertMenuItemW(menu, static_cast<UINT>(firstPosition), TRUE, &info);
        return;
    }
    // Bookmark i gets position firstPosition + i and id kBookmarkFirst + i. In the bookmarks menu
    // the first one stands at position 3, in the Play menu's pop-up at 0.
    for (std::size_t i = 0; i < bookmarks_.size(); ++i) {
        const std::wstring text = W(AnsiToWide(bookmarks_[i].title));
        InsertMenuW(menu, static_cast<UINT>(firstPosition + static_cast<int>(i)),
                    MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(cmd::kBookmarkFirst + static_cast<int>(i)),
                    text.c_str());
    }
}

bool FrontEnd::PlayBookmark(int id) {
    // The file is read again: the n-th bookmark as it is now plays alone.
    const std::vector<std::uint8_t> bytes =
        app_.fs->ReadFile(AnsiToWide(app_.paths.bookmarksFile)).value_or(std::vector<std::uint8_t>{});
    const std::vector<Bookmark> now = ParseBookmarks(bytes, kBookmarkMenuPathBytes, kBookmarkLineBytes);
    const auto index = static_cast<std::size_t>(id - cmd::kBookmarkFirst);
    // The file may have become shorter since the menu was built. The test comes before the
    // playlist is cleared, so a stale id leaves the playlist untouched.
    if (index >= now.size())
        return false;
    Player &player = app_.player->Get();
    player.ClearPlaylist();
    player.AddFiles(AnsiToWide(now[index].path));
    // Has to come after the playlist has its new content and before playback starts, so that the
    // shuffle matches the new list.
    app_.parts.playlist->ReseedShuffle();
    player.PlayFirst();
    return true;
}

// ---- codes ----

int FrontEnd::ChangeMenuOffset(int change) {
    // The change is relative and adds up over calls; passing 0 just reads the current offset.
    // SubMenu applies it to each lookup.
    menuOffset_ += change;
    return menuOffset_;
}

// 0 gives the main popup menu, -1 the whole context menu, and 1 to 10 the pop-ups 0 to 9 of
// frames_. The menus stay owned here and Detach destroys them, so a caller must neither destroy
// them nor keep them longer.
std::uintptr_t FrontEnd::MenuHandle(std::intptr_t which) {
    if (which == 0)
        return reinterpret_cast<std::uintptr_t>(mainPopup_);
    if (which == -1)
        return reinterpret_cast<std::uintptr_t>(context_);
    if (which >= 1 && which <= 10 && frames_)
        return reinterpret_cast<std::uintptr_t>(GetSubMenu(frames_, static_cast<int>(which - 1)));
    return 0;
}

std::uintptr_t FrontEnd::AskAddress(std::uintptr_t owner) {
    HWND window = owner ? reinterpret_cast<HWND>(owner) : main_;
    // An owner that is no longer a window is replaced by the main window.
    if (!IsWindow(window))
        window = main_;
    const std::optional<std::u16string> address = dialogs_.AskAddress(window);
    if (!address)
        return 0;
    const std::string ansi = WideToAnsi(*address);
    // GMEM_FIXED makes the returned handle the address itself, so the caller can read the text
    // directly. The block belongs to the caller, who releases it with GlobalFree; 0 means
    // cancelled, already open or out of memory.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, ansi.size() + 1);
    if (!block)
        return 0;
    std::copy(ansi.begin(), ansi.end(), static_cast<char *>(block));
    static_cast<char *>(block)[ansi.size()] = '\0';
    return reinterpret_cast<std::uintptr_t>(block);
}

void FrontEnd::ShowButtonMenu(int button) {
    // The order is what gives the button numbers their meaning: 0 is eject and 5 is stop. Other
    // numbers are ignored.
    constexpr ui::MainMenuKind kButtons[] = {
        ui::MainMenuKind::EjectButton, ui::MainMenuKind::PreviousButton, ui::MainMenuKind::NextButton,
        ui::MainMenuKind::PauseButton, ui::MainMenuKind::PlayButton,     ui::MainMenuKind::StopButton};
    if (button < 0 || button >= static_cast<int>(std::size(kButtons)))
        return;
    POINT at{};
    GetCursorPos(&at);
    ShowMenu(kButtons[button], at);
}

void FrontEnd::SetJumpMatcher(std::uintptr_t matcher) {
    // FillJumpList calls this address for each entry whenever the search text changes, so it must
    // stay valid until another matcher or 0 is set.
    dialogs_.SetMatcher(reinterpret_cast<CommandDialogs::Matcher>(matcher));
}

// The player's open-files dialog (replace and play) has the main window for its owner.
void FrontEnd::OpenFilesReplacing(std::uintptr_t) {
    app_.player->Get().OpenFilesDialog();
}

} // namespace velmor
