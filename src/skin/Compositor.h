// The software compositor: the element tables drawn into a raster from a loaded skin. The
// player draws its composition surfaces with these functions (the surfaces are 32-bit DIB
// sections, so the same code fills them), and tests use RenderWindow for the exact pixels a
// screenshot of a real window must show.
//
// Use for screenshots: build the window's look (its kind, its state, its size), call
// RenderWindow with the loaded skin and the scale (1 or 2), and compare the image with the
// screenshot of the window's client area outside `masked`: TrueType text areas (drawn by GDI
// with system fonts) and child windows (the visualization child unless its pixels are given,
// the video area). At scale 2 every pixel is a 2x2 block, as the player presents double size;
// the visualization child at double size has pixels of its own (give them at 2x resolution).
//
// Every drawing function draws one element group in its state onto a target whose (0,0) is
// the window's top-left, clipped to the target, reading the skin bitmaps only inside their
// edges (a bitmap of the wrong size leaves the uncovered target pixels as they were). Drawing
// with a skin that has none of a group's bitmaps leaves the target unchanged. Thread: any, on
// objects the caller owns; the player calls them under its bitmap lock.
#pragma once

#include "skin/Image.h"
#include "skin/SkinBitmapSet.h"
#include "skin/SkinElements.h"
#include "skin/SkinTextFiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmor {

enum class PlayState { Playing, Paused, Stopped };

struct TimeLook {
    int minutes = 0;
    int seconds = 0;
    bool negative = false; // remaining-time mode: a minus sign
    bool blank = false;    // the paused blink: every position blank
};

// 8-bit indices into the skin's visualization colours, rows top-down.
struct VisPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> index;
};

enum class TitleButton { None, Menu, Minimize, Shade, Close };
enum class MainToggle { None, Equalizer, Playlist };

struct MainLook {
    bool windowshade = false;
    bool active = true;
    bool alternativeTitleBar = false;
    TitleButton pressedTitleButton = TitleButton::None;
    int clutterPressed = 0; // 0: none, 1-5 top to bottom
    bool clutterHidden = false;
    bool alwaysOnTop = false;
    bool doubleSize = false; // the clutter bar's mark
    PlayState play = PlayState::Stopped;
    bool noSync = false;
    std::optional<TimeLook> time; // nullopt: not drawn (the background shows)
    std::optional<int> kbps;      // nullopt: not drawn
    std::optional<int> khz;
    int channels = 0; // 0: neither mark lit
    std::u16string title;
    int titleOffset = 0;        // pixels
    bool trueTypeTitle = false; // the title area is GDI text: filled and masked
    int volume = 255;
    bool volumePressed = false;
    int balance = 0;
    bool balancePressed = false;
    bool equalizerOpen = false;
    bool playlistOpen = false;
    MainToggle pressedToggle = MainToggle::None;
    std::optional<int> position; // 0-255; nullopt: knob and bar not drawn (either mode)
    bool positionPressed = false;
    int pressedTransport = -1; // 0 previous ... 4 next
    bool ejectPressed = false;
    bool shuffle = false;
    bool shufflePressed = false;
    bool repeat = false;
    bool repeatPressed = false;
    std::optional<VisPixels> vis; // nullopt: the visualization child is masked
};

struct EqLook {
    bool windowshade = false;
    bool active = true;
    bool closePressed = false;
    bool shadePressed = false;
    bool on = false;
    bool onPressed = false;
    bool autoLoad = false;
    bool autoPressed = false;
    bool presetsPressed = false;
    int preamp = 31;                  // 0 (top) to 63
    std::array<int, 10> bands = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
    int pressedSlider = -1;           // 0 preamplifier, 1-10 bands
    int volume = 255;                 // windowshade sliders
    int balance = 0;
};

struct PlaylistLook {
    int width = 275;
    int height = 116;
    bool windowshade = false;
    bool active = true;
    bool closePressed = false;
    bool shadePressed = false;
    int scrollThumb = 0; // t, pixels below the track's top
    bool scrollThumbPressed = false;
    int openGroup = -1;       // index into plframe::kGroups
    int highlightedItem = -1; // item of the open group, 0 = top
    std::optional<TimeLook> time;
    std::u16string listTime; // the 18 cells of the list-time text
};

struct VideoLook {
    int width = 275;
    int height = 232;
    bool active = true;
    bool closePressed = false;
    int litButton = -1;
};

struct FrameLook {
    int width = 275;
    int height = 116;
    bool active = true;
    std::u16string title;
    bool closePressed = false;
    bool resizable = true;
};

enum class WindowKind { Main, Equalizer, Playlist, Video, GenericFrame };
using WindowLook = std::variant<MainLook, EqLook, PlaylistLook, VideoLook, FrameLook>;

struct WindowRequest {
    WindowLook look;
    int scale = 1; // 1 or 2
    WindowKind Kind() const { return static_cast<WindowKind>(look.index()); }
};

enum class MaskKind { TrueTypeText, ChildWindow };
struct MaskedArea {
    Rect rect;
    MaskKind kind;
};

struct RenderResult {
    Image image;
    std::vector<MaskedArea> masked; // at the request's scale
};

// The window's whole picture, as the player shows it after a complete redraw in that state.
RenderResult RenderWindow(const SkinBitmapSet &skin, const PlaylistColours &colours,
                          const WindowRequest &request);
// The window's size at 1x for its look.
Rect WindowSize(const WindowLook &look);

// ---- element drawing (the building blocks of RenderWindow, for the player's surfaces) ----
namespace compose {

// Any row of the tables in one of its states, at its own target or moved to (x, y).
void Element(PixelView to, const SkinBitmapSet &skin, const ElementRow &row, int state);
void ElementAt(PixelView to, const SkinBitmapSet &skin, const ElementRow &row, int state, int x,
               int y);
void StripFrame(PixelView to, const SkinBitmapSet &skin, const FrameStrip &strip, int frame);

// Main window.
void MainBackground(PixelView to, const SkinBitmapSet &skin);
void MainTitleBar(PixelView to, const SkinBitmapSet &skin, bool windowshade, bool active,
                  bool alternative);
void MainTitleButtons(PixelView to, const SkinBitmapSet &skin, bool windowshade, TitleButton pressed);
void ClutterBar(PixelView to, const SkinBitmapSet &skin, int pressed, bool hidden, bool alwaysOnTop,
                bool doubleSize);
void PlayStatusMark(PixelView to, const SkinBitmapSet &skin, PlayState state, bool noSync);
void MonoStereo(PixelView to, const SkinBitmapSet &skin, int channels);
void Toggles(PixelView to, const SkinBitmapSet &skin, bool equalizerOpen, bool playlistOpen,
             MainToggle pressed);
void TransportButtons(PixelView to, const SkinBitmapSet &skin, int pressed);
void EjectButton(PixelView to, const SkinBitmapSet &skin, bool pressed);
void ShuffleButton(PixelView to, const SkinBitmapSet &skin, bool on, bool pressed);
void RepeatButton(PixelView to, const SkinBitmapSet &skin, bool on, bool pressed);
void VolumeSlider(PixelView to, const SkinBitmapSet &skin, int volume, bool pressed);
void BalanceSlider(PixelView to, const SkinBitmapSet &skin, int balance, bool pressed);
void PositionBar(PixelView to, const SkinBitmapSet &skin, int position, bool pressed);
void TimeDigits(PixelView to, const SkinBitmapSet &skin, const TimeLook &time);
void BitRate(PixelView to, const SkinBitmapSet &skin, int kbps);
void SampleRate(PixelView to, const SkinBitmapSet &skin, int khz);
// The song title in the small font: the string (built by the title scroller) from the pixel
// offset on, cut at x 265; a shorter string is followed by copies of text.bmp's column (4,0).
void SongTitleBitmap(PixelView to, const SkinBitmapSet &skin, std::u16string_view text, int offset);
// Windowshade mode.
void ShadeTime(PixelView to, const SkinBitmapSet &skin, const TimeLook &time);
void ShadePosition(PixelView to, const SkinBitmapSet &skin, std::optional<int> position);

// Small-font text: one 5x6 cell per character from (x, y), at most cells characters.
void SmallText(PixelView to, const SkinBitmapSet &skin, int x, int y, std::u16string_view text);
void SmallDigit(PixelView to, const SkinBitmapSet &skin, int x, int y, int digit);
// The visualization pixels through the skin's colours at (x, y).
void Visualization(PixelView to, const SkinBitmapSet &skin, const VisPixels &vis, int x, int y);

// Equalizer.
void EqBackground(PixelView to, const SkinBitmapSet &skin);
void EqTitleBar(PixelView to, const SkinBitmapSet &skin, bool active);
void EqTitleButtons(PixelView to, const SkinBitmapSet &skin, bool closePressed, bool shadePressed);
void EqOnAuto(PixelView to, const SkinBitmapSet &skin, bool on, bool onPressed, bool autoLoad,
              bool autoPressed);
void EqPresets(PixelView to, const SkinBitmapSet &skin, bool pressed);
void EqSlider(PixelView to, const SkinBitmapSet &skin, int slider, int value, bool pressed);
// The response graph: background, preamplifier line, and the curve through the band values.
void EqGraph(PixelView to, const SkinBitmapSet &skin, int preamp, const std::array<int, 10> &bands);
// The curve's height (0-18) per column x 88-196 (index x - 88).
std::array<int, 109> EqCurveHeights(const std::array<int, 10> &bands);
void EqShade(PixelView to, const SkinBitmapSet &skin, const EqLook &look);

// The resizable windows, whole.
void PlaylistFrame(PixelView to, const SkinBitmapSet &skin, const PlaylistLook &look);
void VideoFrame(PixelView to, const SkinBitmapSet &skin, const VideoLook &look);
void GenericFrame(PixelView to, const SkinBitmapSet &skin, const FrameLook &look);
// The generic frame's title width T for a window text and window width.
int GenericTitleWidth(const SkinBitmapSet &skin, std::u16string_view title, int windowWidth);

} // namespace compose
} // namespace velmor
