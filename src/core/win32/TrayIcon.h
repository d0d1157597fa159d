// The tray icon and the task-bar presence of the main window (`taskbar`, `sticon`), the
// minimize-to-tray, and the re-add when the shell restarts ("TaskbarCreated").
#pragma once

#include "core/win32/StartupParts.h"

#include <windows.h>

#include <functional>
#include <string>

namespace velmor {

struct App;

inline constexpr UINT kTrayIconId = 502;
inline constexpr UINT kTrayCallbackMessage = WM_USER + 1;

// UI thread. The icon exists while the mode asks for it or a minimize to the tray added it.
// Test seam: with VELMOR_TEST_TRAY_LOG naming a file, every notification given to the shell is
// also appended to it as a UTF-8 line "add|modify|delete<TAB>id<TAB>callback<TAB>icon<TAB>tip".
class TrayIcon final : public TrayPart {
public:
    explicit TrayIcon(App &app) : app_(app) {}
    ~TrayIcon() override;

    // The main window exists: the mode is applied (window style and icon).
    void Attach(HWND main);
    // `taskbar` or `sticon` changed: the icon and the task-bar button follow.
    void ApplyMode();
    // The window title changed: the tip follows.
    void SetTitle(std::u16string_view title);
    // The shell (re)started: the icon is added again with the current title.
    void OnTaskbarCreated();
    // The callback message (lParam: the mouse message).
    void OnCallback(LPARAM mouseMessage);
    // The minimize button or command 40334; shift: to the tray whatever the mode.
    void Minimize(bool shift);
    // Shows the main window again from the tray or the task bar.
    void Restore();
    bool Visible() const { return shown_; }

    // ---- TrayPart ----
    void RemoveIcon() override;

    // Called for commands the tray's clicks issue (open files, open address).
    std::function<void(int command)> issueCommand;
    // Called to show the main popup menu at the cursor.
    std::function<void()> showMainMenu;

private:
    bool Notify(DWORD what);
    void Show();
    void Hide();
    bool ModeWantsIcon() const;
    void ApplyButton();

    App &app_;
    HWND main_ = nullptr;
    std::u16string title_;
    HICON icon_ = nullptr;
    int iconResource_ = 0;
    bool shown_ = false;
    bool byMinimize_ = false; // shown only because of a minimize to the tray
    bool hidden_ = false;     // the main window is hidden by a minimize
};

} // namespace velmor
