// Resource numbers of the program module. Shared by Velmor.rc and the C++ code, so it holds
// preprocessor numbers only.
#pragma once

#define IDI_VELMOR 102
#define IDD_SPLASH 110
#define IDD_ICONPROBE 176
#define IDA_MAIN 148
#define IDA_EQUALIZER 158
#define IDA_PLAYLIST 175

// The command numbers the accelerator tables and menus name: the player's command table.
#include "player/CommandIds.h"
