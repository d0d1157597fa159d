// The analyser feed: the latest frame and its observers.
#include "playback/AnalyzerFeed.h"

namespace velmor {

std::optional<AnalyzerFrame> AnalyzerFeed::Latest() const {
    MutexLock guard(lock_);
    return latest_;
}

void AnalyzerFeed::Publish(AnalyzerFrame frame) {
    {
        MutexLock guard(lock_);
        // Numbered under the lock, so the stored frame and the one observers get carry the same
        // sequence.
        frame.sequence = ++sequence_;
        latest_ = frame;
    }
    // Sent after the lock is released, so an observer may call Latest() from its callback.
    observers_.Notify([&](AnalyzerFrameObserver &o) { o.OnAnalyzerFrame(frame); });
}

void AnalyzerFeed::Clear() {
    {
        MutexLock guard(lock_);
        latest_.reset();
    }
    observers_.Notify([](AnalyzerFrameObserver &o) { o.OnAnalyzerCleared(); });
}

} // namespace velmor
