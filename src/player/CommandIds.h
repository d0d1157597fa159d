/* The WM_COMMAND numbers of the player, as plain preprocessor numbers so that the resource
   script (accelerators, menus) and the C++ code share them. The command table (Commands.h)
   names each one and its handler; nothing else types these numbers. */
#pragma once

#define VELMOR_CMD_REPEAT 40022
#define VELMOR_CMD_SHUFFLE 40023
#define VELMOR_CMD_OPEN_FILES 40029
#define VELMOR_CMD_PREVIOUS 40044
#define VELMOR_CMD_PLAY 40045
#define VELMOR_CMD_PAUSE 40046
#define VELMOR_CMD_STOP 40047
#define VELMOR_CMD_NEXT 40048
#define VELMOR_CMD_FORWARD_5S 40060
#define VELMOR_CMD_BACK_5S 40061
#define VELMOR_CMD_BACK_5S_ALIAS 40144
#define VELMOR_CMD_FADE_STOP 40147
#define VELMOR_CMD_FORWARD_5S_ALIAS 40148
#define VELMOR_CMD_FIRST 40154
#define VELMOR_CMD_STOP_AFTER_CURRENT 40157
#define VELMOR_CMD_LAST 40158
#define VELMOR_CMD_TOGGLE_VIS 40192
#define VELMOR_CMD_OPEN_PLAYLIST 40202
#define VELMOR_CMD_SAVE_PLAYLIST 40204
#define VELMOR_CMD_HTML_VIEW 40292
#define VELMOR_CMD_EDIT_BOOKMARKS 40320
#define VELMOR_CMD_ADD_BOOKMARK 40321
#define VELMOR_CMD_MANUAL_ADVANCE 40395
/* Not the player's: the main window reloads the skin (core/win32/SkinStartup). */
#define VELMOR_CMD_RELOAD_SKIN 40291
