// The main window model against fakes: the dispatch order and capture, the three sliders and
// their read-outs, the song title's scrolling, the clutter bar, the displays and their ticks,
// double-clicks, right-click menus, cursors and the complete redraws.
#include "MainWindowFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor::ui::test {
namespace {

using Lines = std::vector<std::string>;

// A title wide enough to scroll with the 6-pixel measure: "1. " + 30 letters + " (3:20)" is
// 40 characters, 240 pixels; with the 42-pixel separator the period is 282.
const std::u16string kLongTitle = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
constexpr int kLongPeriod = 282;

// The constructor must stay silent. DrawInitial then draws inside one suspend and resume pair.
// Time, Rates and Position are missing from the list because nothing is playing.
TEST(MainWindowModel, CreationDrawsEveryElementOnceInStartUpOrder) {
    FakePlayer player;
    RecordingActions actions;
    RecordingCanvas canvas;
    FixedMeasure measure;
    RussianTexts texts;
    MainWindowModel model({player, actions, canvas, measure, texts, u"Velmor", u"5.5"}, {}, 200,
                          0);
    EXPECT_TRUE(canvas.draws.empty()) << "nothing is drawn before DrawInitial";
    model.DrawInitial();
    const std::vector<MainElement> expected = {
        MainElement::Background, MainElement::Shuffle,    MainElement::Toggles,
        MainElement::Repeat,     MainElement::Eject,      MainElement::Transport,
        MainElement::Volume,     MainElement::Balance,    MainElement::SongTitle,
        MainElement::PlayStatus, MainElement::ClutterBar, MainElement::Channels,
        MainElement::TitleBar,
    };
    EXPECT_EQ(canvas.Elements(), expected);
    EXPECT_EQ(canvas.framing, (Lines{"suspend", "resume"}));
    const MainFace face = *canvas.Last(MainElement::SongTitle);
    EXPECT_EQ(face.title.text, u"") << "an empty song title at creation";
    EXPECT_EQ(face.play, PlayLook::Stopped);
    EXPECT_EQ(face.channels, 0);
    EXPECT_FALSE(face.timeShown);
    // Timer 39 is the scroll timer, with a tick of 200 ms. It starts although the title is still
    // empty, since it depends on the setting and not on the text.
    EXPECT_EQ(actions.log, (Lines{"start timer 39 200"}));

    // Without scrolling no scroll timer starts.
    MainSettings still;
    still.autoscrollname = 0;
    // A fresh recorder keeps the first model's timer line out of the check. The canvas can be
    // shared because its drawings are no longer looked at.
    RecordingActions quiet;
    MainWindowModel other({player, quiet, canvas, measure, texts, u"Velmor", u"5.5"}, still, 200,
                          0);
    other.DrawInitial();
    EXPECT_TRUE(quiet.log.empty());
}

TEST(MainWindowModel, StopRedrawsWithoutTimeRatesAndPosition) {
    ModelRig rig;
    // The tick is what brings the time, the rates and the position onto the face, so it has to
    // come after the stream information.
    rig.Play(300, 5000);
    rig.model.SetStreamInfo(128, 44, 2);
    rig.model.OnTimer(MainTimer::Position);
    // Without these checks the later ones could pass simply because nothing had ever been shown.
    ASSERT_TRUE(rig.model.Face().timeShown);
    ASSERT_TRUE(rig.model.Face().ratesShown);
    ASSERT_TRUE(rig.model.Face().positionShown);

    rig.Forget();
    rig.player.state = PlayState::Stopped;
    rig.model.PlaybackStopped();
    // The order differs from that of the creation: the play status, title bar, clutter bar and
    // channels now come right after the background.
    const std::vector<MainElement> expected = {
        MainElement::Background, MainElement::PlayStatus, MainElement::TitleBar,
        MainElement::ClutterBar, MainElement::Channels,   MainElement::Shuffle,
        MainElement::Eject,      MainElement::Toggles,    MainElement::Repeat,
        MainElement::Transport,  MainElement::Volume,     MainElement::Balance,
        MainElement::SongTitle,
    };
    EXPECT_EQ(rig.canvas.Elements(), expected);
    // The framing still holds the pair from the creation, so just its last entry is compared.
    EXPECT_EQ(rig.canvas.framing.back(), "resume");
    const MainFace &face = rig.model.Face();
    EXPECT_EQ(face.play, PlayLook::Stopped);
    EXPECT_FALSE(face.timeShown);
    EXPECT_FALSE(face.ratesShown);
    EXPECT_FALSE(face.positionShown);
    EXPECT_EQ(face.channels, 2) << "the channel marks keep their last state";
    EXPECT_EQ(rig.actions.log, (Lines{"stop timer 38"}));
    // Ticks after the stop draw nothing.
    rig.Forget();
    // A timer message may still arrive after its timer was stopped, so the model has to ignore it.
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_TRUE(rig.canvas.draws.empty());
}

// The elapsed time stays at 5000 ms throughout. An ordinary tick would not draw the same second
// again, so the drawing after Redraw shows that a redraw makes the model treat the time as not yet
// drawn. The rates need no tick and come with the redraw itself.
TEST(MainWindowModel, RedrawWhilePlayingBringsRatesAndLeavesTimeToTheNextTick) {
    ModelRig rig;
    rig.Play(300, 5000);
    rig.model.SetStreamInfo(320, 48, 2);
    rig.model.OnTimer(MainTimer::Position);
    rig.Forget();
    rig.model.Redraw();
    EXPECT_EQ(rig.canvas.Count(MainElement::Rates), 1);
    EXPECT_EQ(rig.canvas.Last(MainElement::Rates)->bitrateKbps, 320);
    EXPECT_EQ(rig.canvas.Count(MainElement::Time), 0);
    EXPECT_EQ(rig.canvas.Count(MainElement::Position), 0);
    rig.Forget();
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_EQ(rig.canvas.Count(MainElement::Time), 1);
    EXPECT_EQ(rig.canvas.Count(MainElement::Position), 1);
}

// ---- buttons and capture ----

TEST(MainWindowModel, ButtonsActOnReleaseAndBordersGoToTheFirstInOrder) {
    struct Case {
        int x, y;
        unsigned keys;
        Lines effects;
    };
    // Neighbouring areas meet or share a column, and the earlier one wins: x 37 is still Previous
    // and x 38 is Play, x 209 is Shuffle and x 210 is Repeat. The playlist button also brings the
    // window to the front after its command, so its case expects two lines in that order.
    const Case kCases[] = {
        {15, 95, 0, {"command 40044"}},          {37, 95, 0, {"command 40044"}},
        {38, 95, 0, {"command 40045"}},          {59, 95, 0, {"command 40045"}},
        {60, 95, 0, {"command 40046"}},          {84, 95, 0, {"command 40047"}},
        {130, 95, 0, {"command 40048"}},         {50, 95, kKeyShift, {"command 40145"}},
        {50, 95, kKeyCtrl, {"command 40155"}},   {100, 95, kKeyShift, {"command 40147"}},
        {120, 100, kKeyCtrl, {"command 40158"}}, {140, 95, 0, {"command 40029"}},
        {140, 95, kKeyCtrl, {"command 40185"}},  {140, 95, kKeyShift, {"command 40187"}},
        {170, 95, 0, {"command 40023"}},         {210, 95, 0, {"command 40022"}},
        {209, 95, 0, {"command 40023"}},         {260, 100, 0, {"command 40339"}},
        {242, 60, 0, {"command 40036"}}, // the toggles share x 242: the equalizer's wins
        {243, 60, 0, {"command 40040", "front"}},
        {248, 8, 0, {"minimize"}},               {248, 8, kKeyShift, {"minimize shift"}},
        {258, 8, 0, {"command 40064"}},          {268, 8, 0, {"close"}},
        {268, 8, kKeyShift, {"command 40258"}},
    };
    // Every case gets its own rig, so no pressed button or changed setting carries over to the
    // next.
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " keys " << c.keys);
        ModelRig rig;
        rig.Click(c.x, c.y, c.keys);
        EXPECT_EQ(rig.actions.Effects(), c.effects);
    }
}

// The pressed look follows the mouse, while the button that may act stays the one the press began
// on. Sliding from Play to Stop therefore runs neither.
TEST(MainWindowModel, APressedButtonActsOnlyWhenReleasedOverItself) {
    ModelRig rig;
    rig.Press(45, 95); // play
    EXPECT_EQ(rig.canvas.Last(MainElement::Transport)->pressedTransport, TransportButton::Play);
    rig.Move(95, 95); // over stop: play looks released, stop is not pressed
    EXPECT_EQ(rig.canvas.Last(MainElement::Transport)->pressedTransport, TransportButton::None);
    rig.Release(95, 95);
    EXPECT_TRUE(rig.actions.Effects().empty());

    rig.Forget();
    rig.Press(45, 95);
    // y 200 lies below the window. Such points arrive because the mouse is captured, and they must
    // release the look without ending the press.
    rig.Move(45, 200);
    rig.Move(46, 96); // back on: pressed again
    EXPECT_EQ(rig.canvas.Last(MainElement::Transport)->pressedTransport, TransportButton::Play);
    rig.Release(46, 96);
    EXPECT_EQ(rig.actions.Effects(), (Lines{"command 40045"}));
    EXPECT_EQ(rig.model.Face().pressedTransport, TransportButton::None);

    // A release elsewhere after pressing the shuffle button acts on neither button.
    rig.Forget();
    rig.Press(170, 95);
    EXPECT_TRUE(rig.model.Face().shufflePressed);
    // The second button never saw a press, so it must neither act nor be left looking pressed.
    rig.Release(220, 95); // over repeat
    EXPECT_TRUE(rig.actions.Effects().empty());
    EXPECT_FALSE(rig.model.Face().shufflePressed);
    EXPECT_FALSE(rig.model.Face().repeatPressed);
}

// Losing the capture ends a press without a release. Each control has its own pressed state, so
// one case per kind makes sure none stays stuck and that the next click is handled as usual.
TEST(MainWindowModel, CaptureLossClearsEveryPressedLookWithoutActing) {
    struct Case {
        const char *what;
        int x, y;
    };
    const Case kCases[] = {
        {"transport", 45, 95}, {"eject", 140, 95},   {"shuffle", 170, 95}, {"repeat", 220, 95},
        {"toggle", 225, 60},   {"minimize", 248, 8}, {"close", 268, 8},    {"menu", 10, 8},
        {"clutter", 15, 35},   {"volume", 130, 60},  {"balance", 196, 60},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        ModelRig rig;
        // A known title makes it visible whether a read-out or a hint was taken away again. Index
        // 0 is shown as 1 and 200 seconds as 3:20.
        rig.model.SetSongTitle(u"Song", 200, 0, true);
        // A copy is needed here, because the model's face changes with the press.
        const MainFace before = rig.model.Face();
        rig.Press(c.x, c.y);
        EXPECT_NE(rig.model.Face(), before) << "the press shows a pressed look";
        // Drops what the press itself logged, such as the volume set by grabbing the knob, so the
        // log below belongs to the loss of capture.
        rig.Forget();
        rig.model.MainMouseEvent(c.x, c.y, MouseAction::CaptureLost, 0);
        const MainFace &f = rig.model.Face();
        EXPECT_EQ(f.pressedTransport, TransportButton::None);
        EXPECT_EQ(f.pressedTitleButton, TitleButton::None);
        EXPECT_EQ(f.pressedClutter, ClutterButton::None);
        EXPECT_FALSE(f.ejectPressed || f.shufflePressed || f.repeatPressed ||
                     f.equalizerPressed || f.playlistPressed || f.volumePressed ||
                     f.balancePressed);
        // Timer, volume and balance lines are allowed at this point; a command or a menu would
        // mean that the control had acted.
        for (const std::string &line : rig.actions.log) {
            EXPECT_EQ(line.rfind("command", 0), std::string::npos) << line;
            EXPECT_EQ(line.rfind("menu", 0), std::string::npos) << line;
        }
        EXPECT_EQ(rig.TitleShown(), u"1. Song (3:20)") << "read-outs and hints are gone";
        // The next click works normally.
        rig.Forget();
        // A control that still held the capture would swallow this click on Repeat.
        rig.Click(210, 95);
        EXPECT_EQ(rig.actions.Effects(), (Lines{"command 40022"}));
    }
}

// The press starts timer 40 with 155 ms, and the menu command comes from its tick, not from the
// release. That leaves time for a double-click to close the program instead.
TEST(MainWindowModel, MainMenuButtonOpensAfterItsTimerAndMovingOffCancels) {
    ModelRig rig;
    rig.Press(10, 8);
    EXPECT_EQ(rig.model.Face().pressedTitleButton, TitleButton::MainMenu);
    EXPECT_EQ(rig.actions.log, (Lines{"start timer 40 155"}));
    rig.Release(10, 8);
    EXPECT_EQ(rig.actions.Effects(), Lines{}) << "the release does not open the menu";
    rig.model.OnTimer(MainTimer::MenuButton);
    EXPECT_EQ(rig.actions.Effects(), (Lines{"command 40043"}));
    EXPECT_EQ(rig.model.Face().pressedTitleButton, TitleButton::None);

    rig.Forget();
    rig.Press(10, 8);
    // Leaving the button gives the menu up for good. Coming back neither presses it again nor
    // restarts the timer, and a late tick finds nothing to open.
    rig.Move(30, 8);
    EXPECT_EQ(rig.actions.log, (Lines{"start timer 40 155", "stop timer 40"}));
    EXPECT_EQ(rig.model.Face().pressedTitleButton, TitleButton::None);
    rig.Move(10, 8);
    rig.Release(10, 8);
    rig.model.OnTimer(MainTimer::MenuButton);
    EXPECT_EQ(rig.actions.Effects(), Lines{});
}

TEST(MainWindowModel, WindowDragTakesEverythingUntilReleased) {
    ModelRig rig;
    // A press that hits no control becomes a window drag. From then on moves and the release go to
    // the drag alone, even over a button.
    rig.Press(100, 50); // nothing there: easy move
    rig.Move(45, 95);
    rig.Release(45, 95); // over the play button, which does not act
    EXPECT_EQ(rig.actions.log, (Lines{"drag begin 100,50", "drag move 45,95", "drag end 45,95"}));

    MainSettings fixed;
    fixed.easymove = 0;
    ModelRig strict(fixed);
    strict.Press(100, 50);
    strict.Release(100, 50);
    EXPECT_TRUE(strict.actions.log.empty()) << "without easy move only the title bar drags";
    // y 13 is the last row that still counts as the title bar. The lost capture ends the drag as a
    // cancel, not as an end, and passes the mouse position on.
    strict.Press(100, 13);
    strict.model.MainMouseEvent(120, 30, MouseAction::CaptureLost, 0);
    EXPECT_EQ(strict.actions.log, (Lines{"drag begin 100,13", "drag cancel 120,30"}));
}

// ---- sliders ----

TEST(MainWindowModel, VolumeSliderKeepsTheGrabOffsetAndShowsItsReadout) {
    ModelRig rig; // volume 200: knob at 40, on the knob from x 147 to 161
    // The knob spans x 147 to 161, so the grab offset is 150 - 147 = 3. The knob's place stays 40
    // and the volume is 40 * 5 = 200. The read-out drops the fraction: 200 * 100 / 255 is 78.4,
    // shown as 78.
    rig.Press(150, 60);
    EXPECT_EQ(rig.actions.log, (Lines{"volume 200"})) << "grabbing the knob does not move it";
    EXPECT_EQ(rig.TitleShown(), u"Уровень: 78%");
    EXPECT_TRUE(rig.model.Face().volumePressed);
    // Each pixel is worth 5. x 160 puts the knob at 50, which is 250. x 172 would put it at 62 and
    // is limited to 51, giving 255. x 100 is limited to 0, and x 111 puts it at 1, giving 5.
    rig.Move(160, 60);
    rig.Move(172, 60);
    rig.Move(100, 60);
    rig.Move(111, 60);
    EXPECT_EQ(rig.actions.log,
              (Lines{"volume 200", "volume 250", "volume 255", "volume 0", "volume 5"}));
    EXPECT_EQ(rig.TitleShown(), u"Уровень: 1%");
    rig.Release(111, 60);
    EXPECT_EQ(rig.actions.log.back(), "volume 5") << "release sets the volume again";
    EXPECT_FALSE(rig.model.Face().volumePressed);
    EXPECT_EQ(rig.model.Face().volume, 5);
    // With no song title set, the program's name and version return.
    EXPECT_EQ(rig.TitleShown(), u"Velmor 5.5");

    // Off the knob the knob's middle comes under the mouse.
    ModelRig other;
    // Here the offset is half the knob, 7, so the place is 120 - 107 - 7 = 6 and the volume 30.
    // The percentage is cut from 11.7 to 11.
    other.Press(120, 60);
    EXPECT_EQ(other.actions.log, (Lines{"volume 30"}));
    EXPECT_EQ(other.TitleShown(), u"Уровень: 11%");
}

TEST(MainWindowModel, BalanceSnapsToTheCentre) {
    struct Case {
        int x;
        int balance;
        const char16_t *readout;
    };
    // Grabbed on the centred knob (x 196, offset 7): c = x - 184.
    const Case kCases[] = {
        {196, 0, u"Баланс: Центр"},      {198, 0, u"Баланс: Центр"},
        {194, 0, u"Баланс: Центр"},      {199, 31, u"Баланс: 24% правый"},
        {193, -31, u"Баланс: 24% левый"}, {208, 127, u"Баланс: 100% правый"},
        {150, -127, u"Баланс: 100% левый"}, {205, 95, u"Баланс: 74% правый"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.x);
        ModelRig rig;
        rig.Press(196, 60);
        rig.Move(c.x, 60);
        // The press has already logged a balance of its own, so the last line is the one to
        // compare.
        EXPECT_EQ(rig.actions.log.back(), "balance " + std::to_string(c.balance));
        EXPECT_EQ(rig.TitleShown(), c.readout);
        rig.Release(c.x, 60);
        // The release sets the balance again and has to give the same value, or the knob would
        // jump when let go.
        EXPECT_EQ(rig.actions.log.back(), "balance " + std::to_string(c.balance));
        EXPECT_EQ(rig.model.Face().balance, c.balance);
        EXPECT_FALSE(rig.model.Face().balancePressed);
    }
    // A keyboard step may leave -128; the knob is still found where it is drawn.
    ModelRig rig(MainSettings{}, 200, -128);
    // -128 * 12 / 127 gives -12, the left end, so the grab finds the knob there. Dragging cannot
    // give -128, and the value becomes -127 although the mouse has not moved.
    rig.Press(180, 60); // knob -12: on it from x 177 to 191, offset 3
    EXPECT_EQ(rig.actions.log, (Lines{"balance -127"}));
}

TEST(MainWindowModel, PositionBarGrabsTheKnobAndSeeksOnRelease) {
    ModelRig rig;
    rig.Play(300, 60000); // knob at 60000 * 218 / 300 / 1000 = 43
    rig.Forget();
    // The press previews place 70 - 9 - 17 = 44 of 218. That is 44 * 300000 / 218 = 60550 ms,
    // shown as 01:00, and the face's own scale of 256 gives 44 * 256 / 218 = 51.
    rig.Press(70, 76); // on the knob (60..90): offset 70 - 43 - 18 = 9
    EXPECT_EQ(rig.TitleShown(), u"Позиция: 01:00/05:00 (20%)");
    EXPECT_EQ(rig.model.Face().position, 51);
    EXPECT_TRUE(rig.model.Face().positionPressed);
    // The place is now 100 - 9 - 17 = 74: 74 * 300000 / 218 = 101834 ms, or 01:41 and 33 per cent.
    // The face shows 74 * 256 / 218 = 86. The seek on release must use exactly this time.
    rig.Move(100, 76);
    EXPECT_TRUE(rig.actions.seeks.empty()) << "no seek while moving without Shift";
    EXPECT_EQ(rig.TitleShown(), u"Позиция: 01:41/05:00 (33%)");
    EXPECT_EQ(rig.model.Face().position, 86);
    // Ticks leave the dragged knob alone.
    rig.player.elapsedMs = 61000;
    // Without this rule the playing time would pull the knob out from under the mouse.
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_EQ(rig.model.Face().position, 86);
    rig.Release(100, 76);
    EXPECT_EQ(rig.actions.seeks, (std::vector<std::int64_t>{101834}));
    EXPECT_FALSE(rig.model.Face().positionPressed);
    EXPECT_EQ(rig.TitleShown(), u"Velmor 5.5") << "the song title returns";

    // Off the knob the offset is 14; with Shift every move seeks.
    rig.Forget();
    // The places for x 201 and 202 are 170 and 171, which give 233944 and 235321 ms. The release
    // seeks once more to the last place, hence three seeks. The press alone sends none.
    rig.Press(200, 76);
    rig.Move(201, 76, kKeyLeftButton | kKeyShift);
    rig.Move(202, 76, kKeyLeftButton | kKeyShift);
    rig.Release(202, 76, kKeyShift);
    EXPECT_EQ(rig.actions.seeks, (std::vector<std::int64_t>{233944, 235321, 235321}));
}

TEST(MainWindowModel, PositionMathsHoldForLongItems) {
    ModelRig rig;
    // 30000000 * 218 is about 6.5 thousand million and does not fit into 32 bits, so the
    // calculation needs 64-bit values.
    rig.Play(36000, 30000000); // ten hours, at 8 h 20 min: k = 181
    rig.Forget();
    // The place is 200 - 1 - 17 = 182: 182 * 36000000 / 218 = 30055045 ms. That is 500 minutes and
    // 55 seconds; minutes are not turned into hours.
    rig.Press(200, 76); // on the knob: offset 1
    EXPECT_EQ(rig.model.Face().position, 213);
    EXPECT_EQ(rig.TitleShown(), u"Позиция: 500:55/600:00 (83%)");
    rig.Release(200, 76);
    EXPECT_EQ(rig.actions.seeks, (std::vector<std::int64_t>{30055045}));
    rig.Forget();
    // The mouse is off the knob, so the offset is 14 and the place would be 232. It is limited to
    // 218, which is exactly the item's length.
    rig.Press(263, 76);
    rig.Release(263, 76);
    EXPECT_EQ(rig.actions.seeks, (std::vector<std::int64_t>{36000000})) << "limited to the end";
}

TEST(MainWindowModel, ARefusedSeekStopsPlayback) {
    ModelRig rig;
    rig.Play(300, 0);
    // Forget does not reset this answer, so it also holds for the second part below.
    rig.actions.seekAnswer = -1;
    rig.Forget();
    rig.Click(100, 76);
    EXPECT_EQ(rig.actions.Effects().back(), "stop");
    // With Shift the first refused move stops, and the drag ends there.
    rig.Forget();
    // The fake player still reports Playing after the stop, so a new drag can begin. One seek in
    // total shows that neither the second move nor the release tried again.
    rig.Press(100, 76);
    rig.Move(120, 76, kKeyLeftButton | kKeyShift);
    rig.Move(130, 76, kKeyLeftButton | kKeyShift);
    rig.Release(130, 76);
    EXPECT_EQ(rig.actions.seeks.size(), 1u);
    EXPECT_EQ(rig.actions.Effects().back(), "stop");
}

// A seek needs a playing item with a positive length that is not a stream. Otherwise the bar does
// not take the press, and it falls through to the window drag.
TEST(MainWindowModel, PositionBarIsInactiveWithoutAKnownLength) {
    struct Case {
        const char *what;
        PlayState state;
        int length;
        bool stream;
    };
    const Case kCases[] = {
        {"stopped", PlayState::Stopped, 300, false},
        {"length unknown", PlayState::Playing, -1, false},
        {"length zero", PlayState::Playing, 0, false},
        {"stream", PlayState::Playing, 300, true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        ModelRig rig;
        // The fields are set directly because Play would announce a start, which does not suit the
        // stopped case.
        rig.player.state = c.state;
        rig.player.lengthSeconds = c.length;
        rig.player.stream = c.stream;
        rig.player.elapsedMs = 5000;
        rig.Click(100, 76);
        EXPECT_EQ(rig.actions.log, (Lines{"drag begin 100,76", "drag end 100,76"}));
        rig.model.OnTimer(MainTimer::Position);
        EXPECT_EQ(rig.model.Face().positionPressed, false);
        // Just the two cases without a positive length must also hide the bar; for the others
        // nothing is claimed about it here.
        if (c.length <= 0) {
            EXPECT_FALSE(rig.model.Face().positionShown);
        }
    }
}

TEST(MainWindowModel, WindowshadePositionBarShowsTheTargetInTheTimeDisplay) {
    MainSettings shade;
    shade.windowshade = 1;
    ModelRig rig(shade);
    rig.Play(300, 0);
    rig.Forget();
    // Place 117 of 218 is 117 * 300000 / 218 = 161009 ms, which shows as 2:41. The narrow bar has
    // no read-out in the song title, so the time display has to show the target.
    rig.Press(235, 7); // (235 - 228) * 218 / 13 = 117: 161009 ms
    EXPECT_EQ(rig.model.Face().time, (TimeFace{false, false, 2, 41}));
    rig.player.elapsedMs = 1000;
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_EQ(rig.model.Face().time, (TimeFace{false, false, 2, 41})) << "the tick waits";
    // x 250 lies far beyond the bar and is limited to its end, so the target is the whole length,
    // 5:00.
    rig.Move(250, 7);
    EXPECT_EQ(rig.model.Face().time, (TimeFace{false, false, 5, 0}));
    rig.Release(250, 7);
    EXPECT_EQ(rig.actions.seeks, (std::vector<std::int64_t>{300000}));
    // The fake does not move its elapsed time on a seek. 0:01 is therefore the player's time and
    // no longer the target.
    EXPECT_EQ(rig.model.Face().time, (TimeFace{false, false, 0, 1})) << "the real time returns";
}

// ---- song title ----

TEST(MainWindowModel, SongTitleScrollsByTicksAndByDragging) {
    ModelRig rig;
    rig.model.SetSongTitle(kLongTitle, 200, 0, true);
    rig.Play(200);
    // A title that scrolls is held twice with the separator between. When the offset reaches the
    // period, the second copy stands where the first one began, so the wrap cannot be seen.
    EXPECT_EQ(rig.model.Face().title.text,
              u"1. " + kLongTitle + u" (3:20)  ***  1. " + kLongTitle + u" (3:20)");
    EXPECT_EQ(rig.model.Face().title.offset, 0);
    rig.model.OnTimer(MainTimer::Scroll);
    rig.model.OnTimer(MainTimer::Scroll);
    // Each tick moves the text by 5 pixels.
    EXPECT_EQ(rig.model.Face().title.offset, 10);

    rig.Press(150, 30);
    // The offset counts from where the drag began: 10 + (150 - 130) = 30.
    rig.Move(130, 30); // dragging left moves the text left
    EXPECT_EQ(rig.model.Face().title.offset, 30);
    // 10 + (150 - 200) is -40. The period is added to bring it back into range, giving 242.
    rig.Move(200, 30);
    EXPECT_EQ(rig.model.Face().title.offset, kLongPeriod - 40) << "wraps around the period";
    rig.model.OnTimer(MainTimer::Scroll);
    EXPECT_EQ(rig.model.Face().title.offset, kLongPeriod - 40) << "no ticks while dragging";
    rig.Release(200, 30);
    // After a drag the text rests for this many ticks. The first tick beyond them moves it by 5
    // again, from 242 to 247.
    for (int i = 0; i < kTitleScrollPauseTicks; ++i)
        rig.model.OnTimer(MainTimer::Scroll);
    EXPECT_EQ(rig.model.Face().title.offset, kLongPeriod - 40) << "ten ticks of rest";
    rig.model.OnTimer(MainTimer::Scroll);
    EXPECT_EQ(rig.model.Face().title.offset, kLongPeriod - 35);

    // A new item starts from the beginning.
    rig.Play(200);
    EXPECT_EQ(rig.model.Face().title.offset, 0);
}

TEST(MainWindowModel, SongTitleStandsStillWhenNarrowHiddenOrOff) {
    ModelRig narrow;
    // At this width there is nothing to scroll, so the title is held once, without the separator,
    // and dragging must not shift it either.
    narrow.model.SetSongTitle(u"Short", 200, 0, true); // "1. Short (3:20)": 90 pixels
    narrow.Press(150, 30);
    narrow.Move(100, 30);
    narrow.Release(100, 30);
    // Thirty ticks outlast the rest that follows a drag, so the offset of 0 is not just that
    // pause.
    for (int i = 0; i < 30; ++i)
        narrow.model.OnTimer(MainTimer::Scroll);
    EXPECT_EQ(narrow.model.Face().title.offset, 0);
    EXPECT_EQ(narrow.model.Face().title.text, u"1. Short (3:20)");

    struct Case {
        const char *what;
        MainSettings settings;
        bool minimized;
    };
    MainSettings shade;
    shade.windowshade = 1;
    MainSettings off;
    off.autoscrollname = 2; // only the caption scrolls
    MainSettings closed;
    closed.mw_open = 0;
    // The title is the same long one in every case, so the offset of 0 comes from the state under
    // test and not from the width.
    const Case kCases[] = {
        {"windowshade", shade, false},
        {"scrolling off", off, false},
        {"window off", closed, false},
        {"minimized", MainSettings{}, true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        ModelRig rig(c.settings);
        rig.model.SetSongTitle(kLongTitle, 200, 0, true);
        rig.model.SetMinimized(c.minimized);
        rig.model.OnTimer(MainTimer::Scroll);
        EXPECT_EQ(rig.model.Face().title.offset, 0);
    }
    // A read-out stops the scrolling until the title returns.
    ModelRig rig;
    rig.model.SetSongTitle(kLongTitle, 200, 0, true);
    rig.model.ShowTemporaryTitle(u"EQ: +3 dB");
    rig.model.OnTimer(MainTimer::Scroll);
    EXPECT_EQ(rig.model.Face().title, (TitleFace{u"EQ: +3 dB", 0, TitleFont::TrueType, false}));
    rig.model.RestoreTitle();
    // RestoreTitle brings no rest with it: the very next tick already moves the title by 5. The
    // tick during the read-out was not counted.
    rig.model.OnTimer(MainTimer::Scroll);
    EXPECT_EQ(rig.model.Face().title.offset, 5);
}

TEST(MainWindowModel, BitmapFontMeasuresFivePixelsAndFillsAfterTrueType) {
    ModelRig rig;
    // 25 characters: 150 pixels with the TrueType stand-in, 125 in the bitmap font.
    rig.model.SetSongTitle(u"ABCDEFGHIJKLMNOP", 200, 0, true); // "1. " + 16 + " (3:20)"
    // The title has 26 characters, so the text holds two copies and the separator of 7: 26 * 2 + 7
    // = 59.
    EXPECT_EQ(rig.model.Face().title.text.size(), 26u * 2 + 7) << "TrueType: 156 px scrolls";
    MainSettings bitmap;
    bitmap.bifont = 1;
    rig.Forget();
    rig.model.ApplySettings(bitmap);
    // Five pixels per character make 130, which fits, so the title is held once again. The fill
    // flag goes with the change of font, because a drawing in the new font may not cover all that
    // the old one left.
    EXPECT_EQ(rig.model.Face().title,
              (TitleFace{u"1. ABCDEFGHIJKLMNOP (3:20)", 0, TitleFont::Bitmap, true}))
        << "130 px in the bitmap font stands still; the area is filled after TrueType";
    rig.model.ShowTemporaryTitle(u"x");
    EXPECT_FALSE(rig.model.Face().title.fillFirst) << "filled only once";
}

// ---- clutter bar ----

TEST(MainWindowModel, ClutterBarShowsHintsWhileHeldAndActsOnRelease) {
    ModelRig rig;
    rig.model.SetSongTitle(kLongTitle, 200, 0, true);
    rig.Press(15, 35);
    EXPECT_EQ(rig.model.Face().pressedClutter, ClutterButton::AlwaysOnTop);
    EXPECT_EQ(rig.TitleShown(), u"Включить 'Всегда наверху'");
    // The press belongs to the whole bar and not to one button, so sliding along it changes the
    // pressed button and its hint.
    rig.Move(15, 50);
    EXPECT_EQ(rig.TitleShown(), u"Включить 'Двойной размер'");
    rig.Move(15, 22); // inside the bar but between buttons
    EXPECT_EQ(rig.model.Face().pressedClutter, ClutterButton::None);
    EXPECT_NE(rig.TitleShown().find(kLongTitle), std::u16string::npos);
    rig.Move(15, 60);
    EXPECT_EQ(rig.TitleShown(), u"Меню Визуализации");
    rig.model.OnTimer(MainTimer::Scroll);
    rig.Move(40, 60); // off the bar
    EXPECT_EQ(rig.model.Face().pressedClutter, ClutterButton::None);
    // Taking a hint away also begins a rest of the scrolling, unlike RestoreTitle, so all these
    // ticks leave the offset at 0.
    for (int i = 0; i < kTitleScrollPauseTicks; ++i)
        rig.model.OnTimer(MainTimer::Scroll);
    EXPECT_EQ(rig.model.Face().title.offset, 0) << "the hint held the scrolling";
    rig.Move(15, 28);
    EXPECT_EQ(rig.TitleShown(), u"Меню опций");
    rig.Release(15, 28);
    ASSERT_EQ(rig.actions.menus.size(), 1u);
    // The options menu opens at a fixed anchor and not at the mouse. The false marks it as opened
    // by a left click; a right click sends true and an empty point.
    EXPECT_EQ(rig.actions.menus[0],
              (MenuRequest{MainMenuKind::Options, false, PixelPoint{14, 25}, {}}));
    EXPECT_NE(rig.TitleShown().find(kLongTitle), std::u16string::npos);

    struct Case {
        int y;
        MainSettings settings;
        const char16_t *hint;
        std::string effect;
    };
    MainSettings on;
    on.aot = 1;
    on.dsize = 1;
    // The two switches name what a click would do, so the hint depends on the current setting
    // while the command stays the same in both states.
    const Case kCases[] = {
        {35, on, u"Отключить 'Всегда наверху'", "command 40019"},
        {44, MainSettings{}, u"Заголовок", "command 40188"},
        {52, on, u"Отключить 'Двойной размер'", "command 40165"},
        {52, MainSettings{}, u"Включить 'Двойной размер'", "command 40165"},
        {58, on, u"Меню Визуализации", "menu 102"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.y);
        ModelRig r(c.settings);
        r.Press(12, c.y);
        EXPECT_EQ(r.TitleShown(), c.hint);
        r.Release(12, c.y);
        EXPECT_EQ(r.actions.Effects(), (Lines{c.effect}));
    }
    // At double size the menus open at doubled points.
    ModelRig big(on);
    // The click is given in skin coordinates even at double size. Just the menu's point is in
    // window pixels: (14, 56) becomes (28, 112).
    big.Click(15, 60);
    EXPECT_EQ(big.actions.menus.at(0).point, (PixelPoint{28, 112}));
}

TEST(MainWindowModel, HiddenClutterBarShowsOnlyWhileHeld) {
    MainSettings hidden;
    hidden.ascb_new = 0;
    ModelRig rig(hidden);
    EXPECT_TRUE(rig.model.Face().clutterHidden);
    // y 22 is between two buttons, so touching the bar itself is enough to reveal it. Whether it
    // shows then follows the mouse while the button is held, and the release hides it again.
    rig.Press(15, 22);
    EXPECT_FALSE(rig.model.Face().clutterHidden);
    rig.Move(40, 22);
    EXPECT_TRUE(rig.model.Face().clutterHidden);
    rig.Move(15, 30);
    EXPECT_FALSE(rig.model.Face().clutterHidden);
    rig.Release(15, 30);
    EXPECT_TRUE(rig.model.Face().clutterHidden);
}

// ---- time display and its neighbours ----

TEST(MainWindowModel, TimeRedrawsOnlyWhenTheSecondChanges) {
    ModelRig rig;
    // 65400 ms and 65900 ms are both second 65, shown as 1:05. Leaving out the repeated drawing
    // keeps the frequent ticks cheap and the digits calm.
    rig.Play(300, 65400);
    rig.Forget();
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_EQ(rig.canvas.Last(MainElement::Time)->time, (TimeFace{false, false, 1, 5}));
    rig.player.elapsedMs = 65900;
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_EQ(rig.canvas.Count(MainElement::Time), 1);
    // The forced refresh draws even though the second is the same as before.
    rig.model.OnTimer(MainTimer::ForcedTime);
    EXPECT_EQ(rig.canvas.Count(MainElement::Time), 2) << "a forced refresh always draws";
    rig.player.elapsedMs = 66000;
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_EQ(rig.canvas.Last(MainElement::Time)->time, (TimeFace{false, false, 1, 6}));
    EXPECT_EQ(rig.canvas.Count(MainElement::Time), 3);
    // The knob follows at elapsed seconds * 256 / length.
    EXPECT_EQ(rig.model.Face().position, 66 * 256 / 300);
}

TEST(MainWindowModel, PressingTheTimeTogglesRemainingTime) {
    ModelRig rig;
    rig.Play(300, 66000);
    rig.model.OnTimer(MainTimer::Position);
    rig.Forget();
    // The model changes its own setting and reports it as well. The new mode shows at once,
    // without a tick: 300 - 66 = 234 seconds, or 3:54, with the second value of the time marking
    // it as remaining.
    rig.Click(50, 30);
    EXPECT_EQ(rig.actions.Effects(), (Lines{"setting timeleftmode=1"}));
    EXPECT_EQ(rig.model.Face().time, (TimeFace{false, true, 3, 54}));
    rig.Click(50, 30);
    EXPECT_EQ(rig.model.Face().time, (TimeFace{false, false, 1, 6}));

    struct Case {
        const char *what;
        int length;
        std::int64_t elapsed;
        TimeFace shown;
    };
    // Remaining time needs a positive length; without one the elapsed time is shown and its mark
    // is off. Past the end 60 - 75 would be negative and is held at 0:00. 7200 - 1 = 7199 seconds
    // gives 119:59, as minutes go on past 59.
    const Case kCases[] = {
        {"unknown length", -1, 75000, {false, false, 1, 15}},
        {"zero length", 0, 75000, {false, false, 1, 15}},
        {"past the end", 60, 75000, {false, true, 0, 0}},
        {"hundreds of minutes", 7200, 1000, {false, true, 119, 59}},
    };
    MainSettings remaining;
    remaining.timeleftmode = 1;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        ModelRig r(remaining);
        r.Play(c.length, c.elapsed);
        r.model.OnTimer(MainTimer::Position);
        EXPECT_EQ(r.model.Face().time, c.shown);
    }
}

TEST(MainWindowModel, PausedTimeBlinksEveryEleventhTick) {
    ModelRig rig;
    rig.Play(300, 12000);
    // The time has to be on display before the pause, so that the first blink is one that hides
    // it.
    rig.model.OnTimer(MainTimer::Position);
    rig.player.state = PlayState::Paused;
    rig.model.PlaybackPaused(true);
    EXPECT_EQ(rig.model.Face().play, PlayLook::Paused);
    rig.Forget();
    std::vector<int> drawnAt;
    std::vector<bool> blank;
    // A change in the number of drawings marks the ticks that drew. Two of three blinks hide the
    // time and the one between shows it, and the ten ticks between them draw nothing.
    for (int tick = 1; tick <= 33; ++tick) {
        const int before = rig.canvas.Count(MainElement::Time);
        rig.model.OnTimer(MainTimer::Position);
        if (rig.canvas.Count(MainElement::Time) != before) {
            drawnAt.push_back(tick);
            blank.push_back(rig.model.Face().time.blank);
        }
    }
    EXPECT_EQ(drawnAt, (std::vector<int>{11, 22, 33}));
    EXPECT_EQ(blank, (std::vector<bool>{true, false, true}));
    // Resuming shows the time at once, not the blank.
    rig.player.state = PlayState::Playing;
    // The pause may end on a blank phase, as it does here after tick 33, so resuming has to bring
    // the digits back itself.
    rig.model.PlaybackPaused(false);
    EXPECT_FALSE(rig.model.Face().time.blank);
    EXPECT_EQ(rig.model.Face().play, PlayLook::Playing);
}

TEST(MainWindowModel, VisualizationClickCyclesOnlyWhilePlayingInNormalMode) {
    ModelRig stopped;
    // In normal mode a stopped display does not take the click, and it becomes a window drag.
    stopped.Click(50, 50);
    EXPECT_EQ(stopped.actions.log, (Lines{"drag begin 50,50", "drag end 50,50"}));
    EXPECT_EQ(stopped.model.Settings().sa, 1);

    ModelRig playing;
    playing.Play(300);
    playing.Forget();
    // The setting goes from 1 to 2, then 0, then back to 1.
    playing.Click(50, 50);
    playing.Click(50, 50);
    playing.Click(50, 50);
    EXPECT_EQ(playing.actions.Effects(), (Lines{"setting sa=2", "setting sa=0", "setting sa=1"}));

    MainSettings shade;
    shade.windowshade = 1;
    ModelRig shaded(shade);
    // Nothing is playing here either, yet the windowshade display steps on. The playing condition
    // belongs to normal mode alone.
    shaded.Click(90, 7);
    EXPECT_EQ(shaded.actions.Effects(), (Lines{"setting sa=2"}));
}

TEST(MainWindowModel, WindowshadeTransportActsOnPress) {
    struct Case {
        int x;
        unsigned keys;
        int command;
    };
    // Columns 175 and 176 are the border between Previous and Play, 204 and 205 that between Stop
    // and Next. Shift and Ctrl choose the same commands as in normal mode.
    const Case kCases[] = {
        {168, 0, 40044},         {175, 0, 40044}, {176, 0, 40045}, {190, 0, 40046},
        {204, 0, 40047},         {205, 0, 40048}, {220, 0, 40029}, {220, kKeyCtrl, 40185},
        {170, kKeyShift, 40144}, {210, kKeyCtrl, 40158},
    };
    MainSettings shade;
    shade.windowshade = 1;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.x);
        ModelRig rig(shade);
        rig.Press(c.x, 6, c.keys);
        EXPECT_EQ(rig.actions.Effects(), (Lines{"command " + std::to_string(c.command)}));
        rig.Release(c.x, 6);
        // Still one effect: the release must not run the command a second time.
        EXPECT_EQ(rig.actions.Effects().size(), 1u);
    }
}

TEST(MainWindowModel, StreamInformationShowsWithTheNextTick) {
    ModelRig rig;
    rig.Play(300, 1000);
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_FALSE(rig.model.Face().ratesShown);
    rig.model.SetStreamInfo(128, 44, 2);
    // The values are stored at once but drawn by the position tick, so several updates between two
    // ticks cost one drawing.
    EXPECT_EQ(rig.canvas.Count(MainElement::Rates), 0) << "shown by the tick, not at once";
    rig.Forget();
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_EQ(rig.canvas.Count(MainElement::Rates), 1);
    EXPECT_EQ(rig.canvas.Count(MainElement::Channels), 1);
    EXPECT_EQ(rig.model.Face().channels, 2);
    // -1 means unknown and keeps what was there, so the bit rate stays 128 and the channels stay
    // 2. The sample rate does change, which is why the rates are drawn again and the channels are
    // not.
    rig.model.SetStreamInfo(-1, 48, -1);
    rig.model.SetSynchronized(false);
    rig.Forget();
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_EQ(rig.canvas.Last(MainElement::Rates)->bitrateKbps, 128) << "-1 keeps the last value";
    EXPECT_EQ(rig.canvas.Last(MainElement::Rates)->sampleRateKhz, 48);
    EXPECT_EQ(rig.canvas.Count(MainElement::Channels), 0);
    EXPECT_EQ(rig.model.Face().play, PlayLook::PlayingUnsynchronized);
    // These are the values already on display, now all given outright, so there is nothing to
    // draw.
    rig.model.SetStreamInfo(128, 48, 2);
    rig.Forget();
    rig.model.OnTimer(MainTimer::Position);
    EXPECT_EQ(rig.canvas.Count(MainElement::Rates), 0) << "unchanged values are not drawn";
}

// ---- double-click, right-click, cursor ----

TEST(MainWindowModel, DoubleClicks) {
    struct Case {
        const char *what;
        bool shade, playing;
        int x, y;
        Lines effects; // of the first click and the double-click together
    };
    // The first click acts in full before the double-click is known. In normal mode the analyser
    // therefore steps back from 2 to 1 before the plug-in is toggled, while in windowshade mode it
    // steps on to 0. Where a double-click has no meaning of its own, it counts as another press.
    const Case kCases[] = {
        {"menu button closes", false, false, 10, 8, {"close"}},
        {"song title", false, false, 150, 30, {"command 40188"}},
        {"title bar shades", false, false, 40, 5, {"drag begin 40,5", "drag end 40,5",
                                                   "command 40064", "settle"}},
        {"title bar unshades", true, false, 40, 5, {"drag begin 40,5", "drag end 40,5",
                                                    "command 40064", "settle"}},
        {"below the title bar", false, false, 100, 50,
         {"drag begin 100,50", "drag end 100,50", "drag begin 100,50", "drag end 100,50"}},
        {"right of x 243: a second click", false, false, 258, 8,
         {"command 40064", "command 40064"}},
        {"analyser: the step is undone", false, true, 50, 50,
         {"setting sa=2", "setting sa=1", "vis plug-in"}},
        {"stopped: nothing to undo", false, false, 50, 50,
         {"drag begin 50,50", "drag end 50,50", "vis plug-in"}},
        {"windowshade analyser", true, false, 90, 7, {"setting sa=2", "setting sa=0",
                                                      "vis plug-in"}},
        {"windowshade time", true, false, 140, 7,
         {"setting timeleftmode=1", "setting timeleftmode=0"}},
        {"windowshade transport", true, false, 200, 6, {"command 40047", "command 40047"}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        MainSettings s;
        s.windowshade = c.shade ? 1 : 0;
        ModelRig rig(s);
        if (c.playing)
            rig.Play(300);
        // Play may leave lines in the log, so they are dropped before the clicks.
        rig.Forget();
        rig.Click(c.x, c.y);
        // The double-click takes the place of the second press, and one release follows it. A
        // control that it pressed needs that release to act.
        rig.model.MainDoubleClick(c.x, c.y, kKeyLeftButton);
        rig.Release(c.x, c.y);
        EXPECT_EQ(rig.actions.Effects(), c.effects);
    }
    // The menu button's pending menu is cancelled by the double-click.
    ModelRig rig;
    rig.Click(10, 8);
    rig.model.MainDoubleClick(10, 8, kKeyLeftButton);
    // The first click left the menu waiting for its timer. If the double-click did not cancel it,
    // this tick would open a menu on a closing program.
    rig.model.OnTimer(MainTimer::MenuButton);
    EXPECT_EQ(rig.actions.Effects(), (Lines{"close"}));
}

TEST(MainWindowModel, RightClickPicksTheMenuAndItsMarks) {
    struct Case {
        bool shade, playing;
        int x, y;
        MainMenuKind menu;
        std::vector<MenuMark> marks;
    };
    // The right-click areas are not those of the left click: x 37 belongs to Play here but to
    // Previous there, and x 88 to Pause but to Stop there. The seek bar has its own menu just
    // while a known length is playing in normal mode; otherwise the main menu opens. The marks
    // carry the current settings, true for a ticked entry.
    const Case kCases[] = {
        {false, false, 106, 25, MainMenuKind::SongTitle, {{MainCommand::ScrollTitle, true}}},
        {false, false, 40, 30, MainMenuKind::TimeDisplay,
         {{MainCommand::ElapsedTime, true}, {MainCommand::RemainingTime, false}}},
        {false, false, 30, 50, MainMenuKind::Visualization, {}},
        {false, false, 36, 95, MainMenuKind::PreviousButton, {}},
        {false, false, 37, 95, MainMenuKind::PlayButton, {}},
        {false, false, 88, 95, MainMenuKind::PauseButton, {}},
        {false, false, 100, 95, MainMenuKind::StopButton, {}},
        {false, false, 129, 95, MainMenuKind::NextButton, {}},
        {false, false, 140, 95, MainMenuKind::EjectButton, {}},
        {false, false, 100, 76, MainMenuKind::Main, {}},
        {false, true, 100, 76, MainMenuKind::SeekBar, {}},
        {false, false, 164, 95, MainMenuKind::Shuffle, {{MainCommand::Shuffle, false}}},
        {false, false, 211, 95, MainMenuKind::Repeat,
         {{MainCommand::Repeat, false}, {MainCommand::ManualAdvance, false}}},
        {false, false, 230, 60, MainMenuKind::EqualizerButton, {{MainCommand::Equalizer, true}}},
        {false, false, 250, 60, MainMenuKind::PlaylistButton,
         {{MainCommand::PlaylistEditor, true}}},
        {false, false, 5, 110, MainMenuKind::Main, {}},
        {true, false, 140, 5, MainMenuKind::TimeDisplay,
         {{MainCommand::ElapsedTime, true}, {MainCommand::RemainingTime, false}}},
        {true, false, 100, 7, MainMenuKind::Visualization, {}},
        {true, false, 170, 7, MainMenuKind::PreviousButton, {}},
        {true, false, 215, 7, MainMenuKind::NextButton, {}}, // the first of two rows wins
        {true, false, 216, 7, MainMenuKind::EjectButton, {}},
        {true, true, 235, 7, MainMenuKind::Main, {}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.shade ? " shade" : ""));
        MainSettings s;
        s.windowshade = c.shade ? 1 : 0;
        ModelRig rig(s);
        if (c.playing)
            rig.Play(300);
        rig.model.MainRightClick(c.x, c.y, 0);
        ASSERT_EQ(rig.actions.menus.size(), 1u);
        // The point stays empty for a right click, so the receiver has to choose the place.
        EXPECT_EQ(rig.actions.menus[0], (MenuRequest{c.menu, true, {}, c.marks}));
    }
    ModelRig rig;
    // The left button may be in the middle of a drag or a press, and a menu would break into it.
    rig.model.MainRightClick(150, 30, kKeyLeftButton);
    EXPECT_TRUE(rig.actions.menus.empty()) << "nothing while the left button is down";
}

TEST(MainWindowModel, CursorFollowsTheSlotsUnlessSwitchedOff) {
    ModelRig rig;
    rig.model.SetMainCursor(258, 8);
    EXPECT_EQ(rig.actions.cursor, 2);
    // A point outside the window still gets an answer, the normal-mode slot 8 for places without a
    // cursor of their own.
    rig.model.SetMainCursor(150, 200);
    EXPECT_EQ(rig.actions.cursor, 8);
    rig.model.SetSkinCursorsSuppressed(true);
    rig.model.SetMainCursor(258, 8);
    EXPECT_EQ(rig.actions.cursor, std::nullopt);
    // The suppression is lifted first, so the empty cursor below can come from the setting alone.
    // Each change is followed by a new SetMainCursor, as that is the call whose result is checked.
    rig.model.SetSkinCursorsSuppressed(false);
    MainSettings off;
    off.usecursors = 0;
    rig.model.ApplySettings(off);
    rig.model.SetMainCursor(258, 8);
    EXPECT_EQ(rig.actions.cursor, std::nullopt);
}

// ---- settings from outside ----

TEST(MainWindowModel, SettingsFromOutsideRedrawWhatShowsThem) {
    ModelRig rig;
    // The same structure is changed step by step and handed over whole each time. The model
    // compares it with what it holds, so just the differences cause drawings or timers.
    MainSettings s;
    s.shuffle = 1;
    s.eq_open = 0;
    rig.model.ApplySettings(s);
    // Two settings changed and two elements are drawn; the equalizer's state is part of the
    // toggles.
    EXPECT_EQ(rig.canvas.Elements(), (std::vector<MainElement>{MainElement::Shuffle,
                                                                 MainElement::Toggles}));
    EXPECT_TRUE(rig.model.Face().shuffle);
    EXPECT_FALSE(rig.model.Face().equalizerOpen);

    rig.Forget();
    s.windowshade = 1;
    rig.model.ApplySettings(s);
    EXPECT_EQ(rig.canvas.framing.back(), "resume") << "a layout change redraws everything";
    EXPECT_EQ(rig.canvas.Count(MainElement::Background), 1);
    EXPECT_EQ(rig.model.Face().layout, (MainLayout{true, false}));

    rig.Forget();
    // The layout stays as it is, so the stopped scroll timer is the only action.
    s.autoscrollname = 0;
    rig.model.ApplySettings(s);
    EXPECT_EQ(rig.actions.log, (Lines{"stop timer 39"}));
    s.autoscrollname = 1;
    rig.model.ApplySettings(s);
    EXPECT_EQ(rig.actions.log.back(), "start timer 39 200");

    // An outside volume change moves the knob, but not while it is dragged.
    rig.Forget();
    // Back to the normal layout, because the volume slider is pressed at its normal-mode place
    // below.
    s.windowshade = 0;
    rig.model.ApplySettings(s);
    rig.model.SetVolume(100);
    EXPECT_EQ(rig.model.Face().volume, 100);
    // Volume 100 puts the knob at 20, from x 127 to 141, so this grabs it without moving it. The
    // outside value of 250 must then wait, or the knob would leave the mouse.
    rig.Press(130, 60); // on the knob: the volume stays 100
    rig.model.SetVolume(250);
    EXPECT_EQ(rig.model.Face().volume, 100);
}

TEST(MainWindowModel, InactiveTitleBarOnlyWithHilite) {
    ModelRig rig;
    rig.model.SetActive(false);
    EXPECT_FALSE(rig.canvas.Last(MainElement::TitleBar)->active);
    MainSettings s;
    s.hilite = 0;
    // The window is still inactive. With this setting off the title bar is drawn as active
    // whatever the state, and the change itself has to redraw it.
    rig.model.ApplySettings(s);
    EXPECT_TRUE(rig.canvas.Last(MainElement::TitleBar)->active);
}

TEST(MainWindowModel, TheKeySequenceSwitchesTheAlternativeTitleBar) {
    ModelRig rig;
    // After "no" the next letter is an n where an s is expected. The match must start again with
    // that n as its first letter instead of dropping it, or the word that follows would be missed.
    for (char16_t c : std::u16string(u"nonostalgy"))
        rig.model.KeyTyped(c);
    EXPECT_TRUE(rig.canvas.Last(MainElement::TitleBar)->alternativeTitleBar);
    // One wrong letter at the very end breaks the match, so the title bar stays as the first word
    // left it.
    for (char16_t c : std::u16string(u"NOSTALGX"))
        rig.model.KeyTyped(c);
    EXPECT_TRUE(rig.model.Face().alternativeTitleBar);
    // The word counts in capitals too, and typing it a second time switches back.
    for (char16_t c : std::u16string(u"NOSTALGY"))
        rig.model.KeyTyped(c);
    EXPECT_FALSE(rig.model.Face().alternativeTitleBar);
}

} // namespace
} // namespace velmor::ui::test
