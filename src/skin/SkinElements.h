// Which rectangle of which skin bitmap draws what, for the main window (normal and windowshade),
// the equalizer (normal and windowshade), the playlist editor, the video window and the generic
// frame. Coordinates are unscaled skin pixels from the window's (or bitmap's) top-left. The
// windows decide the states; the compositor draws from these rows only.
#pragma once

#include "skin/Image.h"
#include "skin/SkinBitmapTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmor {

struct SourcePos {
    std::int16_t x = 0, y = 0;
};

inline constexpr std::size_t kMaxElementStates = 7;

// One element: the target rectangle, the bitmap, and the source position of each state (state
// names are the element's own enumeration, in the order given beside each row).
struct ElementRow {
    std::string_view name;
    SkinBitmap bitmap;
    Rect target;
    std::uint8_t stateCount;
    std::array<SourcePos, kMaxElementStates> states;
};

// A strip of equal frames: frame k lies at first + k * step.
struct FrameStrip {
    std::string_view name;
    SkinBitmap bitmap;
    Rect target; // x, y of the element (a knob's x varies), w, h of one frame
    SourcePos first;
    SourcePos step;
    std::uint8_t frames;
};

// ---- main window, normal mode (275 x 116, background main.bmp (0,0)) ----

inline constexpr int kMainWidth = 275;
inline constexpr int kMainHeight = 116;
inline constexpr int kMainShadeHeight = 14;

enum class MainElement : std::uint8_t {
    TitleBar,       // active, inactive, alternative active, alternative inactive
    MenuButton,     // normal, pressed
    MinimizeButton, // normal, pressed
    ShadeButton,    // normal, pressed
    CloseButton,    // normal, pressed
    ClutterBar,     // plain, hidden, button 1-5 pressed
    AlwaysOnTopMark, // off, on
    DoubleSizeMark,  // off, on
    PlayStatus,      // playing, paused, stopped
    StatusStripPlaying, // in sync, no synchronization
    StatusStripIdle,    // paused or stopped
    MonoMark,        // lit, unlit
    StereoMark,      // lit, unlit
    EqToggle,        // off, on, off pressed, on pressed
    PlaylistToggle,  // off, on, off pressed, on pressed
    Transport,       // released (pressed buttons: kTransportSpans)
    Eject,           // normal, pressed
    Shuffle,         // off, off pressed, on, on pressed
    Repeat,          // off, off pressed, on, on pressed
    VolumeKnob,      // normal, pressed (x from VolumeKnobOffset)
    BalanceKnob,     // normal, pressed (x from BalanceKnobOffset)
    PositionKnob,    // normal, pressed (x from PositionKnobOffset)
};

inline constexpr ElementRow kMainElements[] = {
    {"main.titlebar", SkinBitmap::Titlebar, {0, 0, 275, 14}, 4, {{{27, 0}, {27, 15}, {27, 57}, {27, 72}}}},
    {"main.menu", SkinBitmap::Titlebar, {6, 3, 9, 9}, 2, {{{0, 0}, {0, 9}}}},
    {"main.minimize", SkinBitmap::Titlebar, {244, 3, 9, 9}, 2, {{{9, 0}, {9, 9}}}},
    {"main.shade", SkinBitmap::Titlebar, {254, 3, 9, 9}, 2, {{{0, 18}, {9, 18}}}},
    {"main.close", SkinBitmap::Titlebar, {264, 3, 9, 9}, 2, {{{18, 0}, {18, 9}}}},
    {"main.clutterbar", SkinBitmap::Titlebar, {10, 22, 8, 43}, 7,
     {{{304, 0}, {312, 0}, {304, 44}, {312, 44}, {320, 44}, {328, 44}, {336, 44}}}},
    {"main.aotmark", SkinBitmap::Titlebar, {11, 33, 7, 8}, 2, {{{305, 11}, {313, 55}}}},
    {"main.dsizemark", SkinBitmap::Titlebar, {11, 49, 7, 6}, 2, {{{305, 27}, {329, 71}}}},
    {"main.playstatus", SkinBitmap::PlayPaus, {26, 28, 9, 9}, 3, {{{0, 0}, {9, 0}, {18, 0}}}},
    {"main.statusstrip", SkinBitmap::PlayPaus, {24, 28, 3, 9}, 2, {{{36, 0}, {39, 0}}}},
    {"main.statusstrip.idle", SkinBitmap::PlayPaus, {24, 28, 2, 9}, 1, {{{27, 0}}}},
    {"main.mono", SkinBitmap::MonoSter, {212, 41, 28, 12}, 2, {{{29, 0}, {29, 12}}}},
    {"main.stereo", SkinBitmap::MonoSter, {239, 41, 29, 12}, 2, {{{0, 0}, {0, 12}}}},
    {"main.eqtoggle", SkinBitmap::ShufRep, {219, 58, 23, 12}, 4, {{{0, 61}, {0, 73}, {46, 61}, {46, 73}}}},
    {"main.pltoggle", SkinBitmap::ShufRep, {242, 58, 23, 12}, 4, {{{23, 61}, {23, 73}, {69, 61}, {69, 73}}}},
    {"main.transport", SkinBitmap::CButtons, {16, 88, 114, 18}, 1, {{{0, 0}}}},
    {"main.eject", SkinBitmap::CButtons, {136, 89, 22, 16}, 2, {{{114, 0}, {114, 16}}}},
    {"main.shuffle", SkinBitmap::ShufRep, {164, 89, 47, 15}, 4, {{{28, 0}, {28, 15}, {28, 30}, {28, 45}}}},
    {"main.repeat", SkinBitmap::ShufRep, {210, 89, 28, 15}, 4, {{{0, 0}, {0, 15}, {0, 30}, {0, 45}}}},
    {"main.volume.knob", SkinBitmap::Volume, {107, 58, 14, 11}, 2, {{{15, 422}, {0, 422}}}},
    {"main.balance.knob", SkinBitmap::Balance, {177, 58, 14, 11}, 2, {{{15, 422}, {0, 422}}}},
    {"main.posbar.knob", SkinBitmap::Posbar, {16, 72, 29, 10}, 2, {{{248, 0}, {278, 0}}}},
};
inline constexpr std::size_t kMainElementCount = 22;
static_assert(std::size(kMainElements) == kMainElementCount);

constexpr const ElementRow &Row(MainElement e) {
    return kMainElements[static_cast<std::size_t>(e)];
}

// Pressed transport buttons copy their own span from y=18 (previous, play, pause, stop, next).
struct TransportSpan {
    std::int16_t x; // in cbuttons.bmp and relative to the transport's target
    std::int16_t w;
};
inline constexpr TransportSpan kTransportSpans[] = {{0, 23}, {23, 23}, {46, 23}, {69, 23}, {92, 22}};
inline constexpr int kTransportPressedRow = 18;

inline constexpr FrameStrip kVolumeBackground = {
    "main.volume", SkinBitmap::Volume, {107, 57, 68, 13}, {0, 0}, {0, 15}, 28};
inline constexpr FrameStrip kBalanceBackground = {
    "main.balance", SkinBitmap::Balance, {177, 57, 38, 13}, {9, 0}, {0, 15}, 28};

// Position bar: the bar left of the knob, the knob, the bar right of it.
inline constexpr Rect kPositionBar = {16, 72, 248, 10};
inline constexpr int kPositionKnobWidth = 29;
inline constexpr int kPositionTravel = 219;

// Volume 0-255, balance -127..127, position 0-255; divisions truncate toward zero.
constexpr int VolumeFrame(int volume) {
    return volume * 27 / 255;
}
constexpr int VolumeKnobOffset(int volume) {
    const int k = volume * 51 / 255;
    return k < 0 ? 0 : k > 54 ? 54 : k;
}
constexpr int BalanceFrame(int balance) {
    return (balance < 0 ? -balance : balance) * 27 / 127;
}
constexpr int BalanceKnobOffset(int balance) {
    const int k = balance * 12 / 127 + 12;
    return k < 0 ? 0 : k > 24 ? 24 : k;
}
constexpr int PositionKnobOffset(int position) {
    return position * 219 / 256;
}

// Large digits: hundreds of minutes or minus, minute tens, minute units, second tens, units.
inline constexpr std::int16_t kTimeDigitX[] = {36, 48, 60, 78, 90};
inline constexpr int kTimeDigitY = 26;
// Small-font digits of the bit rate and the sample rate.
inline constexpr std::int16_t kBitrateDigitX[] = {111, 116, 121};
inline constexpr std::int16_t kSampleRateDigitX[] = {156, 161};
inline constexpr int kRateDigitY = 43;
// The song title in the small font, and the TrueType title's clip rectangle.
inline constexpr int kSongTitleX = 111;
inline constexpr int kSongTitleY = 27;
inline constexpr int kSongTitleLastStart = 260; // a character starting here or later is cut
inline constexpr int kSongTitleEnd = 265;
inline constexpr Rect kSongTitleTrueType = {111, 24, 154, 12};
inline constexpr SourcePos kSongTitleFillColumn = {4, 0}; // 1 x 6 of text.bmp
// The visualization child window.
inline constexpr Rect kMainVisArea = {24, 43, 76, 16};
inline constexpr Rect kMainVisAreaDouble = {48, 86, 152, 32};

// ---- main window, windowshade mode (275 x 14) ----

enum class MainShadeElement : std::uint8_t {
    TitleBar,    // active, inactive
    ShadeButton, // normal, pressed (the other title buttons are those of normal mode)
    PositionBar, // one look
    PositionKnob, // b < 6, b < 9, the rest (x from ShadePositionKnobOffset)
    TimeSign,    // blank, minus
};

inline constexpr ElementRow kMainShadeElements[] = {
    {"mainshade.titlebar", SkinBitmap::Titlebar, {0, 0, 275, 14}, 2, {{{27, 29}, {27, 42}}}},
    {"mainshade.shade", SkinBitmap::Titlebar, {254, 3, 9, 9}, 2, {{{0, 27}, {9, 27}}}},
    {"mainshade.posbar", SkinBitmap::Titlebar, {226, 4, 17, 7}, 1, {{{0, 36}}}},
    {"mainshade.posbar.knob", SkinBitmap::Titlebar, {226, 4, 3, 7}, 3, {{{17, 36}, {20, 36}, {23, 36}}}},
    {"mainshade.time.sign", SkinBitmap::Text, {126, 4, 3, 6}, 2, {{{142, 0}, {75, 6}}}},
};
static_assert(std::size(kMainShadeElements) == 5);

constexpr const ElementRow &Row(MainShadeElement e) {
    return kMainShadeElements[static_cast<std::size_t>(e)];
}

// Windowshade time: sign at 130 below 100 minutes (else 126), hundreds at 129, then the digits.
inline constexpr int kShadeTimeY = 4;
inline constexpr int kShadeSignX = 126;
inline constexpr int kShadeSignNearX = 130;
inline constexpr int kShadeHundredsX = 129;
inline constexpr std::int16_t kShadeTimeDigitX[] = {134, 139, 147, 152};
inline constexpr Rect kMainShadeVisArea = {79, 5, 38, 5};
inline constexpr Rect kMainShadeVisAreaDouble = {158, 10, 76, 10};

// b = position * 12 / 256 + 1, limited to 1-13; the knob look changes at 6 and 9.
constexpr int ShadePositionKnobOffset(int position) {
    const int b = position * 12 / 256 + 1;
    return b < 1 ? 1 : b > 13 ? 13 : b;
}
constexpr int ShadePositionKnobState(int offset) {
    return offset < 6 ? 0 : offset < 9 ? 1 : 2;
}

// ---- equalizer, normal mode (the window is the top 275 x 116 of eqmain.bmp) ----

inline constexpr int kEqWidth = 275;
inline constexpr int kEqHeight = 116;

enum class EqElement : std::uint8_t {
    TitleBar,         // active, inactive
    CloseButton,      // normal, pressed
    ShadeButton,      // normal (the pressed look is kEqShadeButtonPressed)
    OnButton,         // off, on, off pressed, on pressed
    AutoButton,       // off, on, off pressed, on pressed
    PresetsButton,    // normal, pressed
    Graph,            // background
    PreampLine,       // one look (y from PreampLineY)
    SliderKnob,       // normal, pressed (x, y from the slider)
};

inline constexpr ElementRow kEqElements[] = {
    {"eq.titlebar", SkinBitmap::EqMain, {0, 0, 275, 14}, 2, {{{0, 134}, {0, 149}}}},
    {"eq.close", SkinBitmap::EqMain, {264, 3, 9, 9}, 2, {{{0, 116}, {0, 125}}}},
    {"eq.shade", SkinBitmap::EqMain, {254, 3, 9, 9}, 1, {{{254, 137}}}},
    {"eq.on", SkinBitmap::EqMain, {14, 18, 25, 12}, 4, {{{10, 119}, {69, 119}, {128, 119}, {187, 119}}}},
    {"eq.auto", SkinBitmap::EqMain, {39, 18, 33, 12}, 4, {{{35, 119}, {94, 119}, {153, 119}, {212, 119}}}},
    {"eq.presets", SkinBitmap::EqMain, {217, 18, 44, 12}, 2, {{{224, 164}, {224, 176}}}},
    {"eq.graph", SkinBitmap::EqMain, {86, 17, 113, 19}, 1, {{{0, 294}}}},
    {"eq.preamp.line", SkinBitmap::EqMain, {86, 35, 113, 1}, 1, {{{0, 314}}}},
    {"eq.slider.knob", SkinBitmap::EqMain, {21, 38, 11, 11}, 2, {{{0, 164}, {0, 176}}}},
};
static_assert(std::size(kEqElements) == 9);

constexpr const ElementRow &Row(EqElement e) {
    return kEqElements[static_cast<std::size_t>(e)];
}

// The windowshade button's pressed look comes from eq_ex.bmp (not at equalizer skin level 0).
inline constexpr ElementRow kEqShadeButtonPressed = {
    "eq.shade.pressed", SkinBitmap::EqEx, {254, 3, 9, 9}, 1, {{{1, 38}}}};

// Sliders: the preamplifier at x 21, band i (1-10) at 60 + 18i; values 0 (top) to 63.
inline constexpr int kEqSliderCount = 11;
constexpr int EqSliderX(int slider) { // 0: preamplifier, 1-10: bands
    return slider == 0 ? 21 : 60 + 18 * slider;
}
inline constexpr int kEqSliderY = 38;
inline constexpr int kEqSliderWidth = 14;
inline constexpr int kEqSliderHeight = 63;
// Background frame k = v * 28 / 64 (0-27): k <= 13 from row 229, else from row 164.
constexpr int EqSliderFrame(int v) {
    return v * 28 / 64;
}
constexpr SourcePos EqSliderFrameSource(int k) {
    return k <= 13 ? SourcePos{static_cast<std::int16_t>(13 + 15 * (13 - k)), 229}
                   : SourcePos{static_cast<std::int16_t>(13 + 15 * (27 - k)), 164};
}
constexpr int EqSliderKnobY(int v) {
    return 89 + (v - 63) * 52 / 64;
}
// The preamplifier line: y = 35 - floor(v * 0.296875).
constexpr int PreampLineY(int v) {
    return 35 - (v * 19) / 64;
}
// The response curve: column x 88-196, colour of height h (0-18) at (115, 294 + h).
inline constexpr int kEqCurveFirstX = 88;
inline constexpr int kEqCurveLastX = 196;
inline constexpr int kEqCurveTopY = 17;
inline constexpr SourcePos kEqCurveColours = {115, 294};
inline constexpr int kEqCurveMaxHeight = 18;

// ---- equalizer, windowshade mode (275 x 14, from eq_ex.bmp) ----

enum class EqShadeElement : std::uint8_t {
    TitleBar,     // active, inactive
    VolumeKnob,   // frames 0-2 (x and frame from the volume)
    BalanceKnob,  // frames 0-2 (x and frame from the balance)
    ShadeButton,  // normal, pressed
    CloseButton,  // normal, pressed
};

inline constexpr ElementRow kEqShadeElements[] = {
    {"eqshade.titlebar", SkinBitmap::EqEx, {0, 0, 275, 14}, 2, {{{0, 0}, {0, 15}}}},
    {"eqshade.volume.knob", SkinBitmap::EqEx, {61, 4, 3, 7}, 3, {{{1, 30}, {4, 30}, {7, 30}}}},
    {"eqshade.balance.knob", SkinBitmap::EqEx, {164, 4, 3, 7}, 3, {{{11, 30}, {14, 30}, {17, 30}}}},
    {"eqshade.shade", SkinBitmap::EqEx, {254, 3, 9, 9}, 2, {{{254, 3}, {1, 47}}}},
    {"eqshade.close", SkinBitmap::EqEx, {264, 3, 9, 9}, 2, {{{11, 38}, {11, 47}}}},
};
static_assert(std::size(kEqShadeElements) == 5);

constexpr const ElementRow &Row(EqShadeElement e) {
    return kEqShadeElements[static_cast<std::size_t>(e)];
}

constexpr int EqShadeVolumeX(int volume) {
    return 61 + volume * 94 / 255;
}
constexpr int EqShadeVolumeFrame(int volume) {
    return volume * 3 / 256;
}
constexpr int EqShadeBalanceX(int balance) {
    return 164 + (balance * 39 + 4992) / 255;
}
constexpr int EqShadeBalanceFrame(int balance) {
    return (balance * 3 + 384) / 256;
}

// ---- tiled frames: a piece copied (or stretched) from its bitmap ----

struct Piece {
    std::string_view name;
    SourcePos source;
    std::int16_t w, h;
};

// Generic frame (gen.bmp); row 0 active, 21 inactive for the title-bar pieces.
namespace genframe {
inline constexpr int kActiveRow = 0, kInactiveRow = 21, kTitleHeight = 20;
inline constexpr Piece kLeftCorner = {"gen.corner.left", {0, 0}, 25, 20};
inline constexpr Piece kTitleLeft = {"gen.title.left", {26, 0}, 25, 20};
inline constexpr Piece kTitleMiddle = {"gen.title.middle", {52, 0}, 25, 20};
inline constexpr Piece kTitleRight = {"gen.title.right", {78, 0}, 25, 20};
inline constexpr Piece kFiller = {"gen.filler", {104, 0}, 25, 20};
inline constexpr Piece kRightCorner = {"gen.corner.right", {130, 0}, 25, 20};
inline constexpr Piece kCloseReleased = {"gen.close", {144, 3}, 9, 9};
inline constexpr Piece kClosePressed = {"gen.close.pressed", {148, 42}, 9, 9};
inline constexpr Piece kLeftBorder = {"gen.border.left", {127, 42}, 11, 29};
inline constexpr Piece kRightBorder = {"gen.border.right", {139, 42}, 8, 29};
inline constexpr Piece kLeftFoot = {"gen.foot.left", {158, 42}, 11, 24};
inline constexpr Piece kRightFoot = {"gen.foot.right", {170, 42}, 8, 24};
inline constexpr Piece kBottomLeft = {"gen.bottom.left", {0, 42}, 125, 14};
inline constexpr Piece kBottomRight = {"gen.bottom.right", {0, 57}, 125, 14};
inline constexpr Piece kBottomFiller = {"gen.bottom.filler", {127, 72}, 25, 14};
inline constexpr Piece kFixedSizeMark = {"gen.fixedsize", {118, 72}, 7, 7};
inline constexpr int kMaxTitleChars = 31;
inline constexpr int kMinWidth = 275, kMinHeight = 116;
} // namespace genframe

// Video window (video.bmp).
namespace videoframe {
inline constexpr int kActiveRow = 0, kInactiveRow = 21;
inline constexpr Piece kLeftCorner = {"video.corner.left", {0, 0}, 25, 20};
inline constexpr Piece kFiller = {"video.filler", {127, 0}, 25, 20};
inline constexpr Piece kTitle = {"video.title", {26, 0}, 100, 20};
inline constexpr Piece kRightCorner = {"video.corner.right", {153, 0}, 25, 20};
inline constexpr Piece kClose = {"video.close", {167, 3}, 9, 9};
inline constexpr Piece kClosePressed = {"video.close.pressed", {148, 42}, 9, 9};
inline constexpr Piece kLeftBorder = {"video.border.left", {127, 42}, 11, 29};
inline constexpr Piece kRightBorder = {"video.border.right", {139, 42}, 8, 29};
inline constexpr Piece kBottomLeft = {"video.bottom.left", {0, 42}, 125, 38};
inline constexpr Piece kBottomFiller = {"video.bottom.filler", {127, 81}, 25, 38};
inline constexpr Piece kBottomRight = {"video.bottom.right", {0, 81}, 125, 38};
inline constexpr int kButtonCount = 5;
inline constexpr Piece kButton = {"video.button", {9, 51}, 15, 18}; // button i at x + 15i
inline constexpr Piece kButtonLit = {"video.button.lit", {158, 42}, 15, 18};
} // namespace videoframe

// Playlist editor (pledit.bmp).
namespace plframe {
inline constexpr int kActiveRow = 0, kInactiveRow = 21;
inline constexpr Piece kLeftCorner = {"pl.corner.left", {0, 0}, 25, 20};
inline constexpr Piece kFiller = {"pl.filler", {127, 0}, 25, 20};
inline constexpr Piece kTitle = {"pl.title", {26, 0}, 100, 20};
inline constexpr Piece kRightCorner = {"pl.corner.right", {153, 0}, 25, 20};
inline constexpr Piece kLeftBorder = {"pl.border.left", {0, 42}, 12, 29};
inline constexpr Piece kRightInner = {"pl.border.right.inner", {31, 42}, 5, 29};
inline constexpr Piece kRightOuter = {"pl.border.right.outer", {44, 42}, 7, 29};
inline constexpr Piece kScrollTrack = {"pl.scroll.track", {36, 42}, 8, 29};
inline constexpr Piece kScrollThumb = {"pl.scroll.thumb", {52, 53}, 8, 18};
inline constexpr Piece kScrollThumbPressed = {"pl.scroll.thumb.pressed", {61, 53}, 8, 18};
inline constexpr Piece kBottomLeft = {"pl.bottom.left", {0, 72}, 125, 38};
inline constexpr Piece kBottomFiller = {"pl.bottom.filler", {179, 0}, 25, 38};
inline constexpr Piece kVisPiece = {"pl.bottom.vis", {205, 0}, 75, 38};
inline constexpr Piece kBottomRight = {"pl.bottom.right", {126, 72}, 150, 38};
inline constexpr Piece kClose = {"pl.close", {167, 3}, 9, 9};
inline constexpr Piece kClosePressed = {"pl.close.pressed", {52, 42}, 9, 9};
inline constexpr Piece kShade = {"pl.shade", {158, 3}, 9, 9};
inline constexpr Piece kShadePressed = {"pl.shade.pressed", {62, 42}, 9, 9};
inline constexpr Piece kShadeModeShade = {"plshade.shade", {128, 45}, 9, 9};
inline constexpr Piece kShadeModeShadePressed = {"plshade.shade.pressed", {150, 42}, 9, 9};
inline constexpr Piece kShadeLeft = {"plshade.left", {72, 42}, 25, 14};
inline constexpr Piece kShadeTile = {"plshade.tile", {72, 57}, 25, 14};
inline constexpr Piece kShadeRest = {"plshade.rest", {72, 57}, 24, 14};
inline constexpr Piece kShadeRightActive = {"plshade.right", {99, 42}, 50, 14};
inline constexpr Piece kShadeRightInactive = {"plshade.right.inactive", {99, 57}, 50, 14};

// The five button groups of the bottom bar: the bar, its item column and each item's source
// row from top to bottom; x values of LIST count from the right edge (x = W - value).
struct ButtonGroup {
    std::string_view name;
    std::int16_t barX;   // target x (LIST: W - 47)
    std::int16_t itemX;  // target x (LIST: W - 44)
    bool fromRight;
    SourcePos bar;       // 3 wide
    std::int16_t itemSourceX;
    std::int16_t itemLitSourceX;
    std::uint8_t items;
    std::array<std::int16_t, 4> itemSourceY; // top to bottom
};
inline constexpr int kItemWidth = 22, kItemHeight = 18;
inline constexpr ButtonGroup kGroups[] = {
    {"pl.add", 11, 14, false, {48, 111}, 0, 23, 3, {{111, 130, 149}}},
    {"pl.rem", 40, 43, false, {100, 111}, 54, 77, 4, {{168, 111, 130, 149}}},
    {"pl.sel", 69, 72, false, {150, 111}, 104, 127, 3, {{111, 130, 149}}},
    {"pl.misc", 98, 101, false, {200, 111}, 154, 177, 3, {{111, 130, 149}}},
    {"pl.list", 47, 44, true, {250, 111}, 204, 227, 3, {{111, 130, 149}}},
};
// The playing time (y = H - 15, x = W - value) and the list-time text.
inline constexpr int kTimeSignFromRight = 86;
inline constexpr int kTimeHundredsFromRight = 82;
inline constexpr std::int16_t kTimeDigitsFromRight[] = {77, 72, 64, 59};
inline constexpr int kTimeFromBottom = 15;
inline constexpr int kListTimeFromRight = 143, kListTimeFromBottom = 28, kListTimeCells = 18;
inline constexpr int kMinWidth = 275, kMinHeight = 116;
} // namespace plframe

} // namespace velmor
