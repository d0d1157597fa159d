// The background loads of PlaylistLoads.h.
#include "player/PlaylistLoads.h"

#include "playlist/ModelLoaderTarget.h"
#include "playlist/Titles.h"

#include <chrono>
#include <system_error>

namespace velmor {
namespace {

// A long load tells the UI thread about its progress this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Items between two looks at the clock.
constexpr std::uint32_t kClockEvery = 1024;

} // namespace

// The worker's target: the load's own list (held locked for the whole load, which no other
// thread touches), with the counters the UI thread reads for progress and the cancel flag.
class PlaylistLoads::CountingTarget final : public LoaderTarget {
public:
    // The target lives only inside RunLoad, so holding request and wake by reference is enough.
    // Starting lastWake_ at construction keeps progress wakes out of the first 100 ms.
    CountingTarget(Playlist &list, Request &request, const std::function<void()> &wake)
        : model_(list), request_(request), wake_(wake),
          lastWake_(std::chrono::steady_clock::now()) {}

    std::int32_t Count() override { return model_.Count(); }
    void Clear() override { model_.Clear(); }
    void Append(std::u16string_view path, std::optional<std::u16string_view> title,
                std::int32_t lengthSeconds, std::string_view extraInfo, bool hidden) override {
        if (Cancelled())
            return;
        model_.Append(path, title, lengthSeconds, extraInfo, hidden);
        // Relaxed order is enough for a number that is only displayed; the list itself is handed
        // over under lock_.
        request_.entries.store(model_.Count(), std::memory_order_relaxed);
        Tick();
    }
    void SetLastRepeatCount(std::int32_t n) override { model_.SetLastRepeatCount(n); }
    void SetLastStartEnd(std::int32_t start, std::int32_t end) override {
        model_.SetLastStartEnd(start, end);
    }
    void SortByPathFrom(std::int32_t from) override { model_.SortByPathFrom(from); }
    void LoadFinished() override { model_.LoadFinished(); }
    bool Cancelled() override { return request_.cancelled.load(std::memory_order_relaxed); }
    void FolderEntered() override {
        request_.folders.fetch_add(1, std::memory_order_relaxed);
        Tick();
    }

private:
    void Tick() {
        // Entries and folders share this counter, so a tree of empty folders reports progress too.
        // The clock is read at item 1024, 2048 and so on; a load of 1000 items causes no wake from
        // here, only the one WorkerLoop sends at its end.
        if (++ticks_ % kClockEvery != 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastWake_ < kProgressInterval)
            return;
        lastWake_ = now;
        if (wake_)
            wake_();
    }

    ModelLoaderTarget model_;
    Request &request_;
    const std::function<void()> &wake_;
    std::chrono::steady_clock::time_point lastWake_;
    std::uint32_t ticks_ = 0;
};

PlaylistLoads::PlaylistLoads(Playlist &playlist, RandomSource &random, std::function<void()> wake,
                             std::function<void(const LoadProgress &)> progress)
    : playlist_(playlist), random_(random), wake_(std::move(wake)), progress_(std::move(progress)) {
}

PlaylistLoads::~PlaylistLoads() {
    CancelAll();
    {
        // Set under the lock, so the worker cannot test stop_, find it false and then miss the
        // notification before it sleeps.
        const MutexLock guard(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

// A load stays in the queue while it runs and until Apply takes it out, so an empty queue means
// nothing is pending.
bool PlaylistLoads::Busy() const {
    const MutexLock guard(lock_);
    return !queue_.empty();
}

void PlaylistLoads::Load(LoadSetting setting, Work work, std::function<void(std::int32_t)> done) {
    auto request = std::make_unique<Request>();
    request->work = std::move(work);
    request->setting = std::move(setting);
    request->done = std::move(done);
    // The pointer survives the move into the queue: the deque owns the pointer to the request, not
    // the request itself.
    Request *added = request.get();
    bool worker = true;
    {
        const MutexLock guard(lock_);
        queue_.push_back(std::move(request));
        // Not joinable before the first load and again after Stop, so the worker is started on
        // demand.
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { WorkerLoop(); });
            } catch (const std::system_error &) {
                worker = false;
            }
        }
        // Without a worker the request is marked Running before the lock is released, so that
        // CancelAll flags it instead of freeing it under RunLoad.
        if (!worker)
            added->state = State::Running;
    }
    // Arms the closing notice again: ReportProgress sends finished once for each run of loads.
    reportedIdle_ = false;
    if (worker) {
        changed_.notify_all();
        return;
    }
    // No thread to be had: the load runs here and now, as it would have without one.
    RunLoad(*added);
    {
        const MutexLock guard(lock_);
        added->state = added->cancelled.load() ? State::Cancelled : State::Loaded;
    }
    // If this Load came from a done callback or an action, Collect returns at once and the Apply
    // loop already running picks the request up.
    Collect();
}

void PlaylistLoads::After(Action action) {
    if (!action)
        return;
    {
        const MutexLock guard(lock_);
        if (!queue_.empty()) {
            auto request = std::make_unique<Request>();
            request->action = std::move(action);
            queue_.push_back(std::move(request));
            return;
        }
    }
    // Called without the lock, because the action may itself call Load, After or CancelAll, which
    // take it.
    action();
}

void PlaylistLoads::CancelAll() {
    {
        const MutexLock guard(lock_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            Request &request = **it;
            if (request.state == State::Running) {
                // The worker still uses it; its entries are dropped when it ends.
                request.cancelled.store(true);
                ++it;
            } else {
                // Queued loads, finished but uncollected loads and actions all go here, and their
                // done callbacks never run.
                it = queue_.erase(it);
            }
        }
    }
    changed_.notify_all();
}

void PlaylistLoads::Collect() {
    Apply(true, false);
}

void PlaylistLoads::Settle(bool runActions) {
    Apply(runActions, true);
}

void PlaylistLoads::Stop() {
    Settle(false);
    {
        const MutexLock guard(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
    const MutexLock guard(lock_);
    // Cleared only after the join: earlier, the old worker could miss the stop; left set, the next
    // worker would end at once.
    stop_ = false;
    worker_ = std::thread();
}

// Takes the first queued load, runs it unlocked and publishes its state, one load at a time in
// queue order. Actions have no work and are passed over; they are left to Apply.
void PlaylistLoads::WorkerLoop() {
    for (;;) {
        Request *next = nullptr;
        {
            std::unique_lock<std::mutex> held(lock_.Native());
            changed_.wait(held, [&]() VELMOR_NO_THREAD_SAFETY_ANALYSIS {
                if (stop_)
                    return true;
                for (const auto &request : queue_) {
                    if (request->work && request->state == State::Queued) {
                        next = request.get();
                        return true;
                    }
                }
                return false;
            });
            if (stop_)
                return;
            // Marked under the same lock that chose it, so CancelAll cannot erase the request
            // between the choice and its use.
            next->state = State::Running;
        }
        RunLoad(*next);
        {
            const std::lock_guard<std::mutex> held(lock_.Native());
            // CancelAll sets the flag under this lock too: either it is seen here, or CancelAll
            // finds the request Loaded and erases it. Once the lock is released the UI thread may
            // free the request, so next must not be touched again.
            next->state = next->cancelled.load() ? State::Cancelled : State::Loaded;
        }
        changed_.notify_all();
        if (wake_)
            wake_();
    }
}

void PlaylistLoads::RunLoad(Request &request) {
    const LoadSetting &setting = request.setting;
    // The result stays null, and Apply then drops the request without calling done.
    if (setting.files == nullptr)
        return;
    auto list = std::make_unique<Playlist>(random_);
    PlaceholderTitleSource titles(setting.fixTitles);
    list->SetTitleSource(&titles);
    list->SetSettings(setting.listSettings);
    // On the worker, an exception leaving the thread function would end the process.
    try {
        CountingTarget target(*list, request, wake_);
        LoaderServices services;
        services.playlistManager = setting.playlistManager;
        services.downloader = setting.downloader;
        PlaylistLoader loader(target, *setting.files, services, setting.settings);
        request.work(loader);
    } catch (...) {
        // Out of memory half-way: what was read so far is kept.
    }
    // titles dies with this call and the settings need only outlive the load, while the list goes
    // on to Apply; both pointers must be detached first.
    list->SetTitleSource(nullptr);
    list->SetSettings(nullptr);
    const std::lock_guard<std::mutex> held(lock_.Native());
    request.result = std::move(list);
}

void PlaylistLoads::Apply(bool runActions, bool wait) {
    // A callback below can lead back here; a nested pass would append later loads before the
    // current step is complete.
    if (collecting_)
        return;
    collecting_ = true;
    for (;;) {
        std::unique_ptr<Request> front;
        {
            std::unique_lock<std::mutex> held(lock_.Native());
            const auto pending = [this]() VELMOR_NO_THREAD_SAFETY_ANALYSIS {
                // Needs a non-empty queue, which both callers test first. An action is never
                // pending; it is due as soon as it reaches the front.
                const Request &first = *queue_.front();
                return first.work &&
                       (first.state == State::Queued || first.state == State::Running);
            };
            if (wait)
                changed_.wait(held, [&]() VELMOR_NO_THREAD_SAFETY_ANALYSIS {
                    return queue_.empty() || !pending();
                });
            // An unfinished front load holds back everything behind it. With load A running, then
            // an action, then load B, Collect stops at A; once A is loaded it appends A, runs the
            // action and stops at B.
            if (queue_.empty() || pending())
                break;
            // Taken out of the queue before any callback runs, so a CancelAll made from one cannot
            // free it.
            front = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!front->work) {
            if (runActions)
                front->action();
            continue;
        }
        if (front->state != State::Loaded || !front->result)
            continue;
        const std::int32_t added = playlist_.AppendFrom(*front->result);
        front->result.reset();
        if (front->done)
            front->done(added);
    }
    collecting_ = false;
    ReportProgress();
}

void PlaylistLoads::ReportProgress() {
    LoadProgress progress;
    {
        const MutexLock guard(lock_);
        if (queue_.empty()) {
            if (reportedIdle_)
                return;
            // Set before the callback, so a nested call does not send the closing notice twice.
            reportedIdle_ = true;
            progress.finished = true;
        } else {
            const Request &first = *queue_.front();
            progress.entries = first.entries.load(std::memory_order_relaxed);
            progress.folders = first.folders.load(std::memory_order_relaxed);
            // The front load itself is not counted: a queue of three gives 2.
            progress.waiting = static_cast<std::int32_t>(queue_.size()) - 1;
        }
    }
    if (progress_)
        progress_(progress);
}

} // namespace velmor
