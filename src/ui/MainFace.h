// What the main window shows: the state of every element group (MainFace), and the surface
// that draws one group at a time from it (MainCanvas). The skin's compositor draws a whole face
// for the expected pictures; the Win32 side draws each requested group and presents its
// rectangle.
#pragma once

#include <string>

#include "ui/MainGeometry.h"
#include "ui/MainHitTable.h"

namespace velmor::ui {

enum class TitleButton : int { None, MainMenu, Minimize, Windowshade, Close };

enum class PlayLook : int { Stopped, Playing, PlayingUnsynchronized, Paused };

enum class TitleFont : int { TrueType, Bitmap };

// The time display. Minutes are not limited to 99: from 100 on the hundreds show too.
struct TimeFace {
    bool blank = false;    // the pause blink's blank phase: every position blank
    bool negative = false; // remaining time, drawn with a minus sign
    int minutes = 0;
    int seconds = 0;
    friend bool operator==(const TimeFace &, const TimeFace &) = default;
};

// The song title area: the string drawn and its scroll offset in pixels. For TrueType it is
// drawn from x = 111 - offset clipped to (111,24)-(265,36); for the bitmap font see
// LayoutBitmapTitle. fillFirst: the bitmap font follows a TrueType drawing and the area is
// filled with the title background first.
struct TitleFace {
    std::u16string text;
    int offset = 0;
    TitleFont font = TitleFont::TrueType;
    bool fillFirst = false;
    friend bool operator==(const TitleFace &, const TitleFace &) = default;
};

struct MainFace {
    MainLayout layout;
    bool active = true;              // title bar drawn active
    bool alternativeTitleBar = false; // normal mode only
    TitleButton pressedTitleButton = TitleButton::None;

    ClutterButton pressedClutter = ClutterButton::None;
    bool clutterHidden = false; // the hidden look ("ascb_new" off and nothing held)
    bool alwaysOnTop = false;   // the clutter bar's marks
    bool doubleSizeMark = false;

    bool timeShown = false; // absent (the background shows) while nothing plays
    TimeFace time;

    bool ratesShown = false;
    int bitrateKbps = 0;
    int sampleRateKhz = 0;
    int channels = 0; // 1 lights mono, 2 or more stereo, 0 neither

    PlayLook play = PlayLook::Stopped;

    int volume = 200; // 0-255
    bool volumePressed = false;
    int balance = 0; // -127..127 (-128 may come from keyboard steps)
    bool balancePressed = false;

    bool equalizerOpen = false;
    bool playlistOpen = false;
    bool equalizerPressed = false;
    bool playlistPressed = false;

    bool positionShown = false; // an item of known length plays
    int position = 0;           // 0-255
    bool positionPressed = false;

    TransportButton pressedTransport = TransportButton::None; // normal mode; Eject not used
    bool ejectPressed = false;
    bool shuffle = false;
    bool shufflePressed = false;
    bool repeat = false;
    bool repeatPressed = false;

    TitleFace title;

    friend bool operator==(const MainFace &, const MainFace &) = default;
};

// The element groups, each drawn by one request.
enum class MainElement : int {
    Background, // "main.bmp" over the whole composition surface
    TitleBar,
    TitleButtons,
    ClutterBar,
    Time,
    Rates, // bit-rate and sample rate
    Channels,
    PlayStatus,
    Volume,
    Balance,
    Toggles, // equalizer and playlist toggles
    Position,
    Transport,
    Eject,
    Shuffle,
    Repeat,
    SongTitle,
};

// UI thread. Draw copies one group onto the composition surface and presents its rectangle,
// except between Suspend and Resume, which presents the whole surface once. Drawing while the
// skin bitmaps are not loaded does nothing.
class MainCanvas {
public:
    virtual ~MainCanvas() = default;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void Draw(MainElement element, const MainFace &face) = 0;
};

} // namespace velmor::ui
