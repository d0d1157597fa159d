// Fakes around the playback controller: modules and a backend that record calls, a small
// playlist with the model's stepping rules, a host and observer that queues posted end-of-track
// messages and records the notices, and a clock whose time and timer only move when told.
#pragma once

#include "config/ConfigStore.h"
#include "platform/IniProfileFile.h"
#include "playback/PlaybackController.h"
#include "player/ConfigPlaybackSettings.h"

#include "../platform/MemoryFileSystem.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmor::playbacktest {

// Stands in for a decoder module. Nothing here moves by itself: outputTime changes only through
// SetOutputTimeMs or when a test writes it, so a test that needs progress must set it by hand. The
// lists and counters are never cleared, so they add up over every track played on the same object.
class FakeModule final : public PlaybackModule {
public:
    // Read after duringPlay has run, so the callback can still change what the current Play call
    // returns.
    int playResult = 0;
    int outputTime = 0;
    int length = 60000;
    bool seekable = true;
    std::vector<std::u16string> played;
    std::vector<int> volumes;
    std::vector<int> pans;
    std::vector<int> seeks;
    std::vector<int> flushes;
    int stops = 0;
    int pauses = 0;
    int unpauses = 0;
    // Called inside Play, to see what a re-entrant caller finds.
    std::function<void()> duringPlay;

    int Play(std::u16string_view path) override {
        // The path is recorded before the callback runs, so a re-entrant caller already sees this
        // call in played.
        played.emplace_back(path);
        if (duringPlay)
            duringPlay();
        return playResult;
    }
    void Stop() override { ++stops; }
    void Pause() override { ++pauses; }
    void Unpause() override { ++unpauses; }
    int OutputTimeMs() override { return outputTime; }
    int LengthMs() override { return length; }
    // Moves the reported output time as well as recording the seek, so a later OutputTimeMs
    // answers with the new position. FlushOutput, by contrast, only records its argument.
    void SetOutputTimeMs(int ms) override {
        seeks.push_back(ms);
        outputTime = ms;
    }
    void SetVolume(int v) override { volumes.push_back(v); }
    void SetPan(int p) override { pans.push_back(p); }
    bool Seekable() override { return seekable; }
    void FlushOutput(int timeMs) override { flushes.push_back(timeMs); }
};

// Every path plays on the same module unless its text contains "bad" (no module takes it).
class FakeBackend final : public PlaybackBackend {
public:
    // Owned by the backend and handed out by address on each successful Open, so the pointer is
    // valid only while the backend lives, and recordings from successive tracks share the same
    // lists.
    FakeModule module;
    int opens = 0;

    PlaybackModule *Open(std::u16string_view path) override {
        // Counts refused paths too, so opens can exceed the number of successful opens.
        ++opens;
        return path.find(u"bad") == std::u16string_view::npos ? &module : nullptr;
    }
    // Narrows each UTF-16 unit to one char with no code page involved, so only ASCII paths come
    // through unchanged.
    std::string AnsiPath(std::u16string_view path) override {
        return std::string(path.begin(), path.end());
    }
};

// One playlist row with its stepping state. altIndex 0 is the main path and 1 to altCount are the
// alternatives. repeatCount is the number of extra plays: with 2, end of track returns the same
// row twice and moves on the third time, when repeatCounter has reached 2.
struct FakeEntry {
    std::u16string path;
    int altCount = 0;
    int altIndex = 0;
    int repeatCount = 0;
    int repeatCounter = 0;
    bool extraInfo = false;
};

// The model's step, set-current and shuffle rules over a short list; the shuffle order is the
// identity (or what a test puts into `order`), rebuilt with the current entry first.
class FakePlaylist final : public PlaybackPlaylist {
public:
    std::vector<FakeEntry> entries;
    int current = 0;
    std::vector<int> order;
    int position = 0;
    bool repeat = false; // the model's own view of `repeat` for shuffle wraps
    int refreshes = 0;
    int currentDeletedClears = 0;

    // Replaces the rows only; current, order and position keep their values. Fill(3) gives a.wav,
    // b.wav and c.wav, and names stay letters up to 26 rows.
    void Fill(int count) {
        entries.clear();
        for (int i = 0; i < count; ++i)
            entries.push_back({u"C:\\m\\" + std::u16string(1, char16_t(u'a' + i)) + u".wav"});
    }
    int Count() override { return static_cast<int>(entries.size()); }
    int Current() override { return current; }
    int SetCurrent(int index) override {
        if (Valid(current))
            entries[current].altIndex = 0;
        if (Valid(index))
            entries[index].altIndex = 0;
        // Stepping from row 0 by index lands on index and reuses Step's range handling. With three
        // rows, SetCurrent(5) leaves current at 2 and returns -1.
        current = 0;
        return Step(index);
    }
    // Returns the new row, or -1 when the step ran off either end, in which case current is still
    // left on the nearest row. End of track first tries the next alternative, then a repeat of the
    // row, and only then becomes a plain step of +1.
    int Step(int delta) override {
        if (delta == kStepEndOfTrack && !entries.empty()) {
            // Indexes without a range check, so current must name an existing row whenever the
            // list is not empty.
            FakeEntry &e = entries[current];
            if (e.altCount != 0 && e.altIndex < e.altCount) {
                ++e.altIndex;
                return current;
            }
            // Goes back to the main path before the repeat check, so each repeat runs through the
            // alternatives again.
            e.altIndex = 0;
            delta = 1;
            if (e.repeatCount != 0) {
                if (e.repeatCounter++ != e.repeatCount)
                    return current;
                e.repeatCounter = 0;
            }
        }
        if (delta == 0)
            return current;
        // Clears the state of the row being left. A single-row list is skipped, so its altIndex
        // and repeatCounter survive a plain step.
        if (Count() > 1 && Valid(current)) {
            entries[current].altIndex = 0;
            entries[current].repeatCounter = 0;
        }
        current += delta;
        if (current < 0) {
            current = 0;
            return -1;
        }
        if (current >= Count()) {
            // The max keeps current at 0 rather than -1 when the list is empty.
            current = std::max(Count() - 1, 0);
            return -1;
        }
        return current;
    }
    // Returns 1 when the step passed either end of the order and 0 otherwise. Running past the end
    // returns 1 even when repeat wraps to the start, so the result alone does not tell a wrap from
    // a stop at the last entry.
    int ShuffleStep(int delta) override {
        if (delta == kShuffleReset) {
            position = 0;
            order.clear();
            return 0;
        }
        const int count = Count();
        if (count == 0)
            return 0;
        // A size mismatch means the order is missing or stale. The rebuild ignores delta and stays
        // on the current row: with three rows and current 1 the order becomes 1, 0, 2 and position
        // 0. An order set by a test is kept only if its size equals the row count.
        if (static_cast<int>(order.size()) != count) {
            order.clear();
            order.push_back(current);
            for (int i = 0; i < count; ++i)
                if (i != current)
                    order.push_back(i);
            position = 0;
        } else {
            position += delta;
        }
        if (position >= count) {
            position = repeat ? 0 : count - 1;
            current = order[position];
            return 1;
        }
        if (position < 0) {
            position = 0;
            current = order[0];
            return 1;
        }
        current = order[position];
        return 0;
    }
    // An alternative shows up as a suffix, so row a.wav at altIndex 1 gives "a.wav#1"; the suffix
    // is a single digit, which suits altIndex up to 9. On false neither output is written.
    bool CurrentPathAndTitle(std::u16string *path, std::u16string *title) override {
        if (!Valid(current))
            return false;
        const FakeEntry &e = entries[current];
        *path = e.altIndex > 0 ? e.path + u"#" + std::u16string(1, char16_t(u'0' + e.altIndex))
                               : e.path;
        *title = u"Title " + std::u16string(1, char16_t(u'A' + current));
        return true;
    }
    void RefreshInfo(int) override { ++refreshes; }
    bool HasMoreAlternatives(int index) override {
        return Valid(index) && entries[index].altCount != 0 &&
               entries[index].altIndex != entries[index].altCount;
    }
    // Advances within the current row without wrapping and never changes current; once altIndex
    // reaches altCount it returns false and leaves the state alone.
    bool NextAlternative() override {
        if (!Valid(current))
            return false;
        FakeEntry &e = entries[current];
        if (e.altCount == 0 || e.altIndex >= e.altCount)
            return false;
        ++e.altIndex;
        return true;
    }
    bool HasExtraInfo(int index) override { return Valid(index) && entries[index].extraInfo; }
    void ClearCurrentDeleted() override { ++currentDeletedClears; }

private:
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(entries.size()); }
};

// Plays both host and observer in one object, so a test finds everything the controller reports in
// one place. Answers to questions come from fields the test sets beforehand.
class FakeNotifier final : public PlaybackHost, public PlaybackObserver {
public:
    std::vector<ChangeKind> notices;
    int pendingEndOfTrack = 0;
    std::vector<std::u16string> started; // 13003 paths
    std::vector<std::string> startedAnsi;
    int nextAnswer = -1;
    int previousAnswer = -1;
    int nextAsks = 0;
    int previousAsks = 0;
    std::map<int, std::u16string> strings{{366, u"%s - %S [СТОП]"}, {367, u"%s - %S [ПАУЗА]"}};
    std::vector<std::u16string> captions;
    std::vector<PlayStatus> states;
    int startedShown = 0;
    int positionResets = 0;
    std::vector<int> times;
    std::vector<bool> marks;
    int openFiles = 0;

    void OnPlaybackChanged(ChangeKind kind) override { notices.push_back(kind); }
    // Only counts the message. Handling waits for PlaybackRig::Pump, so the controller is not
    // re-entered from inside the call that posted it.
    void PostEndOfTrack() override { ++pendingEndOfTrack; }
    void OnEntryStarted(std::string_view ansi, std::u16string_view path) override {
        startedAnsi.emplace_back(ansi);
        started.emplace_back(path);
    }
    int AskNextIndex() override {
        ++nextAsks;
        return nextAnswer;
    }
    int AskPreviousIndex() override {
        ++previousAsks;
        return previousAnswer;
    }
    std::u16string String(int id) override {
        auto it = strings.find(id);
        // An id missing from the map yields an empty string, so a test can erase an entry to see
        // how the controller copes.
        return it == strings.end() ? std::u16string() : it->second;
    }
    void OnCaptionChanged(std::u16string_view caption) override {
        captions.emplace_back(caption);
    }
    void OnPlayStateShown(PlayStatus status) override { states.push_back(status); }
    void OnPlaybackStarted(bool resetPosition) override {
        ++startedShown;
        positionResets += resetPosition ? 1 : 0;
    }
    void OnTimeShown(int seconds) override { times.push_back(seconds); }
    void OnStopAfterCurrentChanged(bool checked) override { marks.push_back(checked); }
    void OpenFiles() override { ++openFiles; }

    int Count(ChangeKind kind) const {
        return static_cast<int>(std::count(notices.begin(), notices.end(), kind));
    }
};

// Time moves only by Advance; the timer "fires" when a test calls the controller's OnTimer.
class FakeClock final : public PlaybackClock {
public:
    std::uint32_t now = 100000;
    int timerInterval = 0; // 0: stopped
    int timerStarts = 0;
    bool timerAvailable = true;
    std::uint32_t NowMs() override { return now; }
    bool StartTimer(int intervalMs) override {
        // A refused start leaves timerInterval and timerStarts as they were, so timerStarts counts
        // successful starts only.
        if (!timerAvailable)
            return false;
        timerInterval = intervalMs;
        ++timerStarts;
        return true;
    }
    void StopTimer() override { timerInterval = 0; }
    void Advance(int ms) { now += static_cast<std::uint32_t>(ms); }
};

// Records the calls and returns answers the test chooses: by default autoload succeeds and end of
// track is not claimed.
class RecordingSeams final : public PlaybackSeams {
public:
    std::vector<int> analyzerModes;
    std::vector<int> channels;
    int eqReinits = 0;
    int eqFrees = 0;
    bool autoloadResult = true;
    int autoloads = 0;
    bool claimEndOfTrack = false;

    bool AutoloadEqualizer(std::u16string_view) override {
        ++autoloads;
        return autoloadResult;
    }
    void SetAnalyzerMode(int mode) override { analyzerModes.push_back(mode); }
    void ReinitEqualizer() override { ++eqReinits; }
    void FreeEqualizer() override { ++eqFrees; }
    void ChannelsChanged(int count) override { channels.push_back(count); }
    bool ClaimEndOfTrack() override { return claimEndOfTrack; }
};

// A controller with all fakes and a configuration in memory.
struct PlaybackRig {
    // Members are built in declaration order and destroyed in reverse. The controller comes last
    // because it is linked to the objects above it, so they exist before it and outlive it.
    testing::MemoryFileSystem fs;
    IniProfileFile ini{fs, u"C:\\Velmor\\Velmor.ini"};
    ConfigHooks hooks;
    ConfigStore config{ini, hooks};
    FakeBackend backend;
    FakePlaylist playlist;
    FakeNotifier notifier;
    FakeClock clock;
    RecordingSeams seams;
    ConfigPlaybackSettings settings{config};
    PlaybackController controller{
        PlaybackLinks{backend, playlist, notifier, notifier, clock, settings, seams}};

    FakeModule &module() { return backend.module; }
    void Set(Key key, int value) {
        config.SetInt(key, value);
        // The fake playlist does not read the configuration, so its copy of repeat is kept in step
        // here. Setting the key directly on config would leave ShuffleStep using the old value.
        if (key == Key::repeat)
            playlist.repeat = value != 0;
    }
    // Runs the timer as the main window's would, every interval ms, until it stops or maxMs
    // have passed; the number of ticks.
    int RunTimer(int maxMs = 10000) {
        int ticks = 0;
        for (int elapsed = 0; clock.timerInterval > 0 && elapsed < maxMs;
             elapsed += clock.timerInterval) {
            // The clock moves before the tick, so OnTimer sees the time at which the interval has
            // run out. With a steady 50 ms interval and maxMs 120 there are three ticks and 150 ms
            // pass, since the limit is checked only between ticks.
            clock.Advance(clock.timerInterval);
            controller.OnTimer();
            ++ticks;
        }
        return ticks;
    }
    // Delivers posted end-of-track messages as the main window would, at most limit of them.
    int Pump(int limit = 100) {
        int delivered = 0;
        while (notifier.pendingEndOfTrack > 0 && delivered < limit) {
            // Taken off the count before delivery because OnEndOfTrack may post again. Such new
            // messages are delivered in the same call, and limit ends a playlist that would go on
            // forever; whatever is left stays pending.
            --notifier.pendingEndOfTrack;
            controller.OnEndOfTrack();
            ++delivered;
        }
        return delivered;
    }
};

} // namespace velmor::playbacktest
