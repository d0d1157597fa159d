// The jump-to-time, jump-to-file and open-address dialogs.
#include "core/win32/CommandDialogs.h"

#include "base/Text.h"
#include "base/win32/CommonControls.h"
#include "core/win32/App.h"
#include "platform/CodePage.h"
#include "platform/win32/WideText.h"
#include "resource.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

namespace velmor {
namespace {

constexpr DWORD kSettleMs = 100;
// JumpToTime sets no length limit on its field, so this limit applies when the text is read:
// anything past 128 characters is cut off.
constexpr std::size_t kJumpTimeChars = 128;
// The slot number is appended counting from 1, so history element 0 lives under "RecentURL1".
constexpr char kRecentKey[] = "RecentURL";

// GetDlgItemTextW counts the terminator in the buffer size, hence most + 1: for 128 characters the
// buffer holds 129. The returned length excludes the terminator and is 0 for an empty or failed
// read, so both give an empty string.
std::u16string ItemText(HWND dialog, int id, std::size_t most) {
    std::wstring text(most + 1, L'\0');
    const UINT n = GetDlgItemTextW(dialog, id, text.data(), static_cast<int>(text.size()));
    text.resize(n);
    return U(text);
}

// Null until WM_INITDIALOG has stored the pointer. Windows sends some messages before that one, so
// the dialog procedures must test the result.
CommandDialogs *Self(HWND dialog) {
    return reinterpret_cast<CommandDialogs *>(GetWindowLongPtrW(dialog, DWLP_USER));
}

} // namespace

// Dialogs still open keep a pointer to this object in DWLP_USER, so they must be gone before it
// is. The address dialog needs nothing here, because it is modal and ends inside AskAddress.
CommandDialogs::~CommandDialogs() {
    CloseModeless(jumpTime_);
    CloseModeless(jumpFile_);
}

// Callers compare the result with app_.instance to see whether a second attempt from the program's
// own resources would be any different.
HINSTANCE CommandDialogs::Resources() const {
    return app_.resources ? app_.resources->Module() : app_.instance;
}

// Takes the member by reference and clears it, which is what allows the next request to create a
// new dialog. The routing entry is removed while the handle is still valid. DestroyWindow delivers
// WM_DESTROY to the dialog procedure before it returns.
void CommandDialogs::CloseModeless(HWND &dialog) {
    if (!dialog)
        return;
    app_.routing.RemoveModelessDialog(dialog);
    DestroyWindow(dialog);
    dialog = nullptr;
}

void CommandDialogs::SettleMainWindow() {
    Sleep(kSettleMs);
    MSG msg;
    // Without a main window nothing may be peeked: a null handle would make PeekMessageW take the
    // mouse messages of the thread's other windows too.
    const HWND main = app_.mainWindow ? app_.mainWindow->Handle() : nullptr;
    while (main && PeekMessageW(&msg, main, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

// ---- jump to time ----

void CommandDialogs::JumpToTime() {
    if (jumpTime_) {
        SetForegroundWindow(jumpTime_);
        return;
    }
    Player &player = app_.player->Get();
    // With playback stopped or the length zero or negative there is no range to jump in, so the
    // dialog does not open.
    if (player.Status() == PlayStatus::Stopped || player.LengthSeconds() <= 0)
        return;
    const HWND owner = app_.mainWindow->Handle();
    // The dialog's controls in the look the manifest asks for.
    (void)EnsureCommonControls();
    // WM_INITDIALOG runs inside this call and receives this object as its lParam. The member
    // jumpTime_ is still null at that point, so the procedure has to use its own dialog handle.
    jumpTime_ = CreateDialogParamW(Resources(), MAKEINTRESOURCEW(IDD_JUMP_TIME), owner,
                                   &CommandDialogs::JumpTimeProc, reinterpret_cast<LPARAM>(this));
    // A resource module may lack this template. The second attempt is made only when that module
    // is not the program itself, since the same call would just fail again.
    if (!jumpTime_ && Resources() != app_.instance)
        jumpTime_ = CreateDialogParamW(app_.instance, MAKEINTRESOURCEW(IDD_JUMP_TIME), owner,
                                       &CommandDialogs::JumpTimeProc, reinterpret_cast<LPARAM>(this));
    if (!jumpTime_)
        return;
    // A modeless dialog has no message loop of its own, so it is registered with the routing for
    // as long as it lives; CloseModeless takes it out again.
    app_.routing.AddModelessDialog(jumpTime_);
    ShowWindow(jumpTime_, SW_SHOW);
}

// Windows calls this directly and it is noexcept, so an escaping exception would end the process;
// the catch turns it into "not handled". TRUE means handled, FALSE leaves the message to the
// dialog manager.
INT_PTR CALLBACK CommandDialogs::JumpTimeProc(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) noexcept {
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            CommandDialogs &self = *reinterpret_cast<CommandDialogs *>(lParam);
            Player &player = self.app_.player->Get();
            // Widened before the multiplication: 3,000,000 seconds would be 3,000,000,000 ms, more
            // than 32 signed bits can hold.
            const std::int64_t lengthMs = static_cast<std::int64_t>(player.LengthSeconds()) * 1000;
            SetDlgItemTextW(dialog, IDC_JUMP_LENGTH, W(FormatMinutesSeconds(lengthMs)).c_str());
            SetDlgItemTextW(dialog, IDC_JUMP_TIME, W(FormatMinutesSeconds(player.PositionMs())).c_str());
            // The whole text is selected, so the first key typed replaces the current position.
            SendDlgItemMessageW(dialog, IDC_JUMP_TIME, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(dialog, IDC_JUMP_TIME));
            // FALSE because the focus has been set here; TRUE would let the dialog manager move it
            // to its default control.
            return FALSE;
        }
        CommandDialogs *self = Self(dialog);
        if (!self)
            return FALSE;
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            self->FinishJumpTime(dialog);
            return TRUE;
        }
        if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE) {
            self->CloseModeless(self->jumpTime_);
            return TRUE;
        }
    } catch (...) {
    }
    return FALSE;
}

// Closes the dialog whatever was typed: text that does not parse, or a negative time, only skips
// the seek. The dialog handle must not be used after CloseModeless, which destroys it.
void CommandDialogs::FinishJumpTime(HWND dialog) {
    const std::optional<std::int64_t> target =
        ParseJumpTime(ItemText(dialog, IDC_JUMP_TIME, kJumpTimeChars));
    if (target && *target >= 0) {
        Player &player = app_.player->Get();
        if (!player.ThePlaylist().HasMoreAlternatives())
            (void)player.Seek(static_cast<std::int32_t>(*target));
    }
    SettleMainWindow();
    CloseModeless(jumpTime_);
}

// ---- jump to file ----

void CommandDialogs::JumpToFile() {
    if (jumpFile_) {
        SetForegroundWindow(jumpFile_);
        return;
    }
    const HWND owner = app_.mainWindow->Handle();
    // The dialog's controls in the look the manifest asks for.
    (void)EnsureCommonControls();
    // JumpFileProc fills the list during this call, so it is complete before ShowWindow makes the
    // dialog visible.
    jumpFile_ = CreateDialogParamW(Resources(), MAKEINTRESOURCEW(IDD_JUMP_FILE), owner,
                                   &CommandDialogs::JumpFileProc, reinterpret_cast<LPARAM>(this));
    if (!jumpFile_ && Resources() != app_.instance)
        jumpFile_ = CreateDialogParamW(app_.instance, MAKEINTRESOURCEW(IDD_JUMP_FILE), owner,
                                       &CommandDialogs::JumpFileProc, reinterpret_cast<LPARAM>(this));
    if (!jumpFile_)
        return;
    app_.routing.AddModelessDialog(jumpFile_);
    ShowWindow(jumpFile_, SW_SHOW);
}

// Rebuilds the list from the playlist, at creation and after each change of the search text. Each
// row carries its playlist index as item data, because with a filter the row number and the
// playlist index differ.
void CommandDialogs::FillJumpList(HWND dialog) {
    const HWND list = GetDlgItem(dialog, IDC_JUMP_LIST);
    // Painting is off while rows are added, which spares a redraw per row; it has to be switched
    // on again at the end and the list invalidated.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Search text and entries are compared as ANSI strings, because a plug-in's matcher takes char
    // pointers.
    const std::string search =
        WideToAnsi(ItemText(dialog, IDC_JUMP_SEARCH, kJumpSearchChars));
    const JumpMatcher builtin(search);
    Playlist &playlist = app_.player->Get().ThePlaylist();
    const std::int32_t count = playlist.Count();
    const std::int32_t current = playlist.Current();
    int select = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!search.empty()) {
            // Path and title are joined with a blank, so one search can find words from either.
            const std::string text = playlist.PathAnsi(i) + " " + playlist.TitleAnsi(i);
            // A matcher that has been set replaces the built-in one entirely; any nonzero answer
            // keeps the entry.
            const bool match = matcher_ ? matcher_(text.c_str(), search.c_str()) != 0
                                        : builtin.Matches(text);
            if (!match)
                continue;
        }
        // The number shown is the place in the playlist, not in the filtered list: if only index 4
        // matches, the row reads "5. " and the title, and its item data is 4.
        const std::u16string line = U(std::to_wstring(i + 1)) + u". " + playlist.Title(i);
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WPtr(line)));
        // LB_ERR and LB_ERRSPACE are negative: the entry is left out and the loop goes on.
        if (at < 0)
            continue;
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
        // With no search text the current entry is selected; with one, the first that remains.
        if (select < 0 && (!search.empty() || i == current))
            select = static_cast<int>(at);
    }
    // Matters only without a search text, when no added row was the current entry: the first row
    // is taken. For an empty list select stays -1, which LB_SETCURSEL takes as "no selection".
    if (select < 0 && SendMessageW(list, LB_GETCOUNT, 0, 0) > 0)
        select = 0;
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// The list's handle arrives as the reference data given when the field was subclassed. The keys
// passed on never reach the edit field, so its caret stays where it is.
LRESULT CALLBACK CommandDialogs::SearchEditProc(HWND edit, UINT message, WPARAM wParam,
                                                LPARAM lParam, UINT_PTR, DWORD_PTR list) noexcept {
    // The list's own keys, so the selection moves while typing goes on in the search field.
    if ((message == WM_KEYDOWN || message == WM_KEYUP) &&
        (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT))
        return SendMessageW(reinterpret_cast<HWND>(list), message, wParam, lParam);
    return DefaultSubclassProc(edit, message, wParam, lParam);
}

INT_PTR CALLBACK CommandDialogs::JumpFileProc(HWND dialog, UINT message, WPARAM wParam,
                                              LPARAM lParam) noexcept {
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            CommandDialogs &self = *reinterpret_cast<CommandDialogs *>(lParam);
            // The same limit is used when FillJumpList reads the field, so nothing typed is cut
            // off there.
            SendDlgItemMessageW(dialog, IDC_JUMP_SEARCH, EM_LIMITTEXT, kJumpSearchChars, 0);
            // The procedure and the id 1 together identify this subclass; WM_DESTROY must remove
            // it with the same pair.
            SubclassControl(GetDlgItem(dialog, IDC_JUMP_SEARCH), &CommandDialogs::SearchEditProc, 1,
                           reinterpret_cast<DWORD_PTR>(GetDlgItem(dialog, IDC_JUMP_LIST)));
            self.FillJumpList(dialog);
            SetFocus(GetDlgItem(dialog, IDC_JUMP_SEARCH));
            return FALSE;
        }
        CommandDialogs *self = Self(dialog);
        if (!self)
            return FALSE;
        if (message == WM_COMMAND) {
            const int id = LOWORD(wParam);
            if (id == IDC_JUMP_SEARCH && HIWORD(wParam) == EN_CHANGE) {
                self->FillJumpList(dialog);
                return TRUE;
            }
            if (id == IDOK || (id == IDC_JUMP_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
                self->FinishJumpFile(dialog);
                return TRUE;
            }
            if (id == IDCANCEL) {
                self->CloseModeless(self->jumpFile_);
                return TRUE;
            }
        }
        if (message == WM_CLOSE) {
            self->CloseModeless(self->jumpFile_);
            return TRUE;
        }
        // The parent gets WM_DESTROY while its child controls still exist, so the search field can
        // still be found and released here.
        if (message == WM_DESTROY)
            UnsubclassControl(GetDlgItem(dialog, IDC_JUMP_SEARCH), &CommandDialogs::SearchEditProc, 1);
    } catch (...) {
    }
    return FALSE;
}

void CommandDialogs::FinishJumpFile(HWND dialog) {
    const HWND list = GetDlgItem(dialog, IDC_JUMP_LIST);
    // LB_ERR (-1) when nothing is selected, as when no entry matches the search: the dialog then
    // closes without any change.
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at >= 0) {
        const auto index = static_cast<std::int32_t>(SendMessageW(list, LB_GETITEMDATA, at, 0));
        Player &player = app_.player->Get();
        // Choosing the entry that is already current leaves playback alone and does not restart
        // it.
        if (index != player.ThePlaylist().Current()) {
            player.ThePlaylist().SetCurrent(index);
            // The title follows the new entry even when there is no controller to play it.
            app_.parts.windows->RefreshTitle();
            if (PlaybackController *control = player.Controller())
                control->PlayCurrent();
        }
    }
    SettleMainWindow();
    CloseModeless(jumpFile_);
}

// ---- open address ----

std::vector<std::u16string> CommandDialogs::ReadHistory() {
    // Reading stops at the first empty slot: with slots 1 and 3 filled and 2 empty, only the first
    // address is returned. A limit of 0 or less gives an empty history.
    std::vector<std::u16string> history;
    const int limit = app_.config->GetInt("NumRecentURLs", kDefaultRecentAddresses);
    for (int i = 1; i <= limit; ++i) {
        std::u16string value = app_.config->GetWideString(kRecentKey + std::to_string(i), u"",
                                                          kAddressChars + 1);
        if (value.empty())
            break;
        history.push_back(std::move(value));
    }
    return history;
}

void CommandDialogs::StoreHistory(const std::u16string &address) {
    const int limit = app_.config->GetInt("NumRecentURLs", kDefaultRecentAddresses);
    const std::vector<std::u16string> before = ReadHistory();
    const std::vector<std::u16string> after = PushRecentAddress(before, address, limit);
    // Only slots whose text changed are written. If [a, b] becomes [c, a, b], slots 1 to 3 are
    // written; if the list stays the same, none is.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < before.size() && before[i] == after[i])
            continue;
        (void)app_.config->PutWideString(kRecentKey + std::to_string(i + 1), after[i]);
    }
}

INT_PTR CALLBACK CommandDialogs::AddressProc(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) noexcept {
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            CommandDialogs &self = *reinterpret_cast<CommandDialogs *>(lParam);
            if (self.addressCaption_ != 0)
                SetWindowTextW(dialog, WPtr(self.app_.String(self.addressCaption_)));
            const HWND combo = GetDlgItem(dialog, IDC_ADDRESS);
            SendMessageW(combo, CB_LIMITTEXT, kAddressChars, 0);
            const std::vector<std::u16string> history = self.ReadHistory();
            for (const std::u16string &address : history)
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WPtr(address)));
            // The first history entry is offered as the answer and selected below, so typing
            // replaces it.
            if (!history.empty())
                SetWindowTextW(combo, WPtr(history.front()));
            SetFocus(combo);
            SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
            return FALSE;
        }
        CommandDialogs *self = Self(dialog);
        if (!self || message != WM_COMMAND)
            return FALSE;
        if (LOWORD(wParam) == IDOK) {
            // The text has to be taken before EndDialog, as the controls are gone by the time
            // AskAddress continues.
            self->addressResult_ = ItemText(dialog, IDC_ADDRESS, kAddressChars);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
    } catch (...) {
    }
    return FALSE;
}

std::optional<std::u16string> CommandDialogs::AskAddress(HWND owner, int captionString) {
    // The modal dialog runs its own message loop, so a command can ask for it again while it is
    // open. That second call gets nullopt and must not touch the caption or result of the first.
    if (addressOpen_)
        return std::nullopt;
    addressOpen_ = true;
    addressCaption_ = captionString;
    addressResult_.clear();
    // The dialog's controls in the look the manifest asks for.
    (void)EnsureCommonControls();
    INT_PTR answer = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(IDD_OPEN_ADDRESS), owner,
                                     &CommandDialogs::AddressProc, reinterpret_cast<LPARAM>(this));
    // -1 means the dialog could not be created; a cancelled dialog returns IDCANCEL and is not
    // shown a second time.
    if (answer == -1 && Resources() != app_.instance)
        answer = DialogBoxParamW(app_.instance, MAKEINTRESOURCEW(IDD_OPEN_ADDRESS), owner,
                                 &CommandDialogs::AddressProc, reinterpret_cast<LPARAM>(this));
    // Cleared before any of the returns below, or a cancelled dialog would block later requests.
    addressOpen_ = false;
    if (answer != IDOK)
        return std::nullopt;
    // Empty or only blanks counts as cancel; the history keeps the text as typed, trimmed.
    const std::optional<std::u16string> address = NormaliseAddress(addressResult_);
    if (!address)
        return std::nullopt;
    std::u16string typed = addressResult_;
    // Only blanks and tabs at the two ends go; those inside the address stay.
    while (!typed.empty() && (typed.front() == u' ' || typed.front() == u'\t'))
        typed.erase(typed.begin());
    while (!typed.empty() && (typed.back() == u' ' || typed.back() == u'\t'))
        typed.pop_back();
    StoreHistory(typed);
    return address;
}

void CommandDialogs::OpenAddressReplacing(HWND owner) {
    const std::optional<std::u16string> address = AskAddress(owner);
    // The playlist is cleared only once there is an address, so cancelling keeps it as it was.
    if (!address)
        return;
    Player &player = app_.player->Get();
    player.ClearPlaylist();
    player.AddFiles(*address);
    player.PlayFirst();
}

} // namespace velmor
