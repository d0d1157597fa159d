// The 29 cursor slots of a skin: the file each looks for in the skin and the built-in cursor
// that stands in for it. The slot index is what the windows pick a cursor by.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmor {

struct CursorSlotRow {
    std::string_view file;
    int builtIn; // cursor resource 205-210
};

// Slots 0-8 the main window, 9-14 the main window in windowshade mode, 15-20 the playlist
// editor, 21-24 the playlist editor in windowshade mode, 25-28 the equalizer; the generic
// frames use 16, 17, 19 and 20.
inline constexpr CursorSlotRow kCursorSlots[] = {
    {"volbal.cur", 206},   {"Posbar.cur", 206},   {"WinBut.cur", 208},   {"Min.cur", 208},
    {"Close.cur", 207},    {"MainMenu.cur", 208}, {"TitleBar.cur", 205}, {"songname.cur", 206},
    {"Normal.cur", 208},   {"WinBut.cur", 208},   {"Min.cur", 208},      {"WSPosbar.cur", 206},
    {"Close.cur", 207},    {"MMenu.cur", 208},    {"WSNormal.cur", 208}, {"PWinBut.cur", 208},
    {"PClose.cur", 207},   {"PTBar.cur", 205},    {"PVScroll.cur", 209}, {"PSize.cur", 210},
    {"PNormal.cur", 208},  {"PWinBut.cur", 208},  {"PClose.cur", 207},   {"PWSSize.cur", 206},
    {"PWSNorm.cur", 208},  {"EQSlid.cur", 209},   {"EQClose.cur", 207},  {"EQTitle.cur", 205},
    {"EQNormal.cur", 208},
};
inline constexpr std::size_t kCursorSlotCount = 29;
static_assert(std::size(kCursorSlots) == kCursorSlotCount);

// The six built-in cursors, by resource number: what each one shows.
inline constexpr int kCursorMove = 205;       // title bars
inline constexpr int kCursorHorizontal = 206; // sliders, position bars, the song title
inline constexpr int kCursorClose = 207;      // close buttons
inline constexpr int kCursorNormal = 208;     // buttons and everything else
inline constexpr int kCursorVertical = 209;   // equalizer sliders, the playlist scroll bar
inline constexpr int kCursorResize = 210;     // the playlist resize corner
inline constexpr int kFirstBuiltInCursor = 205;
inline constexpr int kBuiltInCursorCount = 6;

} // namespace velmor
