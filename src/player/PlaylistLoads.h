// Loads that may take long (playlist files, folder trees, the default list) run on a worker
// thread of their own, each into a list of its own; the UI thread then appends every finished
// load whole, with one change notice, in the order the loads were asked for. Actions queued
// behind a load (an entry added meanwhile, "play the first entry", the saved position) run on
// the UI thread once everything before them is in, so the list ends up as if each request had
// run to its end at once.
#pragma once

#include "base/Random.h"
#include "base/ThreadSafety.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistLoader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace velmor {

// How far the loads have come, for the front ends that show it.
struct LoadProgress {
    std::int32_t entries = 0; // found so far by the load that runs now
    std::int32_t folders = 0; // folders it entered so far
    std::int32_t waiting = 0; // loads and actions queued behind it
    bool finished = false;    // the last notice of a run: nothing is pending any more
};

// What a load on the worker is built over, taken on the UI thread when it is asked for. The
// file access, the service and the downloader must be usable from any thread and outlive the
// load; shortcuts, CD drives and the player are never reached from the worker (their paths
// are planned on the UI thread).
struct LoadSetting {
    PlaylistFileAccess *files = nullptr;
    Dispatchable *playlistManager = nullptr;
    PlaylistDownloader *downloader = nullptr;
    LoaderSettings settings;
    // The list's rules the worker's own list follows (full paths, any thread); null: defaults.
    PlaylistSettings *listSettings = nullptr;
    std::uint8_t fixTitles = 0; // `fixtitles` for the placeholder titles
};

// Thread: the UI thread, except the worker it starts. playlist, random and the callbacks must
// outlive the object; wake is called from the worker (any thread) when there is something to
// collect, and progress on the UI thread from Collect.
class PlaylistLoads {
public:
    using Work = std::function<void(PlaylistLoader &loader)>;
    using Action = std::function<void()>;

    PlaylistLoads(Playlist &playlist, RandomSource &random, std::function<void()> wake,
                  std::function<void(const LoadProgress &)> progress);
    // Cancels what is pending and waits for the worker to end.
    ~PlaylistLoads();
    PlaylistLoads(const PlaylistLoads &) = delete;
    PlaylistLoads &operator=(const PlaylistLoads &) = delete;

    // True while anything asked for is not yet in the list (queued, loading, or loaded and
    // waiting for Collect).
    [[nodiscard]] bool Busy() const;
    // work runs on the worker over a loader into a list of its own; afterwards (on the UI
    // thread) its entries are appended and then done runs with their number.
    void Load(LoadSetting setting, Work work, std::function<void(std::int32_t added)> done = {});
    // Runs action on the UI thread once everything asked before it is in: at once when nothing
    // is pending.
    void After(Action action);
    // Forgets everything pending (the list is being cleared): loads stop early and their
    // entries, like the queued actions, are dropped.
    void CancelAll();
    // Appends the finished loads and runs the actions that are due, in order; tells progress.
    // Re-entrant calls (a notice answered by another request) return at once.
    void Collect();
    // Waits for every pending load and appends it; actions run only with runActions (a save at
    // shutdown wants the entries, not a "play" asked meanwhile).
    void Settle(bool runActions);
    // Settle(false), then ends the worker; later loads run on a new one.
    void Stop();

private:
    enum class State { Queued, Running, Loaded, Cancelled };
    struct Request {
        Work work; // null for an action
        LoadSetting setting;
        std::function<void(std::int32_t)> done;
        Action action;
        State state = State::Queued;
        std::unique_ptr<Playlist> result;
        std::atomic<bool> cancelled{false};
        std::atomic<std::int32_t> entries{0};
        std::atomic<std::int32_t> folders{0};
    };
    class CountingTarget;

    // Both wait on the lock's own mutex (condition variables), which the analysis cannot
    // follow.
    void WorkerLoop() VELMOR_NO_THREAD_SAFETY_ANALYSIS;
    void RunLoad(Request &request);
    void Apply(bool runActions, bool wait) VELMOR_NO_THREAD_SAFETY_ANALYSIS;
    void ReportProgress();

    Playlist &playlist_;
    RandomSource &random_;
    std::function<void()> wake_;
    std::function<void(const LoadProgress &)> progress_;

    mutable Mutex lock_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Request>> queue_ VELMOR_GUARDED_BY(lock_);
    bool stop_ VELMOR_GUARDED_BY(lock_) = false;
    std::thread worker_;
    bool collecting_ = false;
    bool reportedIdle_ = true;
};

} // namespace velmor
