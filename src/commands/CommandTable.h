// The command table: every WM_COMMAND number the player knows, with the name front ends use for
// it (velmorctl, scripts) and the part of the program that handles it. Menus, accelerators, the
// skinned buttons, the tray, the mouse wheel and the message interface all issue these numbers;
// the player (player/Commands.h) and the front end (core/win32/FrontEnd) hold the handlers.
#pragma once

#include "commands/CommandIds.h"

#include <span>
#include <string_view>

namespace velmor {

// Who acts on a command that reaches the main window.
enum class CommandOwner {
    Player,         // the player object (playlist and playback)
    Windows,        // the main window and the front end around it: menus, dialogs, tray
    Equalizer,      // passed on to the equalizer window
    PlaylistEditor, // passed on to the playlist editor
    Video,          // passed on to the plug-in window that works with the video window
    Library,        // passed on to the media library's window
    Plugin,         // a block handed to a plug-in (code 3019): not the player's
    Reserved,       // kept for a key binding of the resources; does nothing
};

struct CommandInfo {
    int id;
    std::string_view name; // lower case and unique; empty for aliases and passed-on commands
    CommandOwner owner;
};

// Numbers made at run time (skins, bookmarks, drives, plug-in blocks, the library's window).
struct CommandRange {
    int first;
    int last; // inclusive
    std::string_view what;
    CommandOwner owner;
};

// Sorted by id, ids unique; no id lies in a range.
[[nodiscard]] std::span<const CommandInfo> CommandRows();
// Sorted, disjoint.
[[nodiscard]] std::span<const CommandRange> CommandRanges();

// The row of id, or null (a number in a range has no row: see FindCommandRange).
[[nodiscard]] const CommandInfo *FindCommandInfo(int id);
[[nodiscard]] const CommandRange *FindCommandRange(int id);
// True when id is a row or lies in a range.
[[nodiscard]] bool IsKnownCommand(int id);
// The row named name (exact, lower case); null for none and for the empty name.
[[nodiscard]] const CommandInfo *FindCommandInfoByName(std::string_view name);

namespace cmd {
// The numbers the C++ code names.
inline constexpr int kExit = VELMOR_CMD_EXIT;
inline constexpr int kPreferences = VELMOR_CMD_PREFERENCES;
inline constexpr int kAlwaysOnTop = VELMOR_CMD_ALWAYS_ON_TOP;
inline constexpr int kRepeat = VELMOR_CMD_REPEAT;
inline constexpr int kShuffle = VELMOR_CMD_SHUFFLE;
inline constexpr int kOpenFiles = VELMOR_CMD_OPEN_FILES;
inline constexpr int kEqualizer = VELMOR_CMD_EQUALIZER;
inline constexpr int kTimeElapsed = VELMOR_CMD_TIME_ELAPSED;
inline constexpr int kTimeRemaining = VELMOR_CMD_TIME_REMAINING;
inline constexpr int kPlaylistEditor = VELMOR_CMD_PLAYLIST_EDITOR;
inline constexpr int kAbout = VELMOR_CMD_ABOUT;
inline constexpr int kMainMenu = VELMOR_CMD_MAIN_MENU;
inline constexpr int kPrevious = VELMOR_CMD_PREVIOUS;
inline constexpr int kPlay = VELMOR_CMD_PLAY;
inline constexpr int kPause = VELMOR_CMD_PAUSE;
inline constexpr int kStop = VELMOR_CMD_STOP;
inline constexpr int kNext = VELMOR_CMD_NEXT;
inline constexpr int kVolumeUp = VELMOR_CMD_VOLUME_UP;
inline constexpr int kVolumeDown = VELMOR_CMD_VOLUME_DOWN;
inline constexpr int kForward5s = VELMOR_CMD_FORWARD_5S;
inline constexpr int kBack5s = VELMOR_CMD_BACK_5S;
inline constexpr int kNextWindow = VELMOR_CMD_NEXT_WINDOW;
inline constexpr int kShade = VELMOR_CMD_SHADE;
inline constexpr int kBack5sAlias = VELMOR_CMD_BACK_5S_ALIAS;
inline constexpr int kOpenFilesAlias = VELMOR_CMD_OPEN_FILES_ALIAS;
inline constexpr int kFadeStop = VELMOR_CMD_FADE_STOP;
inline constexpr int kForward5sAlias = VELMOR_CMD_FORWARD_5S_ALIAS;
inline constexpr int kFirst = VELMOR_CMD_FIRST;
inline constexpr int kOpenAddressAlias = VELMOR_CMD_OPEN_ADDRESS_ALIAS;
inline constexpr int kStopAfterCurrent = VELMOR_CMD_STOP_AFTER_CURRENT;
inline constexpr int kLast = VELMOR_CMD_LAST;
inline constexpr int kOpenPlaylist = VELMOR_CMD_OPEN_PLAYLIST;
inline constexpr int kSavePlaylist = VELMOR_CMD_SAVE_PLAYLIST;
inline constexpr int kHtmlView = VELMOR_CMD_HTML_VIEW;
inline constexpr int kDoubleSize = VELMOR_CMD_DOUBLE_SIZE;
inline constexpr int kOpenAddress = VELMOR_CMD_OPEN_ADDRESS;
inline constexpr int kEasyMove = VELMOR_CMD_EASY_MOVE;
inline constexpr int kOpenFolder = VELMOR_CMD_OPEN_FOLDER;
inline constexpr int kFileInfo = VELMOR_CMD_FILE_INFO;
inline constexpr int kScrollTitle = VELMOR_CMD_SCROLL_TITLE;
inline constexpr int kSelectVis = VELMOR_CMD_SELECT_VIS;
inline constexpr int kToggleVis = VELMOR_CMD_TOGGLE_VIS;
inline constexpr int kJumpTime = VELMOR_CMD_JUMP_TIME;
inline constexpr int kJumpFile = VELMOR_CMD_JUMP_FILE;
inline constexpr int kTenForward = VELMOR_CMD_TEN_FORWARD;
inline constexpr int kTenBack = VELMOR_CMD_TEN_BACK;
inline constexpr int kBackUnasked = VELMOR_CMD_BACK_UNASKED;
inline constexpr int kSkins = VELMOR_CMD_SKINS;
inline constexpr int kConfigureVis = VELMOR_CMD_CONFIGURE_VIS;
inline constexpr int kMainWindowAlias = VELMOR_CMD_MAIN_WINDOW_ALIAS;
inline constexpr int kToggleTimeMode = VELMOR_CMD_TOGGLE_TIME_MODE;
inline constexpr int kMainWindow = VELMOR_CMD_MAIN_WINDOW;
inline constexpr int kReloadSkin = VELMOR_CMD_RELOAD_SKIN;
inline constexpr int kNewInstance = VELMOR_CMD_NEW_INSTANCE;
inline constexpr int kDownloadSkins = VELMOR_CMD_DOWNLOAD_SKINS;
inline constexpr int kJumpFileAlias = VELMOR_CMD_JUMP_FILE_ALIAS;
inline constexpr int kEditBookmarks = VELMOR_CMD_EDIT_BOOKMARKS;
inline constexpr int kAddBookmark = VELMOR_CMD_ADD_BOOKMARK;
inline constexpr int kVideo = VELMOR_CMD_VIDEO;
inline constexpr int kMinimize = VELMOR_CMD_MINIMIZE;
inline constexpr int kFullScreen = VELMOR_CMD_FULL_SCREEN;
inline constexpr int kAboutAlias = VELMOR_CMD_ABOUT_ALIAS;
inline constexpr int kHelp = VELMOR_CMD_HELP;
inline constexpr int kVolumeUp5 = VELMOR_CMD_VOLUME_UP_5;
inline constexpr int kVolumeDown5 = VELMOR_CMD_VOLUME_DOWN_5;
inline constexpr int kManualAdvance = VELMOR_CMD_MANUAL_ADVANCE;
inline constexpr int kClassicSkin = VELMOR_CMD_CLASSIC_SKIN;
inline constexpr int kSkinFirst = VELMOR_CMD_SKIN_FIRST;
inline constexpr int kSkinLast = VELMOR_CMD_SKIN_LAST;
inline constexpr int kBookmarkFirst = VELMOR_CMD_BOOKMARK_FIRST;
inline constexpr int kBookmarkLast = VELMOR_CMD_BOOKMARK_LAST;
inline constexpr int kAudioCdFirst = VELMOR_CMD_AUDIO_CD_FIRST;
inline constexpr int kAudioCdLast = VELMOR_CMD_AUDIO_CD_LAST;
inline constexpr int kPluginBlockFirst = VELMOR_CMD_PLUGIN_BLOCK_FIRST;
} // namespace cmd

} // namespace velmor
