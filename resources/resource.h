// Resource numbers of the program module. Shared by Velmor.rc and the C++ code, so it holds
// preprocessor numbers only.
#pragma once

#define IDI_VELMOR 102
#define IDD_SPLASH 110
#define IDD_ICONPROBE 176
#define IDA_MAIN 148
#define IDA_EQUALIZER 158
#define IDA_PLAYLIST 175

// Command numbers the accelerator tables name (the main window's WM_COMMAND numbers).
#define IDC_CMD_PLAY 40045
