// Resource numbers of the program module. Shared by Velmor.rc and the C++ code, so it holds
// preprocessor numbers only.
#pragma once

#define IDI_VELMOR 102
#define IDD_SPLASH 110
#define IDD_OPEN_ADDRESS 176
#define IDD_JUMP_TIME 184
#define IDD_JUMP_FILE 185
#define IDM_CONTEXT 101
#define IDM_FRAMES 256
#define IDC_JUMP_TIME 1120
#define IDC_JUMP_LENGTH 1122
#define IDC_JUMP_LIST 1122
#define IDC_JUMP_SEARCH 1206
#define IDC_ADDRESS 1001
#define IDA_MAIN 148
#define IDA_EQUALIZER 158
#define IDA_PLAYLIST 175

// The command numbers the accelerator tables and menus name: the player's command table.
#include "commands/CommandIds.h"
