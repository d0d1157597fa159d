// Draws the element tables into rasters: one function per element group, and whole windows in
// the order the player redraws them.
#include "skin/Compositor.h"

#include "skin/SkinFonts.h"

#include <algorithm>
#include <cmath>

namespace velmor {
namespace {

// Copies a w by h area at (sx, sy) of one skin bitmap to (dx, dy), pixel for pixel. When Get
// returns null nothing is drawn and the target keeps what it had, so the element functions that
// draw through here need no check of their own for a missing bitmap.
void Copy(PixelView to, const SkinBitmapSet &skin, SkinBitmap bitmap, int sx, int sy, int w, int h,
          int dx, int dy) {
    if (const Image *src = skin.Get(bitmap))
        Blit(to, dx, dy, *src, sx, sy, w, h);
}

// The row is added to the piece's own source y. The title bars pass their active or inactive row
// this way, so one Piece serves both looks; pieces with a single look pass 0. A null src draws
// nothing, so callers may hand on the result of Get unchecked.
void CopyPiece(PixelView to, const Image *src, const Piece &piece, int row, int dx, int dy) {
    if (src)
        Blit(to, dx, dy, *src, piece.source.x, piece.source.y + row, piece.w, piece.h);
}

// Takes the same source area as CopyPiece but scales it to dw by dh. The tiling functions use it
// for the remainder that is smaller than a whole tile.
void StretchPiece(PixelView to, const Image *src, const Piece &piece, int row, int dx, int dy,
                  int dw, int dh) {
    if (src)
        StretchBlit(to, dx, dy, dw, dh, *src, piece.source.x, piece.source.y + row, piece.w,
                    piece.h);
}

// Whole tiles from x0 on while they fit before x1, then the rest stretched from one tile.
void TileRow(PixelView to, const Image *src, const Piece &piece, int row, int x0, int x1, int y) {
    // With a tile 25 wide, x0 = 125 and x1 = 185 give whole tiles at 125 and 150 and a stretched
    // rest 10 wide at 175. The tile width must be above zero, since it is what moves the loop on.
    // If x1 is not beyond x0 nothing is drawn.
    int x = x0;
    for (; x + piece.w <= x1; x += piece.w)
        CopyPiece(to, src, piece, row, x, y);
    if (x < x1)
        StretchPiece(to, src, piece, row, x, y, x1 - x, piece.h);
}

// The vertical counterpart of TileRow, for the side borders. It has no row parameter because the
// borders look the same in active and inactive windows. A window too short to have any side, where
// y1 is not below y0, draws nothing here.
void TileColumn(PixelView to, const Image *src, const Piece &piece, int x, int y0, int y1) {
    int y = y0;
    for (; y + piece.h <= y1; y += piece.h)
        CopyPiece(to, src, piece, 0, x, y);
    if (y < y1)
        StretchPiece(to, src, piece, 0, x, y, piece.w, y1 - y);
}

// Filler tiles on both sides of a centre piece: n tiles in all; an odd count gives the left side
// a 12-wide and the right side a 13-wide piece at their starts, and the rest of the space is
// stretched at the end of the right side.
int LeftFillerWidth(int fillerWidth) {
    // For a filler width of 130, n is 5, so the left side is 2 * 25 + 12 = 62 wide. The right side
    // then takes 13 + 2 * 25 = 63 and the stretched 5, which together make up the 130. The callers
    // must pass DrawFillerSide the same split, or the centre piece will not meet the filler.
    const int n = fillerWidth / 25;
    return (n / 2) * 25 + (n % 2 ? 12 : 0);
}

// Draws one side from x to the right in a fixed order: the partial piece, the whole tiles, then
// the stretched rest. A firstPiece or stretchedRest of 0 leaves that step out; the left side
// passes 0 for the rest, because the leftover goes to the right side.
void DrawFillerSide(PixelView to, const Image *src, const Piece &filler, int row, int x, int tiles,
                    int firstPiece, int stretchedRest, int y) {
    // The partial piece is the leading columns of an ordinary filler tile, not a picture of its
    // own. The x must move on by its width before the tiles start.
    if (firstPiece > 0) {
        if (src)
            Blit(to, x, y, *src, filler.source.x, filler.source.y + row, firstPiece, filler.h);
        x += firstPiece;
    }
    for (int i = 0; i < tiles; ++i, x += filler.w)
        CopyPiece(to, src, filler, row, x, y);
    if (stretchedRest > 0)
        StretchPiece(to, src, filler, row, x, y, stretchedRest, filler.h);
}

// A title bar of corner, filler, centre, filler, corner (the playlist editor's and the video
// window's, whose centre is one 100-wide piece).
void TitleRowAround(PixelView to, const Image *src, const Piece &leftCorner, const Piece &filler,
                    const Piece &centre, const Piece &rightCorner, int row, int width) {
    CopyPiece(to, src, leftCorner, row, 0, 0);
    // The 150 is two corners of 25 and the 100-wide centre. For a width of 275 the filler is 125
    // and n is 5: the left side covers 25 to 87, the centre 87 to 187, the right side 187 to 250,
    // and the right corner starts at 250. Below 150 the filler is 0 and the right corner, drawn
    // last, overlaps the centre.
    const int fillerWidth = std::max(width - 150, 0);
    const int n = fillerWidth / 25;
    const int centreX = 25 + LeftFillerWidth(fillerWidth);
    DrawFillerSide(to, src, filler, row, 25, n / 2, n % 2 ? 12 : 0, 0, 0);
    CopyPiece(to, src, centre, row, centreX, 0);
    DrawFillerSide(to, src, filler, row, centreX + centre.w, n / 2, n % 2 ? 13 : 0,
                   fillerWidth % 25, 0);
    CopyPiece(to, src, rightCorner, row, width - 25, 0);
}

void SmallCell(PixelView to, const SkinBitmapSet &skin, CellPos cell, int x, int y, int w = 5) {
    Copy(to, skin, SkinBitmap::Text, cell.x, cell.y, w, kTextCellHeight, x, y);
}

// The digits bitmap is one row of equal cells, so cell n starts at kDigitWidth * n. Cells 0 to 9
// are the digits; the blank and the minus are addressed by their own cell numbers in the same row.
void DigitCell(PixelView to, const SkinBitmapSet &skin, int cell, int x, int y) {
    if (const Image *digits = skin.Digits())
        Blit(to, x, y, *digits, kDigitWidth * cell, 0, kDigitWidth, kDigitHeight);
}

// A small-font clock: sign cells (3 wide) at signX and signNearX, a hundreds digit, then minute
// tens and units, second tens and units. Below 100 minutes the minus goes to signNearX;
// blankHundreds blanks the hundreds position below 100 minutes.
struct SmallClockLayout {
    // The two sign positions may be equal: PlaylistFrame passes the same x for both, so its minus
    // stays in place whatever the number of minutes.
    int signX, signNearX, hundredsX;
    std::array<int, 4> digitX;
    int y;
    bool blankHundreds;
};

// Draws a clock of up to three minute digits and two second digits in the small font. A missing
// time and a blank one look the same. It repaints both sign positions first, so a minus is drawn
// over a cleared place and the position not in use shows none.
void SmallClock(PixelView to, const SkinBitmapSet &skin, const std::optional<TimeLook> &time,
                const SmallClockLayout &at) {
    const ElementRow &sign = Row(MainShadeElement::TimeSign);
    auto signAt = [&](int state, int x) { compose::ElementAt(to, skin, sign, state, x, at.y); };
    signAt(0, at.signX);
    signAt(0, at.signNearX);
    if (!time || time->blank) {
        SmallCell(to, skin, kTextBlankCell, at.hundredsX, at.y);
        for (const int x : at.digitX)
            SmallCell(to, skin, kTextBlankCell, x, at.y);
        return;
    }
    // Negative times arrive as a flag with positive parts, so the numbers themselves are held at 0
    // or above. Seconds stop at 59, which keeps s / 10 a single digit.
    const int m = std::max(time->minutes, 0), s = std::clamp(time->seconds, 0, 59);
    // For 125 minutes and 7 seconds the hundreds position shows 1 and the four others show 2, 5,
    // 0, 7. The remainder by 10 drops the thousands, so 1234 minutes show as 234.
    if (m >= 100) {
        if (time->negative)
            signAt(1, at.signX);
        compose::SmallDigit(to, skin, at.hundredsX, at.y, (m / 100) % 10);
    } else {
        // Without blankHundreds the position is left untouched here, and the background picture
        // drawn earlier shows through.
        if (at.blankHundreds)
            SmallCell(to, skin, kTextBlankCell, at.hundredsX, at.y);
        if (time->negative)
            signAt(1, at.signNearX);
    }
    compose::SmallDigit(to, skin, at.digitX[0], at.y, (m / 10) % 10);
    compose::SmallDigit(to, skin, at.digitX[1], at.y, m % 10);
    compose::SmallDigit(to, skin, at.digitX[2], at.y, s / 10);
    compose::SmallDigit(to, skin, at.digitX[3], at.y, s % 10);
}

Rect Scaled(Rect r, int scale) {
    return {r.x * scale, r.y * scale, r.w * scale, r.h * scale};
}

// Turns a picture drawn at single size into the final result. The masked areas come in single-size
// coordinates and are scaled with the image, so at scale 2 a rectangle at (11, 20) moves to (22,
// 40). Whoever adds an area to the result afterwards has to give it in final coordinates.
RenderResult Finish(Image image, std::vector<MaskedArea> masked, int scale) {
    RenderResult result;
    if (scale == 2) {
        result.image = Doubled(image);
        for (MaskedArea &m : masked)
            m.rect = Scaled(m.rect, 2);
    } else {
        result.image = std::move(image);
    }
    result.masked = std::move(masked);
    return result;
}

// Draws the main window at single size, lets Finish double it if asked, and then deals with a
// visualization made for the double size. Optional values that are not set draw nothing, so the
// background picture shows at their place.
RenderResult RenderMain(const SkinBitmapSet &skin, const MainLook &look, int scale) {
    using namespace compose;
    const int height = look.windowshade ? kMainShadeHeight : kMainHeight;
    Image image(kMainWidth, height);
    PixelView to = image.View();
    std::vector<MaskedArea> masked;
    const Rect visArea = look.windowshade ? kMainShadeVisArea : kMainVisArea;
    const Rect visAreaDouble = look.windowshade ? kMainShadeVisAreaDouble : kMainVisAreaDouble;
    // Stays false until one of the two visualization sizes has been drawn; if neither fits, the
    // area is reported as masked at the end.
    bool visDone = false;

    if (look.windowshade) {
        MainTitleBar(to, skin, true, look.active, false);
        MainTitleButtons(to, skin, true, look.pressedTitleButton);
        if (look.time)
            ShadeTime(to, skin, *look.time);
        // As in normal mode, nothing of the position bar is drawn while nothing plays: the
        // title bar's own picture shows there.
        if (look.position)
            ShadePosition(to, skin, look.position);
    } else {
        // The background covers the whole window, so it has to come before every other element of
        // normal mode.
        MainBackground(to, skin);
        PlayStatusMark(to, skin, look.play, look.noSync);
        MainTitleBar(to, skin, false, look.active, look.alternativeTitleBar);
        MainTitleButtons(to, skin, false, look.pressedTitleButton);
        ClutterBar(to, skin, look.clutterPressed, look.clutterHidden, look.alwaysOnTop,
                   look.doubleSize);
        MonoStereo(to, skin, look.channels);
        ShuffleButton(to, skin, look.shuffle, look.shufflePressed);
        EjectButton(to, skin, look.ejectPressed);
        Toggles(to, skin, look.equalizerOpen, look.playlistOpen, look.pressedToggle);
        RepeatButton(to, skin, look.repeat, look.repeatPressed);
        TransportButtons(to, skin, look.pressedTransport);
        VolumeSlider(to, skin, look.volume, look.volumePressed);
        BalanceSlider(to, skin, look.balance, look.balancePressed);
        // A TrueType title is not drawn here: its area gets the skin's title background and is
        // reported as masked. The bitmap title, in contrast, is drawn completely and needs no
        // mask.
        if (look.trueTypeTitle) {
            Fill(to, kSongTitleTrueType, PackRgb(skin.Title().background));
            masked.push_back({kSongTitleTrueType, MaskKind::TrueTypeText});
        } else {
            SongTitleBitmap(to, skin, look.title, look.titleOffset);
        }
        if (look.kbps)
            BitRate(to, skin, *look.kbps);
        if (look.khz)
            SampleRate(to, skin, *look.khz);
        if (look.time)
            TimeDigits(to, skin, *look.time);
        if (look.position)
            PositionBar(to, skin, *look.position, look.positionPressed);
    }
    // A visualization of exactly the single-size area goes into the image before Finish, so at
    // scale 2 it is doubled together with the rest of the window.
    if (look.vis && look.vis->width == visArea.w && look.vis->height == visArea.h) {
        Visualization(to, skin, *look.vis, visArea.x, visArea.y);
        visDone = true;
    }
    // The image is moved away here, so the view named to must not be used after this line; later
    // drawing goes through result.image.
    RenderResult result = Finish(std::move(image), std::move(masked), scale);
    // A visualization of the double-size area is drawn after the doubling, so each of its pixels
    // stays one pixel of the final image.
    if (!visDone && look.vis && scale == 2 && look.vis->width == visAreaDouble.w &&
        look.vis->height == visAreaDouble.h) {
        Visualization(result.image.View(), skin, *look.vis, visAreaDouble.x, visAreaDouble.y);
        visDone = true;
    }
    // With no visualization, or one of another size, the area is left to a child window. The
    // rectangle is added after Finish and is not scaled any more, which is why the double-size one
    // is chosen at scale 2.
    if (!visDone)
        result.masked.push_back({scale == 2 ? visAreaDouble : visArea, MaskKind::ChildWindow});
    return result;
}

RenderResult RenderEq(const SkinBitmapSet &skin, const EqLook &look, int scale) {
    using namespace compose;
    Image image(kEqWidth, look.windowshade ? kMainShadeHeight : kEqHeight);
    PixelView to = image.View();
    if (look.windowshade) {
        EqShade(to, skin, look);
    } else {
        EqBackground(to, skin);
        EqTitleBar(to, skin, look.active);
        EqTitleButtons(to, skin, look.closePressed, look.shadePressed);
        EqOnAuto(to, skin, look.on, look.onPressed, look.autoLoad, look.autoPressed);
        EqPresets(to, skin, look.presetsPressed);
        EqGraph(to, skin, look.preamp, look.bands);
        // Slider 0 is the preamp and sliders 1 to 10 are the bands, so band slider i reads bands[i
        // - 1]. pressedSlider uses the same numbering, and a value outside 0 to 10 shows no slider
        // pressed.
        EqSlider(to, skin, 0, look.preamp, look.pressedSlider == 0);
        for (int i = 1; i <= 10; ++i)
            EqSlider(to, skin, i, look.bands[static_cast<std::size_t>(i - 1)], look.pressedSlider == i);
    }
    return Finish(std::move(image), {}, scale);
}

} // namespace

// Gives the size before scaling, with the origin at 0. Windowshade mode replaces just the height:
// the playlist keeps its own width. The video window and the generic frame have no windowshade
// mode.
Rect WindowSize(const WindowLook &look) {
    struct Sizer {
        Rect operator()(const MainLook &l) const {
            return {0, 0, kMainWidth, l.windowshade ? kMainShadeHeight : kMainHeight};
        }
        Rect operator()(const EqLook &l) const {
            return {0, 0, kEqWidth, l.windowshade ? kMainShadeHeight : kEqHeight};
        }
        Rect operator()(const PlaylistLook &l) const {
            return {0, 0, l.width, l.windowshade ? kMainShadeHeight : l.height};
        }
        Rect operator()(const VideoLook &l) const { return {0, 0, l.width, l.height}; }
        Rect operator()(const FrameLook &l) const { return {0, 0, l.width, l.height}; }
    };
    // std::visit needs an overload for every alternative of WindowLook, so a new kind of window
    // does not compile until Sizer knows its size.
    return std::visit(Sizer{}, look);
}

// Chooses the drawing code by the kind of window and returns the image with the areas that someone
// else has to paint. The resizable windows are drawn at single size and go through Finish, as the
// main window and the equalizer do.
RenderResult RenderWindow(const SkinBitmapSet &skin, const PlaylistColours &colours,
                          const WindowRequest &request) {
    // Any scale other than 2 is treated as 1.
    const int scale = request.scale == 2 ? 2 : 1;
    const Rect size = WindowSize(request.look);
    // Kind() has to agree with the alternative held in request.look, because std::get throws
    // std::bad_variant_access when they differ.
    switch (request.Kind()) {
    case WindowKind::Main:
        return RenderMain(skin, std::get<MainLook>(request.look), scale);
    case WindowKind::Equalizer:
        return RenderEq(skin, std::get<EqLook>(request.look), scale);
    case WindowKind::Playlist: {
        const PlaylistLook &look = std::get<PlaylistLook>(request.look);
        Image image(size.w, size.h);
        std::vector<MaskedArea> masked;
        // In windowshade mode the text area runs from x = 4 to W - 29, which for a width of 275 is
        // 4 to 246, and leaves the right end with its buttons outside the mask.
        if (look.windowshade) {
            compose::PlaylistFrame(image.View(), skin, look);
            masked.push_back({{4, 1, size.w - 33, 12}, MaskKind::TrueTypeText});
        } else {
            // The list ends where the frame begins: 12 + W - 32 is W - 20, the x of the inner
            // right border, and 20 + H - 58 is H - 38, the top of the bottom bar. It is filled
            // before the frame, so that an open button group reaching up into the list stays on
            // top of the fill.
            const Rect list = {12, 20, size.w - 32, size.h - 58};
            Fill(image.View(), list, PackRgb(ColourRefRgb(colours.normalBg)));
            compose::PlaylistFrame(image.View(), skin, look);
            masked.push_back({list, MaskKind::TrueTypeText});
        }
        return Finish(std::move(image), std::move(masked), scale);
    }
    case WindowKind::Video: {
        const VideoLook &look = std::get<VideoLook>(request.look);
        Image image(size.w, size.h);
        compose::VideoFrame(image.View(), skin, look);
        // The child window ends at W - 8, where the right border starts, and at H - 38, where the
        // bottom bar starts. The text area lies inside the bottom bar and ends at W - 25.
        // VideoFrame fills the same child rectangle, so the two must change together.
        std::vector<MaskedArea> masked = {
            {{11, 20, size.w - 19, size.h - 58}, MaskKind::ChildWindow},
            {{92, size.h - 27, size.w - 117, 14}, MaskKind::TrueTypeText},
        };
        return Finish(std::move(image), std::move(masked), scale);
    }
    case WindowKind::GenericFrame: {
        const FrameLook &look = std::get<FrameLook>(request.look);
        Image image(size.w, size.h);
        compose::GenericFrame(image.View(), skin, look);
        // Ends at W - 8 and H - 14, which is the top of the bottom strip in compose::GenericFrame.
        // That function fills the same rectangle.
        std::vector<MaskedArea> masked = {
            {{11, 20, size.w - 19, size.h - 34}, MaskKind::ChildWindow}};
        return Finish(std::move(image), std::move(masked), scale);
    }
    }
    // Reached when Kind() gives a value with no case above; the caller then gets an empty result.
    return {};
}

namespace compose {

void Element(PixelView to, const SkinBitmapSet &skin, const ElementRow &row, int state) {
    ElementAt(to, skin, row, state, row.target.x, row.target.y);
}

// Draws one state of a table row at a position of the caller's choice. Sliders and clocks use it
// to move a knob or sign, while the size still comes from row.target, which serves for source and
// target alike.
void ElementAt(PixelView to, const SkinBitmapSet &skin, const ElementRow &row, int state, int x,
               int y) {
    // A state the row does not have draws nothing and leaves the pixels as they were, instead of
    // reading past the row's states.
    if (state < 0 || state >= row.stateCount)
        return;
    const SourcePos src = row.states[static_cast<std::size_t>(state)];
    Copy(to, skin, row.bitmap, src.x, src.y, row.target.w, row.target.h, x, y);
}

// Frame n of a strip starts at first + n * step, so one table entry describes strips laid out
// along either axis. Frames out of range are held to the first or last one. The strip needs at
// least one frame, because std::clamp requires its upper bound not to lie below its lower one.
void StripFrame(PixelView to, const SkinBitmapSet &skin, const FrameStrip &strip, int frame) {
    frame = std::clamp(frame, 0, strip.frames - 1);
    Copy(to, skin, strip.bitmap, strip.first.x + frame * strip.step.x,
         strip.first.y + frame * strip.step.y, strip.target.w, strip.target.h, strip.target.x,
         strip.target.y);
}

void MainBackground(PixelView to, const SkinBitmapSet &skin) {
    Copy(to, skin, SkinBitmap::Main, 0, 0, kMainWidth, kMainHeight, 0, 0);
}

void MainTitleBar(PixelView to, const SkinBitmapSet &skin, bool windowshade, bool active,
                  bool alternative) {
    // States come in pairs of active and inactive. The alternative bar uses the second pair, so an
    // inactive alternative bar is 2 + 1 = 3. Windowshade mode has one pair and ignores the
    // alternative flag.
    if (windowshade)
        Element(to, skin, Row(MainShadeElement::TitleBar), active ? 0 : 1);
    else
        Element(to, skin, Row(MainElement::TitleBar), (alternative ? 2 : 0) + (active ? 0 : 1));
}

void MainTitleButtons(PixelView to, const SkinBitmapSet &skin, bool windowshade,
                      TitleButton pressed) {
    // The comparison becomes state 0 for released or 1 for pressed. The shade button alone has a
    // separate row for windowshade mode; the other three use the same row and position in both
    // modes.
    Element(to, skin, Row(MainElement::MenuButton), pressed == TitleButton::Menu);
    Element(to, skin, Row(MainElement::MinimizeButton), pressed == TitleButton::Minimize);
    Element(to, skin, windowshade ? Row(MainShadeElement::ShadeButton) : Row(MainElement::ShadeButton),
            pressed == TitleButton::Shade);
    Element(to, skin, Row(MainElement::CloseButton), pressed == TitleButton::Close);
}

void ClutterBar(PixelView to, const SkinBitmapSet &skin, int pressed, bool hidden, bool alwaysOnTop,
                bool doubleSize) {
    // State 0 is the visible bar, 1 the hidden one, and 2 to 6 show entries 1 to 5 pressed. A
    // press wins over hidden: pressing entry 2 of a hidden bar gives state 3, and the marks below
    // are then considered as well.
    const int state = pressed >= 1 && pressed <= 5 ? 1 + pressed : hidden ? 1 : 0;
    Element(to, skin, Row(MainElement::ClutterBar), state);
    if (hidden && state == 1)
        return;
    // The bar picture for entry 2 already shows that entry pressed, and the mark would paint over
    // it. The same holds for entry 4 and the double-size mark, so with 2 pressed just the
    // double-size mark is drawn.
    if (pressed != 2)
        Element(to, skin, Row(MainElement::AlwaysOnTopMark), alwaysOnTop ? 1 : 0);
    if (pressed != 4)
        Element(to, skin, Row(MainElement::DoubleSizeMark), doubleSize ? 1 : 0);
}

// noSync matters only while playing: it picks the second state of the playing strip. Paused and
// stopped share the idle strip and differ in the status mark.
void PlayStatusMark(PixelView to, const SkinBitmapSet &skin, PlayState state, bool noSync) {
    switch (state) {
    case PlayState::Playing:
        Element(to, skin, Row(MainElement::PlayStatus), 0);
        Element(to, skin, Row(MainElement::StatusStripPlaying), noSync ? 1 : 0);
        return;
    case PlayState::Paused:
        Element(to, skin, Row(MainElement::PlayStatus), 1);
        Element(to, skin, Row(MainElement::StatusStripIdle), 0);
        return;
    case PlayState::Stopped:
        Element(to, skin, Row(MainElement::PlayStatus), 2);
        Element(to, skin, Row(MainElement::StatusStripIdle), 0);
        return;
    }
}

void MonoStereo(PixelView to, const SkinBitmapSet &skin, int channels) {
    // State 0 is the lit mark and 1 the unlit one. One channel lights mono, two or more light
    // stereo, and zero leaves both unlit.
    Element(to, skin, Row(MainElement::MonoMark), channels == 1 ? 0 : 1);
    Element(to, skin, Row(MainElement::StereoMark), channels >= 2 ? 0 : 1);
}

void Toggles(PixelView to, const SkinBitmapSet &skin, bool equalizerOpen, bool playlistOpen,
             MainToggle pressed) {
    // Open adds 1 and pressed adds 2, so an open and pressed button is state 3. Shuffle and repeat
    // weigh the two the other way round, with 2 for on and 1 for pressed, so the expressions are
    // not interchangeable.
    Element(to, skin, Row(MainElement::EqToggle),
            (equalizerOpen ? 1 : 0) + (pressed == MainToggle::Equalizer ? 2 : 0));
    Element(to, skin, Row(MainElement::PlaylistToggle),
            (playlistOpen ? 1 : 0) + (pressed == MainToggle::Playlist ? 2 : 0));
}

void TransportButtons(PixelView to, const SkinBitmapSet &skin, int pressed) {
    const ElementRow &row = Row(MainElement::Transport);
    // All buttons are drawn released in one copy, then the pressed one is copied over its place.
    // An index outside kTransportSpans, such as -1, means that none is pressed.
    Element(to, skin, row, 0);
    if (pressed < 0 || pressed >= static_cast<int>(std::size(kTransportSpans)))
        return;
    // span.x is both the column in the source bitmap and the distance from the left end of the row
    // on the window, so the pressed picture lands exactly on its released one.
    const TransportSpan span = kTransportSpans[static_cast<std::size_t>(pressed)];
    Copy(to, skin, row.bitmap, span.x, kTransportPressedRow, span.w, row.target.h,
         row.target.x + span.x, row.target.y);
}

void EjectButton(PixelView to, const SkinBitmapSet &skin, bool pressed) {
    Element(to, skin, Row(MainElement::Eject), pressed ? 1 : 0);
}

void ShuffleButton(PixelView to, const SkinBitmapSet &skin, bool on, bool pressed) {
    // On adds 2 and pressed adds 1, the reverse of the weights in Toggles.
    Element(to, skin, Row(MainElement::Shuffle), (on ? 2 : 0) + (pressed ? 1 : 0));
}

void RepeatButton(PixelView to, const SkinBitmapSet &skin, bool on, bool pressed) {
    Element(to, skin, Row(MainElement::Repeat), (on ? 2 : 0) + (pressed ? 1 : 0));
}

// The volume runs from 0 to 255 and is clamped once, so the background frame and the knob offset
// follow from the same value. The background has to come first, as the knob lies on top of it.
void VolumeSlider(PixelView to, const SkinBitmapSet &skin, int volume, bool pressed) {
    volume = std::clamp(volume, 0, 255);
    StripFrame(to, skin, kVolumeBackground, VolumeFrame(volume));
    const ElementRow &knob = Row(MainElement::VolumeKnob);
    ElementAt(to, skin, knob, pressed ? 1 : 0, knob.target.x + VolumeKnobOffset(volume),
              knob.target.y);
}

// Works as VolumeSlider does, with a range that is symmetric around 0, from -127 to 127. The
// negative limit is -127 and not -128.
void BalanceSlider(PixelView to, const SkinBitmapSet &skin, int balance, bool pressed) {
    balance = std::clamp(balance, -127, 127);
    StripFrame(to, skin, kBalanceBackground, BalanceFrame(balance));
    const ElementRow &knob = Row(MainElement::BalanceKnob);
    ElementAt(to, skin, knob, pressed ? 1 : 0, knob.target.x + BalanceKnobOffset(balance),
              knob.target.y);
}

// Draws the bar in three parts side by side: p columns left of the knob, the knob, and the
// remaining columns. Each bar column is copied to its own place, so the picture of the bar stays
// still while the knob moves over it.
void PositionBar(PixelView to, const SkinBitmapSet &skin, int position, bool pressed) {
    // The outer clamp keeps both bar widths, p and kPositionTravel - p, from going negative. At 0
    // the left part has no width, and at kPositionTravel the right part has none.
    const int p = std::clamp(PositionKnobOffset(std::clamp(position, 0, 255)), 0, kPositionTravel);
    const Rect bar = kPositionBar;
    Copy(to, skin, SkinBitmap::Posbar, 0, 0, p, bar.h, bar.x, bar.y);
    const ElementRow &knob = Row(MainElement::PositionKnob);
    ElementAt(to, skin, knob, pressed ? 1 : 0, bar.x + p, bar.y);
    // The source starts at kPositionKnobWidth + p because the knob stands in place of the columns
    // from p up to there. Source and target need the same offset, or the bar would jump at the
    // knob.
    Copy(to, skin, SkinBitmap::Posbar, kPositionKnobWidth + p, 0, kPositionTravel - p, bar.h,
         bar.x + kPositionKnobWidth + p, bar.y);
}

// Draws the large clock in five positions: the first is shared by the hundreds digit and the
// minus, the other four hold minute tens and units and second tens and units.
void TimeDigits(PixelView to, const SkinBitmapSet &skin, const TimeLook &time) {
    const int y = kTimeDigitY;
    if (time.blank) {
        for (const int x : kTimeDigitX)
            DigitCell(to, skin, kDigitBlankCell, x, y);
        return;
    }
    const int m = std::max(time.minutes, 0), s = std::clamp(time.seconds, 0, 59);
    // The first position is blanked before anything else goes there, which clears an earlier
    // hundreds digit or minus. Below 100 minutes without a minus it simply stays blank.
    DigitCell(to, skin, kDigitBlankCell, kTimeDigitX[0], y);
    if (m >= 100)
        DigitCell(to, skin, (m / 100) % 10, kTimeDigitX[0], y);
    if (time.negative) {
        // A skin with a minus cell gets that whole cell, which replaces a hundreds digit. Other
        // skins get a small bar cut from the digits bitmap, placed at an offset inside the first
        // position; the other pixels of that position are kept.
        if (skin.HasMinusCell()) {
            DigitCell(to, skin, kDigitMinusCell, kTimeDigitX[0], y);
        } else if (const Image *digits = skin.Digits()) {
            Blit(to, kTimeDigitX[0] + kMinusBarDx, y + kMinusBarDy, *digits, kDigitTwoBar.x,
                 kDigitTwoBar.y, kDigitTwoBar.w, kDigitTwoBar.h);
        }
    }
    DigitCell(to, skin, (m / 10) % 10, kTimeDigitX[1], y);
    DigitCell(to, skin, m % 10, kTimeDigitX[2], y);
    DigitCell(to, skin, s / 10, kTimeDigitX[3], y);
    DigitCell(to, skin, s % 10, kTimeDigitX[4], y);
}

void SmallDigit(PixelView to, const SkinBitmapSet &skin, int x, int y, int digit) {
    // The digits stand side by side in the row of the text bitmap that starts at y = 6, so digit 7
    // starts at 7 * kTextCellWidth. A digit out of range is held to 0 or 9 and cannot pick a
    // neighbouring character.
    SmallCell(to, skin, {kTextCellWidth * std::clamp(digit, 0, 9), 6}, x, y);
}

// Fits any bit rate into three cells: up to 999 as it is, from 1000 in hundreds with an H, from
// 10000 in ten-thousands with a C. So 1411 shows as 14H and 320000 as 32C. A negative rate draws
// nothing.
void BitRate(PixelView to, const SkinBitmapSet &skin, int b) {
    if (b < 0)
        return;
    const int y = kRateDigitY;
    const auto digitOrBlank = [&](int x, int digit, bool blank) {
        if (blank)
            SmallCell(to, skin, kNumericBlankCell, x, y);
        else
            SmallDigit(to, skin, x, y, digit);
    };
    if (b >= 10000) {
        // The leading cell is blank below 100000, so 50000 shows as a blank, 5 and C.
        digitOrBlank(kBitrateDigitX[0], (b / 100000) % 10, b / 100000 == 0);
        SmallDigit(to, skin, kBitrateDigitX[1], y, (b / 10000) % 10);
        SmallCell(to, skin, MapTextChar(u'C'), kBitrateDigitX[2], y);
    } else if (b >= 1000) {
        SmallDigit(to, skin, kBitrateDigitX[0], y, (b / 1000) % 10);
        SmallDigit(to, skin, kBitrateDigitX[1], y, (b / 100) % 10);
        SmallCell(to, skin, MapTextChar(u'H'), kBitrateDigitX[2], y);
    } else {
        // Leading zeros become blank cells: 96 shows as a blank, 9 and 6, and 5 as two blanks and
        // 5. The last digit is drawn in every case, so a rate of 0 still shows a 0.
        digitOrBlank(kBitrateDigitX[0], b / 100, b < 100);
        digitOrBlank(kBitrateDigitX[1], (b / 10) % 10, b < 10);
        SmallDigit(to, skin, kBitrateDigitX[2], y, b % 10);
    }
}

// Two cells: 44 shows as 4 and 4, and 8 as a blank and 8. Above 99 the last two digits show. A
// negative rate leaves the cells untouched.
void SampleRate(PixelView to, const SkinBitmapSet &skin, int khz) {
    if (khz < 0)
        return;
    if (khz < 10)
        SmallCell(to, skin, kNumericBlankCell, kSampleRateDigitX[0], kRateDigitY);
    else
        SmallDigit(to, skin, kSampleRateDigitX[0], kRateDigitY, (khz / 10) % 10);
    SmallDigit(to, skin, kSampleRateDigitX[1], kRateDigitY, khz % 10);
}

// Draws the title scrolled left by offset pixels and clips it to the title area. An offset past
// the end of the text leaves the loop without a turn, and the whole area is then painted with the
// fill column.
void SongTitleBitmap(PixelView to, const SkinBitmapSet &skin, std::u16string_view text, int offset) {
    offset = std::max(offset, 0);
    // The offset splits into whole characters skipped and columns cut off the next one. If a cell
    // is 5 wide, an offset of 12 starts with character 2, cuts 2 of its columns and draws the
    // other 3.
    std::size_t index = static_cast<std::size_t>(offset / kTextCellWidth);
    int cut = offset % kTextCellWidth;
    int x = kSongTitleX;
    for (; index < text.size(); ++index) {
        // A cell that starts at or after kSongTitleLastStart is the last one: its width is limited
        // so that it ends at kSongTitleEnd at most, and the function returns without filling.
        const bool last = x >= kSongTitleLastStart;
        const CellPos cell = MapTextChar(text[index]);
        int w = kTextCellWidth - cut;
        if (last)
            w = std::min(w, kSongTitleEnd - x);
        Copy(to, skin, SkinBitmap::Text, cell.x + cut, cell.y, w, kTextCellHeight, x, kSongTitleY);
        x += w;
        // Just the first visible character is cut on its left side; the ones after it start at
        // column 0 of their cells.
        cut = 0;
        if (last)
            return;
    }
    // Text that ends early leaves old pixels behind it, so the rest of the area is painted one
    // column at a time with a background column of the text bitmap.
    for (; x < kSongTitleEnd; ++x)
        Copy(to, skin, SkinBitmap::Text, kSongTitleFillColumn.x, kSongTitleFillColumn.y, 1,
             kTextCellHeight, x, kSongTitleY);
}

void ShadeTime(PixelView to, const SkinBitmapSet &skin, const TimeLook &time) {
    // The final false keeps SmallClock from blanking the hundreds position below 100 minutes, so
    // the title bar picture stays visible there.
    SmallClock(to, skin, time,
               {kShadeSignX,
                kShadeSignNearX,
                kShadeHundredsX,
                {kShadeTimeDigitX[0], kShadeTimeDigitX[1], kShadeTimeDigitX[2], kShadeTimeDigitX[3]},
                kShadeTimeY,
                false});
}

void ShadePosition(PixelView to, const SkinBitmapSet &skin, std::optional<int> position) {
    Element(to, skin, Row(MainShadeElement::PositionBar), 0);
    if (!position)
        return;
    // The offset b decides both where the knob stands and which of its pictures is used, so the
    // two cannot disagree.
    const int b = ShadePositionKnobOffset(std::clamp(*position, 0, 255));
    const ElementRow &knob = Row(MainShadeElement::PositionKnob);
    ElementAt(to, skin, knob, ShadePositionKnobState(b), knob.target.x + b, knob.target.y);
}

// Draws one cell for each UTF-16 unit, so a character made of a surrogate pair takes two cells.
// There is no wrapping and no limit on the width; the caller has to cut the text to fit.
void SmallText(PixelView to, const SkinBitmapSet &skin, int x, int y, std::u16string_view text) {
    for (const char16_t c : text) {
        SmallCell(to, skin, MapTextChar(c), x, y);
        x += kTextCellWidth;
    }
}

// Paints colour indices as pixels, row after row, with vis.width indices to a row.
void Visualization(PixelView to, const SkinBitmapSet &skin, const VisPixels &vis, int x, int y) {
    const VisColours &colours = skin.Vis();
    for (int row = 0; row < vis.height; ++row) {
        for (int col = 0; col < vis.width; ++col) {
            const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(vis.width) +
                                   static_cast<std::size_t>(col);
            // An index buffer shorter than width * height ends the drawing there, and the
            // remaining pixels keep what was under them.
            if (at >= vis.index.size())
                return;
            const std::uint8_t i = vis.index[at];
            // An index beyond the skin's visualization colours gives a default Rgb instead of
            // reading past the table.
            const Rgb c = i < colours.size() ? colours[i] : Rgb{};
            Fill(to, {x + col, y + row, 1, 1}, PackRgb(c));
        }
    }
}

// ---- equalizer ----

void EqBackground(PixelView to, const SkinBitmapSet &skin) {
    Copy(to, skin, SkinBitmap::EqMain, 0, 0, kEqWidth, kEqHeight, 0, 0);
}

void EqTitleBar(PixelView to, const SkinBitmapSet &skin, bool active) {
    Element(to, skin, Row(EqElement::TitleBar), active ? 0 : 1);
}

void EqTitleButtons(PixelView to, const SkinBitmapSet &skin, bool closePressed, bool shadePressed) {
    Element(to, skin, Row(EqElement::CloseButton), closePressed ? 1 : 0);
    // The pressed shade button has a table row of its own and is used when the skin's equalizer
    // level is not MainOnly. At MainOnly the released picture stays, even during a press.
    if (shadePressed && skin.EqLevel() != EqSkinLevel::MainOnly)
        Element(to, skin, kEqShadeButtonPressed, 0);
    else
        Element(to, skin, Row(EqElement::ShadeButton), 0);
}

void EqOnAuto(PixelView to, const SkinBitmapSet &skin, bool on, bool onPressed, bool autoLoad,
              bool autoPressed) {
    // Uses the same weights as Toggles: 1 for switched on, 2 for pressed.
    Element(to, skin, Row(EqElement::OnButton), (on ? 1 : 0) + (onPressed ? 2 : 0));
    Element(to, skin, Row(EqElement::AutoButton), (autoLoad ? 1 : 0) + (autoPressed ? 2 : 0));
}

void EqPresets(PixelView to, const SkinBitmapSet &skin, bool pressed) {
    Element(to, skin, Row(EqElement::PresetsButton), pressed ? 1 : 0);
}

// Draws slider 0 to kEqSliderCount - 1 for a value from 0 to 63: first the background, one of 28
// frames chosen by the value, then the knob on top, one pixel in from the left edge. A slider
// number out of range draws nothing.
void EqSlider(PixelView to, const SkinBitmapSet &skin, int slider, int value, bool pressed) {
    if (slider < 0 || slider >= kEqSliderCount)
        return;
    value = std::clamp(value, 0, 63);
    const int x = EqSliderX(slider);
    const SourcePos bg = EqSliderFrameSource(std::clamp(EqSliderFrame(value), 0, 27));
    Copy(to, skin, SkinBitmap::EqMain, bg.x, bg.y, kEqSliderWidth, kEqSliderHeight, x, kEqSliderY);
    ElementAt(to, skin, Row(EqElement::SliderKnob), pressed ? 1 : 0, x + 1, EqSliderKnobY(value));
}

// Gives one curve height per column of the graph by cubic Hermite interpolation through the ten
// band values, with 12 columns from one band to the next. Nine gaps of 12 and the final point make
// the 109 columns. With every band at 31 all the points are about 9.2 and all the slopes 0, so
// every height is 9.
std::array<int, 109> EqCurveHeights(const std::array<int, 10> &bands) {
    float p[12];
    // Scales 0 to 63 to graph rows: 63 * 0.296875 is about 18.7, which is cut to 18 later on.
    for (int i = 1; i <= 10; ++i)
        p[i] = static_cast<float>(std::clamp(bands[static_cast<std::size_t>(i - 1)], 0, 63)) * 0.296875f;
    // The end bands are repeated as points 0 and 11, so the slopes at bands 1 and 10 have a
    // neighbour on both sides.
    p[0] = p[1];
    p[11] = p[10];
    float m[12];
    // The slope at a point is 0.45 times the difference between its two neighbours. Adding 11
    // modulo 12 steps back by one without a negative index. The wrapped slopes at 0 and 11 have no
    // visible effect: the curve starts at point 1, and at its end the factor of slope 11 is about
    // 0.
    for (int k = 0; k < 12; ++k)
        m[k] = 0.45f * (p[(k + 1) % 12] - p[(k + 11) % 12]);
    std::array<int, 109> heights{};
    for (int x = kEqCurveFirstX; x <= kEqCurveLastX; ++x) {
        // t counts in bands: the first column is 1, the column 12 further on is 2, and the last is
        // about 10. Its whole part a is the point to the left and f the fraction on the way to the
        // next point.
        const float t = static_cast<float>(x - kEqCurveFirstX) * (1.0f / 12.0f) + 1.0f;
        const int a = static_cast<int>(std::floor(t));
        const float f = t - static_cast<float>(a);
        const float f2 = f * f, f3 = f2 * f;
        // Blends the two points and their slopes. At f = 0 the result is exactly point a; at f =
        // 0.5 the points weigh 0.5 each and the slopes 0.125 and -0.125.
        const float s = (2.0f * f3 - 3.0f * f2 + 1.0f) * p[a % 12] + (f3 - 2.0f * f2 + f) * m[a % 12] +
                        (-2.0f * f3 + 3.0f * f2) * p[(a + 1) % 12] + (f3 - f2) * m[(a + 1) % 12];
        // Between two bands the curve can swing beyond both values, so the height is clamped to
        // the graph before it is used as a pixel row.
        heights[static_cast<std::size_t>(x - kEqCurveFirstX)] =
            std::clamp(static_cast<int>(s), 0, kEqCurveMaxHeight);
    }
    return heights;
}

void EqGraph(PixelView to, const SkinBitmapSet &skin, int preamp, const std::array<int, 10> &bands) {
    Element(to, skin, Row(EqElement::Graph), 0);
    const ElementRow &line = Row(EqElement::PreampLine);
    ElementAt(to, skin, line, 0, line.target.x, PreampLineY(std::clamp(preamp, 0, 63)));
    // The preamp line above copes with a missing bitmap by itself, but the curve takes its colours
    // straight from this bitmap and cannot be drawn without it.
    const Image *eq = skin.Get(SkinBitmap::EqMain);
    if (!eq)
        return;
    const auto heights = EqCurveHeights(bands);
    const auto plot = [&](int x, int h) {
        // The height h selects both the row on the graph and the row in the colour column, so each
        // pixel is coloured by its vertical place. Larger values lie lower, as h is added to the
        // top. If PixelAt has no pixel to give, nothing is plotted.
        if (const auto c = eq->PixelAt(kEqCurveColours.x, kEqCurveColours.y + h))
            Fill(to, {x, kEqCurveTopY + h, 1, 1}, PackRgb(*c));
    };
    // The value -1 marks that there is no column to the left yet, so the first column gets a
    // single pixel.
    int previous = -1;
    for (int x = kEqCurveFirstX; x <= kEqCurveLastX; ++x) {
        const int h = heights[static_cast<std::size_t>(x - kEqCurveFirstX)];
        if (previous < 0 || previous == h) {
            plot(x, h);
        } else {
            // A jump between neighbouring columns is filled with a vertical run so that the curve
            // has no gaps: from 4 to 7 this column gets rows 4, 5, 6 and 7.
            for (int r = std::min(previous, h); r <= std::max(previous, h); ++r)
                plot(x, r);
        }
        previous = h;
    }
}

void EqShade(PixelView to, const SkinBitmapSet &skin, const EqLook &look) {
    Element(to, skin, Row(EqShadeElement::TitleBar), look.active ? 0 : 1);
    const int volume = std::clamp(look.volume, 0, 255);
    const int balance = std::clamp(look.balance, -127, 127);
    // For both knobs the value chooses the picture and the x, while the y comes from the table.
    // The title bar has to be drawn before them, since they lie on it.
    ElementAt(to, skin, Row(EqShadeElement::VolumeKnob), EqShadeVolumeFrame(volume),
              EqShadeVolumeX(volume), Row(EqShadeElement::VolumeKnob).target.y);
    ElementAt(to, skin, Row(EqShadeElement::BalanceKnob), EqShadeBalanceFrame(balance),
              EqShadeBalanceX(balance), Row(EqShadeElement::BalanceKnob).target.y);
    Element(to, skin, Row(EqShadeElement::ShadeButton), look.shadePressed ? 1 : 0);
    Element(to, skin, Row(EqShadeElement::CloseButton), look.closePressed ? 1 : 0);
}

// ---- the resizable windows ----

void PlaylistFrame(PixelView to, const SkinBitmapSet &skin, const PlaylistLook &look) {
    using namespace plframe;
    const Image *pl = skin.Get(SkinBitmap::Pledit);
    const int W = look.width;
    if (look.windowshade) {
        CopyPiece(to, pl, kShadeLeft, 0, 0, 0);
        // The tiles fill the space between the left piece, which ends at 25, and the right piece
        // at W - 50. For a width of 280 that is 205: 230 / 25 - 1 = 8 tiles reach 225, and the
        // rest of 5 is stretched up to 230.
        const int tiles = std::max((W - 50) / 25 - 1, 0);
        int x = 25;
        for (int i = 0; i < tiles; ++i, x += 25)
            CopyPiece(to, pl, kShadeTile, 0, x, 0);
        const int rest = std::max(W - 50, 0) % 25;
        if (rest > 0)
            StretchPiece(to, pl, kShadeRest, 0, x, 0, rest, kShadeRest.h);
        CopyPiece(to, pl, look.active ? kShadeRightActive : kShadeRightInactive, 0, W - 50, 0);
        CopyPiece(to, pl, look.shadePressed ? kShadeModeShadePressed : kShadeModeShade, 0, W - 20, 3);
        // A released close button is not drawn here, so what the right piece shows at that place
        // stays visible.
        if (look.closePressed)
            CopyPiece(to, pl, kClosePressed, 0, W - 11, 3);
        return;
    }
    const int H = look.height;
    const int row = look.active ? kActiveRow : kInactiveRow;
    TitleRowAround(to, pl, kLeftCorner, kFiller, kTitle, kRightCorner, row, W);
    // The sides run from the title bar's lower edge at 20 to the bottom bar, which takes the last
    // 38 rows.
    const int bottom = H - 38;
    TileColumn(to, pl, kLeftBorder, 0, 20, bottom);
    TileColumn(to, pl, kRightInner, W - 20, 20, bottom);
    TileColumn(to, pl, kScrollTrack, W - 15, 20, bottom);
    TileColumn(to, pl, kRightOuter, W - 7, 20, bottom);
    // Goes over the scroll track just drawn. scrollThumb is the distance from the top of the track
    // and is used as given, so the caller has to keep it within the track.
    CopyPiece(to, pl, look.scrollThumbPressed ? kScrollThumbPressed : kScrollThumb, 0, W - 15,
              20 + look.scrollThumb);

    CopyPiece(to, pl, kBottomLeft, 0, 0, bottom);
    // The 275 is the left bottom piece, up to 125, and the last 150 for the right one; b counts
    // the whole tiles between them. From b = 3 on, three tiles give way to the visualization piece
    // at W - 225. For a width of 380, b is 4: one tile at 125, a stretched 5 at 150, the
    // visualization piece at 155 and the right piece at 230.
    const int b = std::max(W - 275, 0) / 25;
    const int tiles = b < 3 ? b : b - 3;
    int x = 125;
    for (int i = 0; i < tiles; ++i, x += 25)
        CopyPiece(to, pl, kBottomFiller, 0, x, bottom);
    const int rest = std::max(W - 275, 0) % 25;
    if (rest > 0)
        StretchPiece(to, pl, kBottomFiller, 0, x, bottom, rest, kBottomFiller.h);
    if (b > 2)
        CopyPiece(to, pl, kVisPiece, 0, W - 225, bottom);
    CopyPiece(to, pl, kBottomRight, 0, W - 150, bottom);

    // The two buttons lie on the title bar's right corner and have to be drawn after it.
    CopyPiece(to, pl, look.closePressed ? kClosePressed : kClose, 0, W - 11, 3);
    CopyPiece(to, pl, look.shadePressed ? kShadePressed : kShade, 0, W - 20, 3);

    // An index outside kGroups, such as -1, means that no button group is open.
    if (look.openGroup >= 0 && look.openGroup < static_cast<int>(std::size(kGroups))) {
        const ButtonGroup &g = kGroups[static_cast<std::size_t>(look.openGroup)];
        // Groups on the right side store their x as a distance from the right edge, so they move
        // along when the window is resized.
        const int barX = g.fromRight ? W - g.barX : g.barX;
        const int itemX = g.fromRight ? W - g.itemX : g.itemX;
        // The open group grows upwards: its lower edge stays 12 above the bottom of the window,
        // and each item adds kItemHeight to the top.
        const int top = H - 12 - kItemHeight * g.items;
        if (pl) {
            Blit(to, barX, top, *pl, g.bar.x, g.bar.y, 3, kItemHeight * g.items);
            for (int i = 0; i < g.items; ++i) {
                const int sx = i == look.highlightedItem ? g.itemLitSourceX : g.itemSourceX;
                Blit(to, itemX, top + kItemHeight * i, *pl, sx,
                     g.itemSourceY[static_cast<std::size_t>(i)], kItemWidth, kItemHeight);
            }
        }
    }
    // Both signs share one position, and the hundreds position is blanked below 100 minutes, in
    // contrast to ShadeTime.
    SmallClock(to, skin, look.time,
               {W - kTimeSignFromRight,
                W - kTimeSignFromRight,
                W - kTimeHundredsFromRight,
                {W - kTimeDigitsFromRight[0], W - kTimeDigitsFromRight[1],
                 W - kTimeDigitsFromRight[2], W - kTimeDigitsFromRight[3]},
                H - kTimeFromBottom,
                true});
    // The text is cut or padded with spaces to exactly kListTimeCells, so a shorter text covers
    // the full field.
    std::u16string listTime(look.listTime.substr(0, kListTimeCells));
    listTime.resize(kListTimeCells, u' ');
    SmallText(to, skin, W - kListTimeFromRight, H - kListTimeFromBottom, listTime);
}

void VideoFrame(PixelView to, const SkinBitmapSet &skin, const VideoLook &look) {
    using namespace videoframe;
    const Image *video = skin.Get(SkinBitmap::Video);
    const int W = look.width, H = look.height;
    const int row = look.active ? kActiveRow : kInactiveRow;
    TitleRowAround(to, video, kLeftCorner, kFiller, kTitle, kRightCorner, row, W);
    CopyPiece(to, video, look.closePressed ? kClosePressed : kClose, 0, W - 11, 3);
    TileColumn(to, video, kLeftBorder, 0, 20, H - 38);
    TileColumn(to, video, kRightBorder, W - 8, 20, H - 38);
    CopyPiece(to, video, kBottomLeft, 0, 0, H - 38);
    TileRow(to, video, kBottomFiller, 0, 125, W - 125, H - 38);
    CopyPiece(to, video, kBottomRight, 0, W - 125, H - 38);
    // The buttons are 15 apart both in the source bitmap and on the window, so button 2 is copied
    // from 30 columns further right to x = 39. The lit button has the same layout at another
    // source position; a litButton that matches none leaves all of them unlit.
    for (int i = 0; i < kButtonCount; ++i) {
        const bool lit = i == look.litButton;
        const Piece &piece = lit ? kButtonLit : kButton;
        if (video)
            Blit(to, 9 + 15 * i, H - 29, *video, piece.source.x + 15 * i, piece.source.y, piece.w,
                 piece.h);
    }
    // Fills the inside up to the right border at W - 8 and the bottom bar at H - 38.
    Fill(to, {11, 20, W - 19, H - 58}, 0);
}

// Gives the width of the title's middle part: the text width rounded up to a multiple of 25, then
// limited to what the two corners and the two title ends, 25 each, leave free. A text 60 wide
// gives 75, but just 60 in a window 160 wide. Windows below 100 give 0.
int GenericTitleWidth(const SkinBitmapSet &skin, std::u16string_view title, int windowWidth) {
    const std::u16string_view shown = title.substr(0, genframe::kMaxTitleChars);
    int t = GenTextWidth(skin.Letters(), shown);
    if (t % 25 != 0)
        t += 25 - t % 25;
    return std::max(std::min(t, windowWidth - 100), 0);
}

void GenericFrame(PixelView to, const SkinBitmapSet &skin, const FrameLook &look) {
    using namespace genframe;
    const Image *gen = skin.Get(SkinBitmap::Gen);
    const int W = look.width, H = look.height;
    const int row = look.active ? kActiveRow : kInactiveRow;
    const int T = GenericTitleWidth(skin, look.title, W);

    CopyPiece(to, gen, kLeftCorner, row, 0, 0);
    // For a width of 275 and T = 75 the filler is 100 and n is 4. The left side covers 25 to 75,
    // the title's left end 75 to 100, the middle 100 to 175, its right end 175 to 200 and the
    // right side 200 to 250, where the corner starts.
    const int fillerWidth = std::max(W - T - 100, 0);
    const int n = fillerWidth / 25;
    DrawFillerSide(to, gen, kFiller, row, 25, n / 2, n % 2 ? 12 : 0, 0, 0);
    const int titleLeft = 25 + LeftFillerWidth(fillerWidth);
    CopyPiece(to, gen, kTitleLeft, row, titleLeft, 0);
    const int middle = titleLeft + 25;
    // T is usually a multiple of the 25 it was rounded to; when the window limits it, TileRow
    // stretches the remainder.
    TileRow(to, gen, kTitleMiddle, row, middle, middle + T, 0);
    CopyPiece(to, gen, kTitleRight, row, middle + T, 0);
    DrawFillerSide(to, gen, kFiller, row, middle + T + 25, n / 2, n % 2 ? 13 : 0, fillerWidth % 25, 0);
    CopyPiece(to, gen, kRightCorner, row, W - 25, 0);
    CopyPiece(to, gen, look.closePressed ? kClosePressed : kCloseReleased, 0, W - 11, 3);

    // The letters, centred in the title middle.
    const std::u16string_view shown = std::u16string_view(look.title).substr(0, kMaxTitleChars);
    // The text is cut to kMaxTitleChars just as in GenericTitleWidth; the two cuts must stay the
    // same, or the letters would not match the width made for them.
    const int textWidth = GenTextWidth(skin.Letters(), shown);
    // When the text does not fill the middle exactly it is moved one pixel to the right: with T =
    // 75 and a text 60 wide, 15 / 2 + 1 puts the letters 8 pixels in.
    const int letterX = middle + (T - textWidth) / 2 + (textWidth != T ? 1 : 0);
    const int letterRow = look.active ? kGenLetterActiveY : kGenLetterInactiveY;
    if (gen) {
        for (const GenGlyph &g : LayoutGenLetters(skin.Letters(), letterX, T, shown))
            Blit(to, g.x, 4, *gen, g.sourceX, letterRow, g.width, kGenLetterHeight);
    }

    // The side borders end 38 above the bottom. Below them come the two feet, and from F + 24,
    // which is H - 14, the bottom strip.
    const int F = H - 38;
    TileColumn(to, gen, kLeftBorder, 0, 20, F);
    TileColumn(to, gen, kRightBorder, W - 8, 20, F);
    CopyPiece(to, gen, kLeftFoot, 0, 0, F);
    CopyPiece(to, gen, kRightFoot, 0, W - 8, F);
    CopyPiece(to, gen, kBottomLeft, 0, 0, F + 24);
    TileRow(to, gen, kBottomFiller, 0, 125, W - 125, F + 24);
    CopyPiece(to, gen, kBottomRight, 0, W - 125, F + 24);
    // Drawn after the right bottom piece because it lies on top of it, and just for windows that
    // cannot be resized.
    if (!look.resizable)
        CopyPiece(to, gen, kFixedSizeMark, 0, W - 13, F + 26);
    // Reaches down to the bottom strip at H - 14, further than in VideoFrame, because between the
    // feet there is no frame picture to keep.
    Fill(to, {11, 20, W - 19, H - 34}, 0);
}

} // namespace compose
} // namespace velmor
