// The rules behind the commands, menus, dialogs and tray icon that need no window: reading a
// jump time, the jump-to-file matcher, the open-address text and its history, the tray tip and
// icon, the task-bar modes, the mouse wheel and the skin menu's items.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// ---- jump to time ----
// The text's time in ms: leading blanks skipped, digits; with ':' and more digits the first are
// minutes and the second seconds, else the first are seconds. nullopt when no digit was read.
// 64-bit, so a long run of digits cannot wrap into a small or negative target; a value beyond
// the range of the seek (INT32_MAX ms) is cut to it.
[[nodiscard]] std::optional<std::int64_t> ParseJumpTime(std::u16string_view text);
// "%d:%02d" (minutes may exceed 59); negative values read as 0.
[[nodiscard]] std::u16string FormatMinutesSeconds(std::int64_t ms);

// ---- jump to file ----
// The built-in matcher: the search text split into words (ASCII letters and digits, letters
// folded to lower case; any other character ends a word; a double quote starts or ends a
// stretch in which every character belongs to the word). An entry text (ANSI bytes) matches
// when, lower-cased (A-Z) and cut to 2079 bytes, it holds every word. No words match all.
class JumpMatcher {
public:
    explicit JumpMatcher(std::string_view search);
    [[nodiscard]] bool Matches(std::string_view entryText) const;
    [[nodiscard]] const std::vector<std::string> &Words() const { return words_; }

private:
    std::vector<std::string> words_;
};
inline constexpr std::size_t kJumpSearchChars = 63;
inline constexpr std::size_t kJumpEntryBytes = 2079;

// ---- open address ----
inline constexpr std::size_t kAddressChars = 1039;
inline constexpr int kDefaultRecentAddresses = 16;
// The typed text as the address to open: nullopt when empty or only blanks; leading blanks
// skipped, "http://" put in front when it holds neither ":/" nor ":\", trailing blanks removed.
[[nodiscard]] std::optional<std::u16string> NormaliseAddress(std::u16string_view typed);
// The history after address was entered (`RecentURL1`, `RecentURL2`, ... in order): it goes to
// the top and the older ones move down until the one that held the same address is overwritten
// or limit entries are written. history holds the keys' values from 1 on up to the first empty.
[[nodiscard]] std::vector<std::u16string> PushRecentAddress(std::vector<std::u16string> history,
                                                            std::u16string_view address,
                                                            int limit);
// An address from the settings (help, skins page) may be opened by the shell only when it is an
// http or https address or a path of a file: never a program's own protocol or a command.
[[nodiscard]] bool IsOpenableAddress(std::u16string_view address);

// ---- tray icon and task bar ----
inline constexpr std::size_t kTrayTipChars = 127;
// The window title as a tray tip: every '&' doubled (the shell would take one as a mnemonic),
// then cut to 127 characters without leaving half of a doubled '&' or of a surrogate pair.
[[nodiscard]] std::u16string TrayTip(std::u16string_view title);
// The icon resource `sticon` selects.
[[nodiscard]] int TrayIconResource(int sticon);
// What `taskbar` asks for: 0 task-bar button, 1 tray icon, 2 both, 3 neither.
struct TaskbarPresence {
    bool button = true;
    bool tray = false;
};
[[nodiscard]] TaskbarPresence PresenceFor(int taskbarMode);

// ---- mouse wheel ----
struct WheelCommand {
    int command = 0;
    int count = 0; // how many times to issue it
};
// delta is the signed wheel amount (120 a notch); each notch twice without the middle button
// (volume), once with it (seek).
[[nodiscard]] WheelCommand WheelCommandFor(int delta, bool middleButton);

// ---- skin menu ----
enum class SkinKind : int { Directory = 0, Zip = 1, Package = 2, Archive = 4 };
struct SkinMenuItem {
    std::u16string text; // the entry's name without the extension
    SkinKind kind;
};
inline constexpr std::size_t kMaxSkinItems = 34700 - 32768;
// The items of a skin directory listing: directories and .zip, .vsz, .val files (no regard to
// case), "." and ".." left out, at most kMaxSkinItems; the three modern skins of the package
// first in their fixed order, then the others in listing order.
[[nodiscard]] std::vector<SkinMenuItem> SkinMenuItems(const std::vector<DirectoryEntry> &entries);
// The skin name an item stands for: its text with the extension its kind names.
[[nodiscard]] std::u16string SkinNameOf(const SkinMenuItem &item);

} // namespace velmor
