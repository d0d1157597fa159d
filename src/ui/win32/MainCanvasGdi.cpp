// Element groups of the main window drawn by the compositor onto the composition surface.
#include "ui/win32/MainCanvasGdi.h"

#include "skin/Compositor.h"
#include "skin/SkinElements.h"

#include <algorithm>

namespace velmor::ui {
namespace {

namespace sk = ::velmor;

// The rectangles of the groups, in skin pixels. Normal mode unless the row says otherwise.
struct ElementRectRow {
    MainElement element;
    Rect normal;
    Rect shade; // empty: as normal
};
// ElementRect searches this table by element, so the order of the rows carries no meaning. Time
// and Position have a rectangle of their own for windowshade mode.
constexpr ElementRectRow kElementRects[] = {
    {MainElement::Background, {0, 0, sk::kMainWidth, sk::kMainHeight}, {}},
    {MainElement::TitleBar, {0, 0, sk::kMainWidth, sk::kMainShadeHeight}, {}},
    {MainElement::TitleButtons, {6, 3, 267, 9}, {}},
    {MainElement::ClutterBar, {10, 22, 8, 43}, {}},
    {MainElement::Time, {36, 26, 63, 13}, {126, 4, 31, 6}},
    {MainElement::Rates, {111, 43, 55, 6}, {}},
    {MainElement::Channels, {212, 41, 56, 12}, {}},
    {MainElement::PlayStatus, {24, 28, 11, 9}, {}},
    {MainElement::Volume, {107, 57, 68, 13}, {}},
    {MainElement::Balance, {177, 57, 38, 13}, {}},
    {MainElement::Toggles, {219, 58, 46, 12}, {}},
    {MainElement::Position, sk::kPositionBar, {226, 4, 17, 7}},
    {MainElement::Transport, {16, 88, 114, 18}, {}},
    {MainElement::Eject, {136, 89, 22, 16}, {}},
    {MainElement::Shuffle, {164, 89, 47, 15}, {}},
    {MainElement::Repeat, {210, 89, 28, 15}, {}},
    {MainElement::SongTitle, sk::kSongTitleTrueType, {}},
};

// Where the bitmap font's title follows a TrueType one, this is filled first.
constexpr Rect kBitmapTitleFill = {111, 25, 154, 11};
// The top of the characters, not their baseline, because DrawSongTitle sets TA_TOP.
constexpr int kTrueTypeTitleY = 23;

// Translates by name, so the two enums need not share numeric values. A value outside the listed
// cases falls through to None.
sk::TitleButton SkinTitleButton(TitleButton b) {
    switch (b) {
    case TitleButton::None:
        return sk::TitleButton::None;
    case TitleButton::MainMenu:
        return sk::TitleButton::Menu;
    case TitleButton::Minimize:
        return sk::TitleButton::Minimize;
    case TitleButton::Windowshade:
        return sk::TitleButton::Shade;
    case TitleButton::Close:
        return sk::TitleButton::Close;
    }
    return sk::TitleButton::None;
}

int ClutterIndex(ClutterButton b) {
    // 1 to 5 top to bottom, as the skin's pressed strip counts them.
    return b == ClutterButton::None ? 0 : static_cast<int>(b);
}

// Eject gives -1 just as None does: it is an element group of its own, drawn from ejectPressed, so
// pressing it marks none of these five buttons.
int TransportIndex(TransportButton b) {
    switch (b) {
    case TransportButton::Previous:
        return 0;
    case TransportButton::Play:
        return 1;
    case TransportButton::Pause:
        return 2;
    case TransportButton::Stop:
        return 3;
    case TransportButton::Next:
        return 4;
    case TransportButton::None:
    case TransportButton::Eject:
        return -1;
    }
    return -1;
}

// The values are matched by position, so their order here has to follow the member order of
// TimeLook.
sk::TimeLook SkinTime(const TimeFace &t) {
    return {t.minutes, t.seconds, t.negative, t.blank};
}

// RECT holds exclusive right and bottom edges instead of a size: {136, 89, 22, 16} becomes {136,
// 89, 158, 105}.
RECT ToRect(Rect r) {
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

} // namespace

// In windowshade mode Time gives {126, 4, 31, 6}, while Volume, whose shade rectangle is empty,
// still gives its normal one. An element without a row gives an empty rectangle.
Rect ElementRect(MainElement element, MainLayout layout) {
    for (const ElementRectRow &row : kElementRects) {
        if (row.element == element)
            return layout.shade && !row.shade.Empty() ? row.shade : row.normal;
    }
    return {};
}

// Suspensions nest: after two Suspend calls the first Resume goes from 2 to 1 and returns, and the
// second reaches 0 and presents. A Resume without a Suspend stops at the first test, so the count
// cannot go below zero.
void MainCanvasGdi::Resume() {
    if (suspended_ == 0 || --suspended_ != 0)
        return;
    // No record is kept of the elements drawn while suspended, so the whole main area is
    // presented, in the layout of the last Draw.
    Present({0, 0, sk::kMainWidth, sk::kMainHeight}, layout_);
}

// While suspended this does nothing; what Draw has put on the surface stays there until the last
// Resume shows it.
void MainCanvasGdi::Present(Rect r, MainLayout layout) {
    SkinGdi *gdi = skin_();
    if (suspended_ != 0 || !gdi || !IsWindow(window_))
        return;
    // Declared before the DC, so the lock is still held when the DC object is destroyed.
    RecursiveLock windowLock(gdi->WindowContextLock());
    WindowDc dc(window_);
    if (!dc.Get())
        return;
    // The palette must be realized before the pixels are copied, or a palette display would show
    // them through the wrong colours.
    gdi->RealizePalette(dc.Get());
    gdi->PresentMain(dc.Get(), r, layout.doubleSize);
}

// Uses the DC of the paint cycle and does not look at suspended_, so a repaint during a suspension
// still shows the surface as it stands.
void MainCanvasGdi::Paint(HDC dc, const RECT &update, MainLayout layout) {
    SkinGdi *gdi = skin_();
    if (!gdi)
        return;
    // The update rectangle in skin pixels, rounded outwards at double size.
    const int s = layout.doubleSize ? 2 : 1;
    // Left and top round down here, right and bottom round up below. At double size an update from
    // 3 to 8 gives 1 to 4, which covers window pixels 2 to 8, so a half-touched skin pixel is
    // repainted whole.
    const int left = update.left / s;
    const int top = update.top / s;
    const int right = (update.right + s - 1) / s;
    const int bottom = (update.bottom + s - 1) / s;
    // The far edges are limited to the surface before the size is taken; an update that starts
    // exactly at the right edge gets width 0 and is dropped.
    const Rect r{left, top, std::min(right, sk::kMainWidth) - left,
                 std::min(bottom, sk::kMainHeight) - top};
    if (r.Empty())
        return;
    RecursiveLock windowLock(gdi->WindowContextLock());
    gdi->RealizePalette(dc);
    gdi->PresentMain(dc, r, layout.doubleSize);
}

// Draw calls this with the bitmap lock held. A bitmap title is written straight into the pixels; a
// TrueType title goes through GDI on the DC of the same surface.
void MainCanvasGdi::DrawSongTitle(SkinGdi &gdi, DibSurface &surface, const MainFace &face) {
    const SkinBitmapSet &skin = gdi.Bitmaps();
    const TitleFace &title = face.title;
    if (title.font == TitleFont::Bitmap) {
        PixelView view = surface.View();
        if (title.fillFirst)
            Fill(view, kBitmapTitleFill, PackRgb(skin.Title().background));
        sk::compose::SongTitleBitmap(view, skin, title.text, title.offset);
        return;
    }
    const HDC dc = surface.Dc();
    const Rect area = sk::kSongTitleTrueType;
    const RECT clip = ToRect(area);
    const Rgb bg = skin.Title().background;
    const Rgb fg = skin.Title().text;
    // The background is filled before the text is looked at, so an empty title still erases the
    // previous one. Without a brush the same area is filled through the pixel view.
    if (HBRUSH brush = gdi.TitleBrush())
        FillRect(dc, &clip, brush);
    else
        Fill(surface.View(), area, PackRgb(bg));
    if (title.text.empty() || !gdi.SmallFont())
        return;
    SelectedObject font(dc, gdi.SmallFont());
    // Saved after the font is selected, so RestoreDC undoes the clipping, mode, colour and
    // alignment set below but leaves the font in place.
    const int savedDc = SaveDC(dc);
    // The scroll offset moves the starting point left of the area: an offset of 10 starts the text
    // 10 pixels before it. Clipping keeps both ends of a long title off the neighbouring elements.
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    // The area is already filled, so the characters must not paint a background of their own over
    // it.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(fg.r, fg.g, fg.b));
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    // Single line, no prefix processing: ExtTextOut draws the characters as they are.
    ExtTextOutW(dc, area.x - title.offset, kTrueTypeTitleY, ETO_CLIPPED, &clip,
                reinterpret_cast<const wchar_t *>(title.text.c_str()),
                static_cast<UINT>(title.text.size()), nullptr);
    RestoreDC(dc, savedDc);
    // GDI may batch its calls, while other elements write the same pixels directly. The flush
    // finishes the text before anyone else touches the memory.
    GdiFlush();
}

// Composes the element on the surface first, then presents just the rectangle it covers.
void MainCanvasGdi::Draw(MainElement element, const MainFace &face) {
    SkinGdi *gdi = skin_();
    if (!gdi)
        return;
    // Stored before the surface is checked, because Resume is given no face and needs the newest
    // layout.
    layout_ = face.layout;
    {
        // The block ends before Present takes the window-context lock. MainVisFeed::PaintChild
        // takes the window lock first and this one second, so holding this one while waiting for
        // the other could deadlock the two threads.
        RecursiveLock lock(gdi->BitmapLock());
        DibSurface *surface = gdi->MainSurface();
        // Returns from the whole method, so nothing is presented when nothing could be drawn.
        if (!gdi->Loaded() || !surface)
            return;
        const SkinBitmapSet &skin = gdi->Bitmaps();
        const bool shade = face.layout.shade;
        using namespace sk::compose;
        // The title is handled apart from the switch because its TrueType form needs the surface's
        // DC, not only a pixel view.
        if (element == MainElement::SongTitle) {
            DrawSongTitle(*gdi, *surface, face);
        } else {
            PixelView v = surface->View();
            switch (element) {
            case MainElement::Background:
                MainBackground(v, skin);
                break;
            case MainElement::TitleBar:
                MainTitleBar(v, skin, shade, face.active, face.alternativeTitleBar);
                break;
            case MainElement::TitleButtons:
                MainTitleButtons(v, skin, shade, SkinTitleButton(face.pressedTitleButton));
                break;
            case MainElement::ClutterBar:
                ClutterBar(v, skin, ClutterIndex(face.pressedClutter), face.clutterHidden,
                           face.alwaysOnTop, face.doubleSizeMark);
                break;
            case MainElement::Time:
                // Nothing is erased here: a hidden time leaves the pixels drawn earlier, such as
                // the background, and the rectangle is still presented.
                if (!face.timeShown)
                    break;
                if (shade)
                    ShadeTime(v, skin, SkinTime(face.time));
                else
                    TimeDigits(v, skin, SkinTime(face.time));
                break;
            case MainElement::Rates:
                if (face.ratesShown) {
                    BitRate(v, skin, face.bitrateKbps);
                    SampleRate(v, skin, face.sampleRateKhz);
                }
                break;
            case MainElement::Channels:
                MonoStereo(v, skin, face.channels);
                break;
            case MainElement::PlayStatus: {
                // Everything except Paused and Stopped counts as Playing, including
                // PlayingUnsynchronized, which is also passed on as a separate flag.
                const sk::PlayState state = face.play == PlayLook::Paused    ? sk::PlayState::Paused
                                            : face.play == PlayLook::Stopped ? sk::PlayState::Stopped
                                                                             : sk::PlayState::Playing;
                PlayStatusMark(v, skin, state, face.play == PlayLook::PlayingUnsynchronized);
                break;
            }
            case MainElement::Volume:
                VolumeSlider(v, skin, face.volume, face.volumePressed);
                break;
            case MainElement::Balance:
                BalanceSlider(v, skin, face.balance, face.balancePressed);
                break;
            case MainElement::Toggles:
                // Only one button can be shown pressed; the equalizer wins if both flags are set.
                Toggles(v, skin, face.equalizerOpen, face.playlistOpen,
                        face.equalizerPressed  ? sk::MainToggle::Equalizer
                        : face.playlistPressed ? sk::MainToggle::Playlist
                                               : sk::MainToggle::None);
                break;
            case MainElement::Position:
                // In windowshade mode a hidden position is still passed on, as an empty optional.
                // In normal mode the bar is simply not drawn.
                if (shade)
                    ShadePosition(v, skin, face.positionShown ? std::optional<int>(face.position)
                                                              : std::nullopt);
                else if (face.positionShown)
                    PositionBar(v, skin, face.position, face.positionPressed);
                break;
            case MainElement::Transport:
                TransportButtons(v, skin, TransportIndex(face.pressedTransport));
                break;
            case MainElement::Eject:
                EjectButton(v, skin, face.ejectPressed);
                break;
            case MainElement::Shuffle:
                ShuffleButton(v, skin, face.shuffle, face.shufflePressed);
                break;
            case MainElement::Repeat:
                RepeatButton(v, skin, face.repeat, face.repeatPressed);
                break;
            // Already drawn above; the case only completes the switch.
            case MainElement::SongTitle:
                break;
            }
        }
    }
    // While suspended this call returns at once and only the surface has changed.
    Present(ElementRect(element, face.layout), face.layout);
}

} // namespace velmor::ui
