// The command table: every WM_COMMAND number the player handles, with the name front ends use
// for it (velmorctl, scripts) and its handler. Menus, accelerators, buttons, the message
// interface and velmorctl all reach the player through these rows.
#pragma once

#include "player/CommandIds.h"

#include <span>
#include <string_view>

namespace velmor {

class Player;

namespace cmd {
inline constexpr int kRepeat = VELMOR_CMD_REPEAT;
inline constexpr int kShuffle = VELMOR_CMD_SHUFFLE;
inline constexpr int kOpenFiles = VELMOR_CMD_OPEN_FILES;
inline constexpr int kPrevious = VELMOR_CMD_PREVIOUS;
inline constexpr int kPlay = VELMOR_CMD_PLAY;
inline constexpr int kPause = VELMOR_CMD_PAUSE;
inline constexpr int kStop = VELMOR_CMD_STOP;
inline constexpr int kNext = VELMOR_CMD_NEXT;
inline constexpr int kForward5s = VELMOR_CMD_FORWARD_5S;
inline constexpr int kBack5s = VELMOR_CMD_BACK_5S;
inline constexpr int kBack5sAlias = VELMOR_CMD_BACK_5S_ALIAS;
inline constexpr int kFadeStop = VELMOR_CMD_FADE_STOP;
inline constexpr int kForward5sAlias = VELMOR_CMD_FORWARD_5S_ALIAS;
inline constexpr int kFirst = VELMOR_CMD_FIRST;
inline constexpr int kStopAfterCurrent = VELMOR_CMD_STOP_AFTER_CURRENT;
inline constexpr int kLast = VELMOR_CMD_LAST;
inline constexpr int kToggleVis = VELMOR_CMD_TOGGLE_VIS;
inline constexpr int kOpenPlaylist = VELMOR_CMD_OPEN_PLAYLIST;
inline constexpr int kSavePlaylist = VELMOR_CMD_SAVE_PLAYLIST;
inline constexpr int kHtmlView = VELMOR_CMD_HTML_VIEW;
inline constexpr int kEditBookmarks = VELMOR_CMD_EDIT_BOOKMARKS;
inline constexpr int kAddBookmark = VELMOR_CMD_ADD_BOOKMARK;
inline constexpr int kManualAdvance = VELMOR_CMD_MANUAL_ADVANCE;
} // namespace cmd

// What a command needs before it can run.
enum class CommandNeeds {
    Nothing,  // runs at any time
    Playback, // needs playback control (the plug-in hosts are loaded); unhandled before
};

struct CommandRow {
    int id;
    std::string_view name; // lower case, unique; empty for aliases of another row
    CommandNeeds needs;
    void (*handler)(Player &player);
};

// Sorted by id, ids unique.
[[nodiscard]] std::span<const CommandRow> CommandTable();
[[nodiscard]] const CommandRow *FindCommand(int id);
// The row named name (exact, lower case); null when none.
[[nodiscard]] const CommandRow *FindCommandByName(std::string_view name);

} // namespace velmor
