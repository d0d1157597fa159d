// The tray icon through Shell_NotifyIcon, and the task-bar modes of the main window.
#include "core/win32/TrayIcon.h"

#include "base/Text.h"
#include "base/win32/ShellLibrary.h"
#include "core/CommandRules.h"
#include "core/win32/App.h"
#include "platform/win32/WideText.h"

namespace velmor {
namespace {

// Keeps one notification icon and the main window's task-bar button in step with the settings, and
// hides the window and brings it back. Attach supplies the window handle and title; until then
// main_ is null and nothing is added to the tray. ApplyMode picks the icon image, then the button
// style, then shows or hides the icon, but leaves the last two alone while hidden_ is set. Adds,
// changes and deletes go through Notify, which builds the whole record from the current fields, so
// a field has to be updated before the call.
std::wstring TrayLogPath() {
    wchar_t buffer[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(L"VELMOR_TEST_TRAY_LOG", buffer, std::size(buffer));
    // The call returns 0 for an unset variable and the needed size for a value that does not fit;
    // both give an empty path, which turns logging off.
    return n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : std::wstring();
}

void AppendLine(const std::wstring &path, const std::string &line) {
    // Append access puts each write at the end of the file, and OPEN_ALWAYS creates it for the
    // first line. A file that cannot be opened drops the line without disturbing the tray.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

const char *VerbName(DWORD what) {
    switch (what) {
    case NIM_ADD:
        return "add";
    case NIM_MODIFY:
        return "modify";
    default:
        return "delete";
    }
}

bool KeyHeld(int key) {
    // The high bit means the key is down; the low bit is only the toggle state and is masked out.
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

// Frees the image handle only. The entry in the tray is taken out by RemoveIcon, not here.
TrayIcon::~TrayIcon() {
    if (icon_)
        DestroyIcon(icon_);
}

void TrayIcon::Attach(HWND main) {
    main_ = main;
    wchar_t title[256] = {};
    GetWindowTextW(main, title, static_cast<int>(std::size(title)));
    title_ = U(title);
    ApplyMode();
}

bool TrayIcon::ModeWantsIcon() const {
    return PresenceFor(app_.config ? app_.config->Int(Key::taskbar) : 0).tray;
}

void TrayIcon::ApplyButton() {
    if (!main_)
        return;
    // Mode 1 and 3 keep the main window off the task bar: a tool window has no button.
    const bool button = PresenceFor(app_.config ? app_.config->Int(Key::taskbar) : 0).button;
    // The style is written only when the tool-window bit really changes, and the other extended
    // style bits are kept.
    const LONG_PTR style = GetWindowLongPtrW(main_, GWL_EXSTYLE);
    const LONG_PTR wanted = button ? (style & ~WS_EX_TOOLWINDOW) : (style | WS_EX_TOOLWINDOW);
    if (wanted != style)
        SetWindowLongPtrW(main_, GWL_EXSTYLE, wanted);
}

void TrayIcon::ApplyMode() {
    if (!main_)
        return;
    const int resource = TrayIconResource(app_.config ? app_.config->Int(Key::sticon) : 0);
    if (resource != iconResource_) {
        HICON icon = static_cast<HICON>(LoadImageW(app_.instance, MAKEINTRESOURCEW(resource),
                                                   IMAGE_ICON, 16, 16, 0));
        // If the chosen image cannot be loaded, icon 102 stands in. iconResource_ still records
        // the number asked for, so the load is not repeated until the setting picks another one.
        if (!icon)
            icon = static_cast<HICON>(
                LoadImageW(app_.instance, MAKEINTRESOURCEW(102), IMAGE_ICON, 16, 16, 0));
        if (icon_)
            DestroyIcon(icon_);
        icon_ = icon;
        iconResource_ = resource;
        if (shown_)
            Notify(NIM_MODIFY);
    }
    // A pending mode change waits while the window sits minimized in the tray.
    if (hidden_)
        return;
    // Restore clears hidden_ before it calls ApplyMode, so a mode changed while the window was
    // hidden takes effect here.
    ApplyButton();
    if (ModeWantsIcon())
        Show();
    else
        Hide();
}

bool TrayIcon::Notify(DWORD what) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = main_;
    data.uID = kTrayIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = icon_;
    const std::u16string tip = TrayTip(title_);
    // szTip holds 128 characters, so TrayTip must return at most 127 to leave room for the
    // terminator.
    std::copy(tip.begin(), tip.end(), data.szTip);
    data.szTip[tip.size()] = L'\0';
    const bool ok = ShellNotifyIcon(what, &data);
    if (const std::wstring log = TrayLogPath(); !log.empty())
        AppendLine(log, std::string(VerbName(what)) + "\t" + std::to_string(kTrayIconId) + "\t" +
                            std::to_string(kTrayCallbackMessage) + "\t" +
                            std::to_string(iconResource_) + "\t" + Utf16ToUtf8(tip) + "\n");
    return ok;
}

void TrayIcon::Show() {
    if (shown_ || !main_)
        return;
    Notify(NIM_ADD);
    // Set whatever the shell answered: if no shell was running yet, OnTaskbarCreated still finds
    // shown_ true and adds the icon then.
    shown_ = true;
}

void TrayIcon::Hide() {
    if (!shown_)
        return;
    Notify(NIM_DELETE);
    shown_ = false;
    byMinimize_ = false;
}

void TrayIcon::RemoveIcon() {
    Hide();
}

void TrayIcon::SetTitle(std::u16string_view title) {
    if (title_ == title)
        return;
    // Stored even with no icon shown, so that a later add carries the current title.
    title_ = std::u16string(title);
    if (shown_)
        Notify(NIM_MODIFY);
}

void TrayIcon::OnTaskbarCreated() {
    // The new shell knows no icon: add it again, whatever we believed was shown.
    if (!shown_)
        return;
    Notify(NIM_ADD);
}

void TrayIcon::OnCallback(LPARAM mouseMessage) {
    switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONUP:
        // Shift is tested before Ctrl, so a click with both held opens files. A plain click
        // restores the window, or just brings it to the front when it is already visible.
        if (KeyHeld(VK_SHIFT)) {
            if (issueCommand)
                issueCommand(VELMOR_CMD_OPEN_FILES);
        } else if (KeyHeld(VK_CONTROL)) {
            if (issueCommand)
                issueCommand(VELMOR_CMD_OPEN_ADDRESS);
        } else {
            Restore();
        }
        break;
    case WM_RBUTTONUP:
        if (showMainMenu)
            showMainMenu();
        break;
    default:
        break;
    }
}

// In mode 0 a plain minimize goes to the task bar, while Shift hides the windows and makes sure
// there is a tray icon.
void TrayIcon::Minimize(bool shift) {
    if (!main_)
        return;
    const int mode = app_.config ? app_.config->Int(Key::taskbar) : 0;
    if (mode == 0 && !shift) {
        ShowWindow(main_, SW_MINIMIZE);
        return;
    }
    // Hidden instead, with the editor and the equalizer; the tray is the way back when the
    // mode has no task-bar button or Shift asked for the tray.
    ShowWindow(main_, SW_HIDE);
    for (HWND other : {app_.mainWindow->Equalizer(), app_.mainWindow->PlaylistEditor()})
        if (other)
            ShowWindow(other, SW_HIDE);
    hidden_ = true;
    if (shift || !PresenceFor(mode).button) {
        if (!shown_) {
            Show();
            // True only when the mode itself wants no icon, so Restore knows to take this one away
            // again. An icon that was already shown leaves the flag untouched.
            byMinimize_ = !ModeWantsIcon();
        }
    }
}

void TrayIcon::Restore() {
    if (!main_)
        return;
    if (hidden_) {
        hidden_ = false;
        ShowWindow(main_, SW_SHOW);
        if (app_.config) {
            // The side windows come back only if their settings say they are open; SW_SHOWNA shows
            // them without taking the activation from the main window.
            if (app_.config->Int(Key::eq_open) && app_.mainWindow->Equalizer())
                ShowWindow(app_.mainWindow->Equalizer(), SW_SHOWNA);
            if (app_.config->Int(Key::pe_open) && app_.mainWindow->PlaylistEditor())
                ShowWindow(app_.mainWindow->PlaylistEditor(), SW_SHOWNA);
        }
        // The borrowed icon goes first; ApplyMode then adds one again if the mode was changed
        // meanwhile to one that wants it.
        if (byMinimize_)
            Hide();
        ApplyMode();
    } else if (IsIconic(main_)) {
        ShowWindow(main_, SW_RESTORE);
    }
    SetForegroundWindow(main_);
}

} // namespace velmor
