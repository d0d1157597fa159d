// The playback state machine against fakes: starts and stops, the failure budget, the
// end-of-track matrix, list steps with the 636/637 answers, seeking, fading, volume and captions.
#include "playback/PlaybackController.h"

#include "PlaybackFakes.h"
#include "base/Product.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

using playbacktest::PlaybackRig;

// Follows one good start from end to end. The settings are put in place first, because the start
// itself has to hand volume, pan and analyzer mode to the module and the seams.
TEST(PlaybackController, StartPlaysTheCurrentEntryAndAnnouncesIt) {
    PlaybackRig rig;
    rig.playlist.Fill(3);
    rig.playlist.current = 1;
    rig.Set(Key::volume, 180);
    rig.Set(Key::pan, -20);
    rig.Set(Key::sa, 2);

    rig.controller.PlayCurrent();

    EXPECT_TRUE(rig.controller.Playing());
    EXPECT_FALSE(rig.controller.Paused());
    EXPECT_FALSE(rig.controller.Busy());
    EXPECT_EQ(rig.controller.Status(), PlayStatus::Playing);
    EXPECT_EQ(rig.controller.CurrentModule(), &rig.module());
    ASSERT_EQ(rig.module().played.size(), 1u);
    EXPECT_EQ(rig.module().played[0], u"C:\\m\\b.wav");
    // Comparing whole lists also checks the number of calls: the start sends each value exactly
    // once.
    EXPECT_EQ(rig.module().volumes, std::vector<int>{180});
    EXPECT_EQ(rig.module().pans, std::vector<int>{-20});
    EXPECT_EQ(rig.seams.analyzerModes, std::vector<int>{2});
    EXPECT_EQ(rig.seams.eqReinits, 1);
    ASSERT_EQ(rig.notifier.started.size(), 1u);
    EXPECT_EQ(rig.notifier.startedAnsi[0], "C:\\m\\b.wav");
    EXPECT_EQ(rig.notifier.positionResets, 1);
    // The number in the caption counts from 1, so entry index 1 is shown as 2.
    EXPECT_EQ(rig.notifier.captions.back(), u"2. Title B - Velmor");
    EXPECT_EQ(rig.notifier.notices.back(), ChangeKind::PlayState);
    // A start that works leaves no budget behind; it exists only during a run of failures.
    EXPECT_EQ(rig.controller.FailureBudget(), kBudgetUnset);
}

TEST(PlaybackController, StartedNoticesAreWithheldForSpecialEntries) {
    struct Case {
        int altCount;
        bool extraInfo;
        bool expectNotice;
    };
    constexpr Case kCases[] = {
        {0, false, true},
        {2, false, false}, // more alternatives to come
        {0, true, false},
    };
    for (const Case &c : kCases) {
        PlaybackRig rig;
        rig.playlist.Fill(1);
        rig.playlist.entries[0].altCount = c.altCount;
        rig.playlist.entries[0].extraInfo = c.extraInfo;
        rig.controller.PlayCurrent();
        // Playback starts in each case. Only the announcement depends on the entry, and it goes
        // out when no alternatives remain and the entry has no extra info.
        EXPECT_TRUE(rig.controller.Playing());
        EXPECT_EQ(rig.notifier.started.size(), c.expectNotice ? 1u : 0u)
            << c.altCount << c.extraInfo;
    }
}

TEST(PlaybackController, PauseUnpauseAndStopFollowTheStateRules) {
    PlaybackRig rig;
    rig.playlist.Fill(2);
    // Turns off the number in front of the title, so the captions below start with the title
    // itself.
    rig.Set(Key::dotasknum, 0);

    rig.controller.TogglePause(); // not playing: nothing
    rig.controller.Pause();
    EXPECT_EQ(rig.module().pauses, 0);

    rig.controller.PlayCurrent();
    rig.controller.TogglePause();
    EXPECT_EQ(rig.controller.Status(), PlayStatus::Paused);
    EXPECT_EQ(rig.notifier.captions.back(), u"Title A - Velmor [ПАУЗА]");
    // A second Pause must not reach the module, or a later single Unpause would no longer match.
    // The count stays at 1.
    rig.controller.Pause(); // already paused
    EXPECT_EQ(rig.module().pauses, 1);

    rig.controller.TogglePause();
    EXPECT_EQ(rig.controller.Status(), PlayStatus::Playing);
    EXPECT_EQ(rig.module().unpauses, 1);
    EXPECT_EQ(rig.notifier.captions.back(), u"Title A - Velmor");

    // Stopping from the paused state has to clear the paused flag as well; otherwise the next
    // start would begin with a stale one.
    rig.controller.Pause();
    rig.controller.StopPlayback(false);
    EXPECT_EQ(rig.controller.Status(), PlayStatus::Stopped);
    EXPECT_FALSE(rig.controller.Paused());
    EXPECT_EQ(rig.module().stops, 1);
    EXPECT_EQ(rig.seams.eqFrees, 1);
    EXPECT_EQ(rig.seams.analyzerModes.back(), 0);
    // After a stop the caption still names the current entry and adds the stop mark.
    EXPECT_EQ(rig.notifier.captions.back(), u"Title A - Velmor [СТОП]");
    EXPECT_EQ(rig.notifier.states.back(), PlayStatus::Stopped);

    // A quiet stop leaves the display alone.
    rig.controller.PlayCurrent();
    // Counted after the start, whose own captions would otherwise be taken for the quiet stop's.
    const std::size_t captions = rig.notifier.captions.size();
    rig.controller.StopPlayback(true);
    EXPECT_EQ(rig.notifier.captions.size(), captions);
    EXPECT_EQ(rig.module().stops, 2);
}

TEST(PlaybackController, StoppedCaptionWithoutAnEntryNamesTheProgram) {
    PlaybackRig rig;
    rig.controller.StopPlayback(false);
    EXPECT_EQ(rig.notifier.captions.back(), kAppTitle);
}

TEST(PlaybackController, StopDuringAStartIsIgnored) {
    PlaybackRig rig;
    rig.playlist.Fill(1);
    bool busyInside = false;
    // Runs inside the module's play call, the one moment when the controller is busy. The stop
    // arrives there, and the start has to finish as if it had not come.
    rig.module().duringPlay = [&] {
        busyInside = rig.controller.Busy();
        rig.controller.StopPlayback(false);
    };
    rig.controller.PlayCurrent();
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(rig.controller.Playing());
    // The ignored stop is dropped, not put off until later: the module sees none, and playback
    // goes on.
    EXPECT_EQ(rig.module().stops, 0);
}

TEST(PlaybackController, UnplayableListIsTriedOncePerEntryThenStops) {
    PlaybackRig rig;
    rig.playlist.Fill(5);
    rig.module().playResult = 1;

    // Each failed start leaves an end-of-track pending instead of calling itself again, and Pump
    // delivers these one by one, so a long unplayable list does not deepen the stack.
    rig.controller.PlayCurrent();
    rig.Pump();

    EXPECT_EQ(rig.module().played.size(), 5u);
    EXPECT_FALSE(rig.controller.Playing());
    // The run ends clean: budget unset, nothing pending and no module held, so a later start does
    // not inherit anything from it.
    EXPECT_EQ(rig.controller.FailureBudget(), kBudgetUnset);
    EXPECT_EQ(rig.notifier.pendingEndOfTrack, 0);
    EXPECT_EQ(rig.controller.CurrentModule(), nullptr);

    // A later good start re-arms the budget: the next run of failures gets all five tries.
    rig.module().playResult = 0;
    // The failed run had walked on to the last entry, so the list is put back to the start by
    // hand.
    rig.playlist.current = 0;
    rig.controller.PlayCurrent();
    EXPECT_TRUE(rig.controller.Playing());
    rig.module().playResult = 1;
    rig.module().played.clear();
    rig.controller.Next();
    rig.Pump();
    EXPECT_EQ(rig.module().played.size(), 4u); // entries 1..4, then the end of the list
}

TEST(PlaybackController, RepeatedUnplayableListStopsAfterOneRound) {
    PlaybackRig rig;
    rig.playlist.Fill(3);
    // With repeat on, the list has no end that could stop the run; only the failure budget does.
    rig.Set(Key::repeat, 1);
    rig.backend.module.playResult = 2;
    rig.controller.PlayCurrent();
    // Two deliveries and three plays: the first try comes from PlayCurrent itself, the other two
    // from the pending end-of-tracks.
    EXPECT_EQ(rig.Pump(), 2);
    EXPECT_EQ(rig.module().played.size(), 3u);
    EXPECT_FALSE(rig.controller.Playing());
}

TEST(PlaybackController, AbortResultAndMissingModuleEndTheRun) {
    {
        PlaybackRig rig;
        rig.playlist.Fill(4);
        // This result differs from an ordinary failure: no end-of-track is left pending, so the
        // other three entries are not tried.
        rig.module().playResult = kPlayAbort;
        rig.controller.PlayCurrent();
        EXPECT_EQ(rig.notifier.pendingEndOfTrack, 0);
        EXPECT_EQ(rig.module().played.size(), 1u);
        EXPECT_EQ(rig.controller.FailureBudget(), kBudgetUnset);
    }
    {
        // No module takes the files: counted as failed starts like a failing play.
        PlaybackRig rig;
        rig.playlist.Fill(3);
        // Cutting off the five characters of the old folder and adding the new one turns
        // C:\m\a.wav into C:\bad\a.wav, which the fake backend finds no module for.
        for (auto &e : rig.playlist.entries)
            e.path = u"C:\\bad\\" + e.path.substr(5);
        rig.controller.PlayCurrent();
        rig.Pump();
        EXPECT_EQ(rig.backend.opens, 3);
        EXPECT_FALSE(rig.controller.Playing());
    }
    {
        PlaybackRig rig;
        rig.playlist.Fill(3);
        // An empty path ends before the backend is asked and leaves nothing pending, unlike a file
        // that no module takes.
        rig.controller.StartPlayback(u"");
        EXPECT_EQ(rig.backend.opens, 0);
        EXPECT_EQ(rig.notifier.pendingEndOfTrack, 0);
        EXPECT_FALSE(rig.controller.Playing());
    }
}

TEST(PlaybackController, AnyStopResetsTheFailureBudget) {
    PlaybackRig rig;
    rig.playlist.Fill(5);
    rig.module().playResult = 1;
    rig.controller.PlayCurrent();
    // The first try plus two deliveries make three failures, which leaves 2 of the 5 the list
    // allows.
    rig.Pump(2); // three tries so far
    EXPECT_EQ(rig.controller.FailureBudget(), 2);
    // Drops the end-of-track the third failure left, so the run does not go on after the stop.
    rig.notifier.pendingEndOfTrack = 0;
    rig.controller.StopPlayback(false); // the user stops in the middle of the run
    EXPECT_EQ(rig.controller.FailureBudget(), kBudgetUnset);

    rig.module().played.clear();
    rig.playlist.current = 0;
    rig.controller.PlayCurrent();
    rig.Pump();
    // Five tries and not two: the stop gave the new run a whole budget.
    EXPECT_EQ(rig.module().played.size(), 5u);
}

TEST(PlaybackController, AuditEntriesAreRecordedNeverPlayed) {
    PlaybackRig rig;
    for (int i = 0; i < 12; ++i)
        rig.controller.StartPlayback(u"AUDIT://ping" + std::u16string(1, char16_t(u'a' + i)));
    EXPECT_EQ(rig.backend.opens, 0);
    // Each such entry still leaves an end-of-track pending, so a list that holds one moves on to
    // the next entry.
    EXPECT_EQ(rig.notifier.pendingEndOfTrack, 12);
    EXPECT_FALSE(rig.controller.Busy());
    const std::vector<std::string> texts = rig.controller.AuditTexts();
    // The store keeps the newest texts without their prefix. Twelve went in, so "pinga" and
    // "pingb" have been pushed out and the oldest one left is "pingc".
    ASSERT_EQ(texts.size(), kAuditSlots);
    EXPECT_EQ(texts.front(), "pingc");
    EXPECT_EQ(texts.back(), "pingl");
}

TEST(PlaybackController, AutoloadEqualizerNoticeOnlyWhenOnAndLoaded) {
    struct Case {
        int setting;
        bool loaded;
        int autoloads;
        int notices;
    };
    // With the setting off no load is even tried. With it on a load is tried each time, but the
    // equalizer notice follows only if it found something.
    constexpr Case kCases[] = {{0, true, 0, 0}, {1, true, 1, 1}, {1, false, 1, 0}};
    for (const Case &c : kCases) {
        PlaybackRig rig;
        rig.playlist.Fill(1);
        rig.Set(Key::autoload_eq, c.setting);
        rig.seams.autoloadResult = c.loaded;
        rig.controller.PlayCurrent();
        EXPECT_EQ(rig.seams.autoloads, c.autoloads);
        EXPECT_EQ(rig.notifier.Count(ChangeKind::Equalizer), c.notices);
    }
}

// ---- the end-of-track matrix ----

enum class Outcome { Stop, Play };

// One row of the table. `index` and `altIndex` are compared only for Play rows; in Stop rows they
// are fillers.
struct EndCase {
    bool pladv, shuffle, repeat, alternative, stopAfter, atEnd;
    Outcome outcome;
    int index;    // entry that plays
    int altIndex; // its item
};

// Three entries; the track ending is entry 0 (or entry 2 at the end); "alternative" gives it one
// more item to play. The shuffle order is the list order, positioned at the ending entry.
constexpr EndCase kEndCases[] = {
    // pladv on, list order
    {true, false, false, false, false, false, Outcome::Play, 1, 0},
    {true, false, false, false, false, true, Outcome::Stop, 0, 0},
    {true, false, true, false, false, true, Outcome::Play, 0, 0},
    {true, false, true, false, false, false, Outcome::Play, 1, 0},
    {true, false, false, true, false, false, Outcome::Play, 0, 1},
    {true, false, false, true, false, true, Outcome::Play, 2, 1},
    {true, false, true, true, false, true, Outcome::Play, 2, 1},
    // pladv on, shuffle
    {true, true, false, false, false, false, Outcome::Play, 1, 0},
    {true, true, false, false, false, true, Outcome::Stop, 0, 0},
    {true, true, true, false, false, true, Outcome::Play, 0, 0},
    {true, true, false, true, false, false, Outcome::Play, 0, 1},
    {true, true, false, true, false, true, Outcome::Play, 2, 1},
    {true, true, true, true, false, false, Outcome::Play, 0, 1},
    // pladv off: only repeat or a further alternative plays again, never the next entry
    {false, false, false, false, false, false, Outcome::Stop, 0, 0},
    {false, false, true, false, false, false, Outcome::Play, 0, 0},
    {false, false, false, true, false, false, Outcome::Play, 0, 1},
    {false, true, false, false, false, true, Outcome::Stop, 0, 0},
    {false, true, true, false, false, true, Outcome::Play, 2, 0},
    {false, false, true, true, false, false, Outcome::Play, 0, 0},
    // stop after current wins over everything
    {true, false, true, true, true, false, Outcome::Stop, 0, 0},
    {true, true, true, false, true, true, Outcome::Stop, 0, 0},
    {false, false, true, false, true, false, Outcome::Stop, 0, 0},
};

TEST(PlaybackController, EndOfTrackMatrix) {
    for (const EndCase &c : kEndCases) {
        PlaybackRig rig;
        rig.playlist.Fill(3);
        rig.Set(Key::pladv, c.pladv);
        rig.Set(Key::shuffle, c.shuffle);
        rig.Set(Key::repeat, c.repeat);
        // The ending entry is the last one or the first one; with three entries that decides
        // whether a next entry exists.
        const int ending = c.atEnd ? 2 : 0;
        rig.playlist.current = ending;
        if (c.alternative)
            rig.playlist.entries[ending].altCount = 1;
        // With the identity order, a position in the shuffle and an index in the list are the same
        // number, so both modes can share one table of expected entries.
        rig.playlist.order = {0, 1, 2};
        rig.playlist.position = ending;
        rig.controller.PlayCurrent();
        ASSERT_TRUE(rig.controller.Playing());
        if (c.stopAfter)
            rig.controller.ToggleStopAfterCurrent();
        // Forgets the first start, so what is recorded from here on comes from the end of the
        // track.
        rig.module().played.clear();

        // As an example, with pladv and repeat on at entry 2, the next index would be 3, past the
        // list, so it wraps and entry 0 plays. With an unplayed alternative the same entry plays
        // again with altIndex 1, and the list does not move.
        rig.controller.OnEndOfTrack();

        const std::string where =
            "pladv=" + std::to_string(c.pladv) + " shuffle=" + std::to_string(c.shuffle) +
            " repeat=" + std::to_string(c.repeat) + " alt=" + std::to_string(c.alternative) +
            " stopAfter=" + std::to_string(c.stopAfter) + " atEnd=" + std::to_string(c.atEnd);
        // The advance has to be finished in each outcome, stop or play; a leftover state would
        // colour the next end of track.
        EXPECT_EQ(rig.controller.AdvanceState(), 0) << where;
        // The request is used up by the first end of track, including the rows where it was not
        // set.
        EXPECT_FALSE(rig.controller.StopAfterCurrent()) << where;
        if (c.outcome == Outcome::Stop) {
            EXPECT_FALSE(rig.controller.Playing()) << where;
            EXPECT_TRUE(rig.module().played.empty()) << where;
            EXPECT_FALSE(rig.notifier.marks.back()) << where;
            continue;
        }
        EXPECT_TRUE(rig.controller.Playing()) << where;
        // Exactly one start: an end of track must not play an alternative and then move on as
        // well.
        ASSERT_EQ(rig.module().played.size(), 1u) << where;
        EXPECT_EQ(rig.playlist.current, c.index) << where;
        EXPECT_EQ(rig.playlist.entries[c.index].altIndex, c.altIndex) << where;
    }
}

TEST(PlaybackController, EndOfTrackHonoursRepeatCountsAndEmptyLists) {
    PlaybackRig rig;
    rig.playlist.Fill(2);
    rig.playlist.entries[0].repeatCount = 2;
    rig.controller.PlayCurrent();
    // The first two ends use up the repeat count and stay on entry 0; the third moves on. With the
    // first start and entry 1 that makes four plays.
    for (int i = 0; i < 2; ++i) {
        rig.controller.OnEndOfTrack();
        EXPECT_EQ(rig.playlist.current, 0);
    }
    rig.controller.OnEndOfTrack();
    EXPECT_EQ(rig.playlist.current, 1);
    EXPECT_EQ(rig.module().played.size(), 4u);

    // The list is emptied while a track from it is still playing. Its end then finds nothing to go
    // to and has to stop.
    rig.playlist.entries.clear();
    rig.playlist.current = 0;
    rig.controller.OnEndOfTrack();
    EXPECT_FALSE(rig.controller.Playing());
}

TEST(PlaybackController, EndOfTrackTakenByTheDecodeService) {
    PlaybackRig rig;
    rig.playlist.Fill(2);
    rig.controller.PlayCurrent();
    // When the decode service claims the event, the controller does nothing further: no ask for
    // the next entry, no step, and playback counts as running.
    rig.seams.claimEndOfTrack = true;
    rig.controller.OnEndOfTrack();
    EXPECT_EQ(rig.notifier.nextAsks, 0);
    EXPECT_EQ(rig.playlist.current, 0);
    EXPECT_TRUE(rig.controller.Playing());
}

// ---- next, previous, first, last and the 636/637 answers ----

TEST(PlaybackController, AnswersToTheNextAndPreviousAsksSteer) {
    struct Case {
        bool next;
        int answer;
        int expected;
    };
    constexpr Case kCases[] = {
        {true, 3, 3},  {true, -1, 2},  {true, 9, 2},  {true, -7, 2}, // out-of-range: ignored
        {false, 0, 0}, {false, -1, 0}, {false, 4, 4}, {false, 5, 0},
    };
    // Each case starts at entry 1 of five, so without a usable answer Next leads to 2 and Previous
    // to 0. Answer 5 is just past the last index and is ignored like 9 or -7.
    for (const Case &c : kCases) {
        PlaybackRig rig;
        rig.playlist.Fill(5);
        rig.playlist.current = 1;
        rig.controller.PlayCurrent();
        rig.module().played.clear();
        if (c.next) {
            rig.notifier.nextAnswer = c.answer;
            rig.controller.Next();
        } else {
            rig.notifier.previousAnswer = c.answer;
            rig.controller.Previous();
        }
        EXPECT_EQ(rig.playlist.current, c.expected) << c.next << " " << c.answer;
        // A steered step still makes one start; the default neighbour must not be played first.
        EXPECT_EQ(rig.module().played.size(), 1u);
        EXPECT_TRUE(rig.controller.Playing());
    }
}

TEST(PlaybackController, EndOfTrackAskAnswerPlaysThatEntry) {
    PlaybackRig rig;
    rig.playlist.Fill(4);
    rig.controller.PlayCurrent();
    rig.notifier.nextAnswer = 3;
    // Without an answer entry 1 would follow. The answer 3 replaces that choice, and the question
    // is asked once.
    rig.controller.OnEndOfTrack();
    EXPECT_EQ(rig.notifier.nextAsks, 1);
    EXPECT_EQ(rig.playlist.current, 3);
    EXPECT_TRUE(rig.controller.Playing());
}

using Step = void (PlaybackController::*)();
constexpr Step kNext = &PlaybackController::Next;
constexpr Step kPrevious = &PlaybackController::Previous;
constexpr Step kFirst = &PlaybackController::First;
constexpr Step kLast = &PlaybackController::Last;

TEST(PlaybackController, ListStepsAtTheEdges) {
    struct Case {
        Step command;
        bool shuffle;
        bool repeat;
        int from;
        int expected;
    };
    const Case kCases[] = {
        {kNext, false, false, 1, 2},     {kNext, false, false, 2, 2},
        {kNext, false, true, 2, 0},      {kPrevious, false, false, 1, 0},
        {kPrevious, false, false, 0, 0}, {kPrevious, false, true, 0, 2},
        {kFirst, false, false, 2, 0},    {kLast, false, false, 0, 2},
        {kLast, true, false, 1, 2},      {kNext, true, false, 2, 2},
        {kNext, true, true, 2, 0},       {kPrevious, true, false, 0, 0},
    };
    for (const Case &c : kCases) {
        // Each row runs stopped and playing. The list has to move the same way in both, but only a
        // playing controller starts the new entry.
        for (bool playing : {false, true}) {
            PlaybackRig rig;
            rig.playlist.Fill(3);
            rig.Set(Key::shuffle, c.shuffle);
            rig.Set(Key::repeat, c.repeat);
            rig.playlist.current = c.from;
            rig.playlist.order = {0, 1, 2};
            rig.playlist.position = c.from;
            if (playing)
                rig.controller.PlayCurrent();
            // Drops the start made for the setup, so the count below belongs to the step alone.
            rig.module().played.clear();
            (rig.controller.*c.command)();
            // The row number comes from the distance between the reference and the start of the
            // array, so the loop variable must stay a reference; a copy would lie outside the
            // array.
            const int row = static_cast<int>(&c - kCases);
            EXPECT_EQ(rig.playlist.current, c.expected) << "case " << row;
            EXPECT_EQ(rig.controller.Playing(), playing);
            // Not playing: the display follows, nothing starts.
            const bool moved = c.expected != c.from || c.command == kFirst || c.command == kLast;
            // A step that cannot move, such as Next on the last entry without repeat, leaves the
            // running track alone and does not start it again.
            EXPECT_EQ(rig.module().played.size(), playing && moved ? 1u : 0u)
                << "case " << row << " playing " << playing;
        }
    }
}

TEST(PlaybackController, ListStepsOnAnEmptyListDoNothing) {
    for (Step command : {kNext, kPrevious, kFirst, kLast}) {
        PlaybackRig rig;
        (rig.controller.*command)();
        EXPECT_EQ(rig.backend.opens, 0);
        EXPECT_TRUE(rig.notifier.captions.empty());
    }
}

TEST(PlaybackController, PlayDependsOnTheState) {
    PlaybackRig rig;
    rig.controller.Play();
    EXPECT_EQ(rig.notifier.openFiles, 1); // nothing to play

    rig.playlist.Fill(2);
    rig.controller.Play();
    EXPECT_TRUE(rig.controller.Playing());
    rig.controller.TogglePause();
    // From the paused state Play only resumes: one unpause, and still a single play call in the
    // module.
    rig.controller.Play();
    EXPECT_EQ(rig.controller.Status(), PlayStatus::Playing);
    EXPECT_EQ(rig.module().unpauses, 1);
    EXPECT_EQ(rig.module().played.size(), 1u);

    rig.controller.Play(); // playing: again from the start
    EXPECT_EQ(rig.module().played.size(), 2u);
    // Starting again from the playing state stops the module once before the new play.
    EXPECT_EQ(rig.module().stops, 1);
}

TEST(PlaybackController, StopAfterCurrentTogglesOnlyWhilePlayingAndClearsOnStart) {
    PlaybackRig rig;
    rig.playlist.Fill(3);
    // Nothing plays yet, so the toggle has no track to refer to and stays off.
    rig.controller.ToggleStopAfterCurrent();
    EXPECT_FALSE(rig.controller.StopAfterCurrent());

    rig.controller.PlayCurrent();
    rig.controller.ToggleStopAfterCurrent();
    EXPECT_TRUE(rig.controller.StopAfterCurrent());
    EXPECT_TRUE(rig.notifier.marks.back());
    // The mark belongs to the track it was set on. A new start clears both the flag and the mark
    // on display.
    rig.controller.Next(); // a new start clears it
    EXPECT_FALSE(rig.controller.StopAfterCurrent());
    EXPECT_FALSE(rig.notifier.marks.back());
}

// ---- seeking, length, fading, volume ----

TEST(PlaybackController, StepSeeks) {
    struct Case {
        int delta;
        int position;
        bool seekable;
        bool alternatives;
        int expectedSeek; // -1: none
        bool endOfTrack;
    };
    // A step is 5000 ms. Back from 3000 would be -2000 and is held at 0; forward from 57000 would
    // be 62000, beyond the end, so no seek is made and an end-of-track is left pending.
    constexpr Case kCases[] = {
        {-kSeekStepMs, 3000, true, false, 0, false},
        {-kSeekStepMs, 12000, true, false, 7000, false},
        {kSeekStepMs, 10000, true, false, 15000, false},
        {kSeekStepMs, 1000, true, false, 6000, false},
        {kSeekStepMs, 57000, true, false, -1, true}, // past the 60 s end
        {kSeekStepMs, 1000, false, false, -1, false},
        {-kSeekStepMs, 9000, true, true, -1, false},
    };
    for (const Case &c : kCases) {
        PlaybackRig rig;
        rig.playlist.Fill(1);
        rig.playlist.entries[0].altCount = c.alternatives ? 1 : 0;
        rig.module().seekable = c.seekable;
        rig.controller.PlayCurrent();
        // Set after the start, so that SeekBy takes its base from the module's output time at the
        // moment of the step.
        rig.module().outputTime = c.position;
        rig.controller.SeekBy(c.delta);
        if (c.expectedSeek < 0) {
            EXPECT_TRUE(rig.module().seeks.empty()) << c.delta << " at " << c.position;
        } else {
            ASSERT_EQ(rig.module().seeks.size(), 1u) << c.delta << " at " << c.position;
            EXPECT_EQ(rig.module().seeks[0], c.expectedSeek);
            // The display gets whole seconds at once: a seek to 7000 ms shows 7.
            EXPECT_EQ(rig.notifier.times.back(), c.expectedSeek / 1000);
        }
        EXPECT_EQ(rig.notifier.pendingEndOfTrack, c.endOfTrack ? 1 : 0);
    }

    PlaybackRig stopped;
    stopped.controller.SeekBy(kSeekStepMs);
    stopped.controller.SeekTo(1234);
    EXPECT_TRUE(stopped.module().seeks.empty());
}

TEST(PlaybackController, LengthInSecondsAndPosition) {
    struct Case {
        int lengthMs;
        int seconds;
    };
    // The division by 1000 drops the fraction: -1999 gives -1, which is passed on as unknown.
    // Other results below 1 become 1, which covers -2000 as well as 0, 999 and -1.
    constexpr Case kCases[] = {{-1, 1}, {-1000, -1}, {-1999, -1}, {-2000, 1},
                               {0, 1},  {999, 1},    {1000, 1},   {61999, 61}};
    PlaybackRig rig;
    // With nothing playing the length is -1 and the position 0.
    EXPECT_EQ(rig.controller.LengthSeconds(), -1);
    EXPECT_EQ(rig.controller.PositionMs(), 0);
    rig.playlist.Fill(1);
    rig.controller.PlayCurrent();
    rig.module().outputTime = 4321;
    EXPECT_EQ(rig.controller.PositionMs(), 4321);
    for (const Case &c : kCases) {
        rig.module().length = c.lengthMs;
        EXPECT_EQ(rig.controller.LengthSeconds(), c.seconds) << c.lengthMs;
    }
}

TEST(PlaybackController, FadeStopStepsOnTheTimerThenFlushesAndStops) {
    PlaybackRig rig;
    rig.playlist.Fill(1);
    rig.Set(Key::volume, 200);
    rig.controller.PlayCurrent();
    // Removes the volume sent by the start, so index 0 below is the fade's first step.
    rig.module().volumes.clear();
    rig.module().outputTime = 7777;
    const std::uint32_t begin = rig.clock.now;

    rig.controller.FadeStop();
    // The command returns at once: the first step is taken, the rest come on the timer.
    EXPECT_TRUE(rig.controller.Playing());
    EXPECT_TRUE(rig.controller.Fading());
    EXPECT_EQ(rig.module().volumes, std::vector<int>{200});
    EXPECT_EQ(rig.clock.timerInterval, 8);

    rig.RunTimer();
    const std::vector<int> &v = rig.module().volumes;
    // Each step lowers the volume by 1 and stops at 0: step 200 reaches silence from 200, and the
    // remaining steps repeat 0. The last entry gives the module its volume back.
    ASSERT_EQ(v.size(), 257u); // 256 steps and the restore
    EXPECT_EQ(v[0], 200);
    EXPECT_EQ(v[1], 199);
    EXPECT_EQ(v[200], 0);
    EXPECT_EQ(v[255], 0);
    EXPECT_EQ(v[256], 200);
    // 256 steps of 8 ms and 100 ms for the output to settle before the stop.
    EXPECT_GE(rig.clock.now - begin, 256u * 8 + 100);
    EXPECT_EQ(rig.module().pauses, 1);
    // The flush goes to the output time at which the track stood, not to 0.
    EXPECT_EQ(rig.module().flushes, std::vector<int>{7777});
    EXPECT_FALSE(rig.controller.Playing());
    EXPECT_FALSE(rig.controller.Fading());
    EXPECT_EQ(rig.clock.timerInterval, 0);
    // The fade changes only what the module is given; the stored volume stays at 200 throughout.
    EXPECT_EQ(rig.controller.Volume(), 200);
}

TEST(PlaybackController, FadeStopTakesEveryStepThatIsDueOnALateTick) {
    PlaybackRig rig;
    rig.playlist.Fill(1);
    rig.Set(Key::volume, 100);
    rig.controller.PlayCurrent();
    rig.module().volumes.clear();
    rig.controller.FadeStop();
    // At 8 ms a step, 100 ms make 12 whole steps. With the one taken at once that gives thirteen
    // values, 100 down to 88, and a single late tick has to deliver them all.
    rig.clock.Advance(100); // steps 1 to 12 fell due meanwhile
    rig.controller.OnTimer();
    std::vector<int> expected;
    for (int volume = 100; volume >= 88; --volume)
        expected.push_back(volume);
    EXPECT_EQ(rig.module().volumes, expected);
    EXPECT_TRUE(rig.controller.Fading());
}

TEST(PlaybackController, FadeStopEndsWhenSomethingElseChangesPlayback) {
    struct Case {
        const char *what;
        void (*act)(PlaybackController &);
        bool playing;
        int lastVolume; // what the module was given last
    };
    // After 40 steps the module stands at 160. A stop leaves it there, a pause restores 200
    // because the track can go on, a new volume wins over the fade, and a new start sends the
    // stored 200.
    const Case kCases[] = {
        {"stop", [](PlaybackController &c) { c.StopPlayback(false); }, false, 160},
        {"pause", [](PlaybackController &c) { c.Pause(); }, true, 200},
        {"volume", [](PlaybackController &c) { c.SetVolume(120); }, true, 120},
        {"start", [](PlaybackController &c) { c.PlayCurrent(); }, true, 200},
    };
    for (const Case &c : kCases) {
        PlaybackRig rig;
        rig.playlist.Fill(2);
        rig.Set(Key::volume, 200);
        rig.controller.PlayCurrent();
        rig.controller.FadeStop();
        rig.clock.Advance(8 * 40);
        rig.controller.OnTimer();
        ASSERT_EQ(rig.module().volumes.back(), 160) << c.what;
        c.act(rig.controller);
        EXPECT_FALSE(rig.controller.Fading()) << c.what;
        EXPECT_EQ(rig.clock.timerInterval, 0) << c.what;
        EXPECT_EQ(rig.controller.Playing(), c.playing) << c.what;
        EXPECT_EQ(rig.module().volumes.back(), c.lastVolume) << c.what;
        // No flush: that belongs to a fade that has run to its end.
        EXPECT_TRUE(rig.module().flushes.empty()) << c.what;
        // A tick that was already queued does nothing more.
        const std::size_t calls = rig.module().volumes.size();
        rig.clock.Advance(8);
        rig.controller.OnTimer();
        EXPECT_EQ(rig.module().volumes.size(), calls) << c.what;
    }
}

TEST(PlaybackController, FadeStopWithoutATimerRunsToTheEndAtOnce) {
    PlaybackRig rig;
    rig.playlist.Fill(1);
    // Without a timer nothing would ever take the later steps, so the whole fade, with its
    // restore, flush and stop, happens inside the FadeStop call.
    rig.clock.timerAvailable = false;
    rig.controller.PlayCurrent();
    rig.module().volumes.clear();
    rig.controller.FadeStop();
    EXPECT_EQ(rig.module().volumes.size(), 257u);
    EXPECT_EQ(rig.module().flushes.size(), 1u);
    EXPECT_FALSE(rig.controller.Playing());
}

TEST(PlaybackController, FadeStopDoesNothingWhenPausedOrStopped) {
    PlaybackRig rig;
    rig.playlist.Fill(1);
    rig.controller.FadeStop();
    EXPECT_EQ(rig.clock.timerStarts, 0);
    rig.controller.PlayCurrent();
    rig.controller.Pause();
    // A paused track still counts as playing, so FadeStop has to look at the pause as well; the
    // track stays paused and no timer is started.
    rig.controller.FadeStop();
    EXPECT_EQ(rig.clock.timerStarts, 0);
    EXPECT_TRUE(rig.controller.Playing());
    EXPECT_FALSE(rig.controller.Fading());
}

TEST(PlaybackController, VolumeAndPanAreClampedStoredAndAnnounced) {
    struct Case {
        bool pan;
        int value;
        int stored;
    };
    // Volume is held within 0 to 255 and pan within -127 to 127, the same on both sides of the
    // centre.
    constexpr Case kCases[] = {{false, 300, 255}, {false, -5, 0},     {false, 128, 128},
                               {true, 200, 127},  {true, -200, -127}, {true, -40, -40}};
    for (const Case &c : kCases) {
        PlaybackRig rig;
        if (c.pan)
            rig.controller.SetPan(c.value);
        else
            rig.controller.SetVolume(c.value);
        EXPECT_EQ(c.pan ? rig.controller.Pan() : rig.controller.Volume(), c.stored) << c.value;
        // No module: nothing is called, the notice still goes out.
        EXPECT_EQ(rig.notifier.Count(ChangeKind::VolumeOrPan), 1);

        rig.playlist.Fill(1);
        // The second half repeats the call with a module present, which has to receive the clamped
        // value and not the one passed in.
        rig.controller.PlayCurrent();
        if (c.pan) {
            rig.controller.SetPan(c.value);
            EXPECT_EQ(rig.module().pans.back(), c.stored);
        } else {
            rig.controller.SetVolume(c.value);
            EXPECT_EQ(rig.module().volumes.back(), c.stored);
        }
    }
}

TEST(PlaybackController, CaptionsAreBounded) {
    const std::u16string longTitle(1000, u'x');
    const std::u16string caption = FormatCaption(u"%s - %S [СТОП]", longTitle, kProductName);
    // One place of the buffer is kept free for the terminator, so the text holds at most
    // kCaptionBuffer - 1 units.
    EXPECT_EQ(caption.size(), kCaptionBuffer - 1);

    // A surrogate pair across the cut is dropped whole.
    std::u16string pairs(kCaptionBuffer - 2, u'y');
    // The pair takes two units, which makes the text one unit too long. A plain cut would keep
    // half of the pair, so the result is one unit shorter than the limit.
    pairs += u"\U0001F3B5";
    const std::u16string cut = FormatCaption(u"%s", pairs, kProductName);
    EXPECT_EQ(cut.size(), kCaptionBuffer - 2);

    // A doubled percent sign gives one, and a placeholder other than the known two is copied as it
    // stands.
    EXPECT_EQ(FormatCaption(u"%s - %S 100%% %d", u"T", u"P"), u"T - P 100% %d");
}

// ---- stream information through the controller ----

TEST(PlaybackController, SetInfoNoticesAreThrottledAndChannelsReachTheChain) {
    PlaybackRig rig;
    rig.controller.SetInfo(128, 44, 2, 1);
    EXPECT_EQ(rig.notifier.Count(ChangeKind::StreamInfo), 1);
    EXPECT_EQ(rig.seams.channels, std::vector<int>{2});
    // An unchanged report 200 ms later brings no second notice, but its channel count is still
    // handed to the chain, which is why two entries are expected below.
    rig.clock.now += 200;
    rig.controller.SetInfo(128, 44, 2, 1);
    EXPECT_EQ(rig.notifier.Count(ChangeKind::StreamInfo), 1);
    rig.controller.SetInfo(-1, -1, 0, -1); // a zero channel count is stored, not handed on
    EXPECT_EQ(rig.notifier.Count(ChangeKind::StreamInfo), 2);
    EXPECT_EQ(rig.seams.channels, (std::vector<int>{2, 2}));
    // The rate was reported as 44 and is kept as 44100 Hz. The -1 in the last report did not
    // overwrite it.
    EXPECT_EQ(rig.controller.Stream().Values().sampleRateHz, 44100);
}

} // namespace
} // namespace velmor
