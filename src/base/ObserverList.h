// A list of observers that any thread may notify while one thread (the UI thread) adds and
// removes them; a removed observer is never called again once Remove has returned.
#pragma once

#include "base/ThreadSafety.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace velmor {

// Notify calls every observer present when it starts, without holding the lock, so an observer
// may notify again from inside (nested notifications) or block on another thread's notice.
// Remove waits until notifications in progress on other threads are over; it must not be called
// from inside a notification, nor while another thread's notification waits for this thread
// (in practice: after the threads that notify have stopped, or on their own thread).
template <typename Observer> class ObserverList {
public:
    void Add(Observer &observer) VELMOR_EXCLUDES(lock_) {
        MutexLock guard(lock_);
        auto next = std::make_shared<List>(*observers_);
        next->push_back(&observer);
        observers_ = std::move(next);
    }

    void Remove(Observer &observer) VELMOR_EXCLUDES(lock_) {
        std::shared_ptr<const List> old;
        {
            MutexLock guard(lock_);
            auto next = std::make_shared<List>(*observers_);
            next->erase(std::remove(next->begin(), next->end(), &observer), next->end());
            old = std::exchange(observers_, std::move(next));
        }
        // The old list is held by every notification that may still call the observer.
        while (old.use_count() > 1)
            std::this_thread::yield();
    }

    template <typename F> void Notify(F &&call) VELMOR_EXCLUDES(lock_) {
        std::shared_ptr<const List> now;
        {
            MutexLock guard(lock_);
            now = observers_;
        }
        for (Observer *observer : *now)
            call(*observer);
    }

    // The first answer that differs from none, asking the observers in order.
    template <typename T, typename F> T Ask(T none, F &&ask) VELMOR_EXCLUDES(lock_) {
        std::shared_ptr<const List> now;
        {
            MutexLock guard(lock_);
            now = observers_;
        }
        for (Observer *observer : *now) {
            const T answer = ask(*observer);
            if (answer != none)
                return answer;
        }
        return none;
    }

private:
    using List = std::vector<Observer *>;
    Mutex lock_;
    std::shared_ptr<const List> observers_ VELMOR_GUARDED_BY(lock_) = std::make_shared<List>();
};

} // namespace velmor
