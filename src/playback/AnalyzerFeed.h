// The built-in analyser's frames as the windows consume them: the analyser thread picks, every
// 16 ms while playback runs, the frame that matches the output time (or the idle animation) and
// publishes it here. A window either observes the feed (called on the analyser thread, where the
// built-in analyser is drawn) or asks it for the latest frame whenever it draws.
#pragma once

#include "base/ObserverList.h"
#include "base/ThreadSafety.h"
#include "playback/VisTransform.h"

#include <array>
#include <cstdint>
#include <optional>

namespace velmor {

// What one frame shows ("sa": 1 analyser, 2 oscilloscope).
enum class AnalyzerKind : std::uint8_t { Spectrum = 1, Oscilloscope = 2 };

struct AnalyzerFrame {
    AnalyzerKind kind = AnalyzerKind::Spectrum;
    // Spectrum: 75 band levels 0..255, lowest band first. Oscilloscope: 75 points, each a
    // signed byte (-16..16) stored in its two's-complement form.
    std::array<std::uint8_t, kAnalyzerBands> values{};
    // The frame in which the "saref" counter wraps: the drawing writes the picture in this
    // frame; in the others it only advances its falloffs (VisDrawer's draw flag).
    bool refresh = true;
    // The output time (ms) the frame was picked for, and a count that grows by one per frame.
    std::int32_t outputTimeMs = 0;
    std::uint64_t sequence = 0;
};

// Called on the analyser thread. Hold no lock while sending a message to another thread's
// window from here (the UI thread may be waiting for this thread at shutdown).
class AnalyzerFrameObserver {
public:
    // A new frame.
    virtual void OnAnalyzerFrame(const AnalyzerFrame &frame) { (void)frame; }
    // The analyser was switched off (stop, "sa" 0, a vis plug-in took over): clear the display.
    virtual void OnAnalyzerCleared() {}

protected:
    ~AnalyzerFrameObserver() = default;
};

// Thread: Publish and Clear on the analyser thread; Latest on any thread; observers are added
// and removed on the UI thread (see ObserverList for when Remove may be called).
class AnalyzerFeed {
public:
    void AddObserver(AnalyzerFrameObserver &observer) { observers_.Add(observer); }
    void RemoveObserver(AnalyzerFrameObserver &observer) { observers_.Remove(observer); }

    // The last frame published since the last clear, or none.
    [[nodiscard]] std::optional<AnalyzerFrame> Latest() const;

    void Publish(AnalyzerFrame frame);
    void Clear();

private:
    mutable Mutex lock_;
    std::optional<AnalyzerFrame> latest_ VELMOR_GUARDED_BY(lock_);
    std::uint64_t sequence_ VELMOR_GUARDED_BY(lock_) = 0;
    ObserverList<AnalyzerFrameObserver> observers_;
};

} // namespace velmor
