// The dialogs the commands open: jump to time (184) and jump to file (185), both modeless and
// one at a time; the open-address dialog (176), modal and one at a time. UI thread.
#pragma once

#include "core/CommandRules.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace velmor {

struct App;

// Test seam: with VELMOR_TEST_DIALOGS set, the open-files dialog is not shown: the line
// "openfiles<TAB>title<TAB>folder" is appended to that log and the answer is the list of paths in
// VELMOR_TEST_FILES (separated by '|'; unset or empty: cancelled). The other three are real
// windows that tests drive with real key input.
class CommandDialogs final {
public:
    explicit CommandDialogs(App &app) : app_(app) {}
    ~CommandDialogs();
    CommandDialogs(const CommandDialogs &) = delete;
    CommandDialogs &operator=(const CommandDialogs &) = delete;

    // Command 40193: only while playing a seekable entry; a second request brings it forward.
    void JumpToTime();
    // Commands 40194/40318.
    void JumpToFile();
    // The open-address dialog: the address typed (completed, history stored), or nullopt when
    // cancelled or already open. captionString 0 keeps the dialog's own caption.
    std::optional<std::u16string> AskAddress(HWND owner, int captionString = 0);
    // Command 40185: the address replaces the playlist and plays.
    void OpenAddressReplacing(HWND owner);

    // Code 409: a plug-in's matcher for the jump-to-file dialog; null restores the built-in one.
    using Matcher = int(__cdecl *)(const char *entry, const char *search);
    void SetMatcher(Matcher matcher) { matcher_ = matcher; }

private:
    static INT_PTR CALLBACK JumpTimeProc(HWND, UINT, WPARAM, LPARAM) noexcept;
    static INT_PTR CALLBACK JumpFileProc(HWND, UINT, WPARAM, LPARAM) noexcept;
    static INT_PTR CALLBACK AddressProc(HWND, UINT, WPARAM, LPARAM) noexcept;
    static LRESULT CALLBACK SearchEditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR) noexcept;

    HINSTANCE Resources() const;
    void FinishJumpTime(HWND dialog);
    void FillJumpList(HWND dialog);
    void FinishJumpFile(HWND dialog);
    void CloseModeless(HWND &dialog);
    // Waits the 100 ms the dialogs give the window, then drops its pending mouse messages.
    void SettleMainWindow();
    std::vector<std::u16string> ReadHistory();
    void StoreHistory(const std::u16string &address);

    App &app_;
    HWND jumpTime_ = nullptr;
    HWND jumpFile_ = nullptr;
    bool addressOpen_ = false;
    int addressCaption_ = 0;
    std::u16string addressResult_;
    Matcher matcher_ = nullptr;
};

} // namespace velmor
