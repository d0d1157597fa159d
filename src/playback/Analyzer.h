// The built-in analyser's clock side: the mode the player sets (run and clear), and one step of
// the analyser thread, which decides whether a frame is due, picks it from the vis data for the
// output time and publishes it on the feed. Platform-free; the Win32 thread only calls Step
// every 16 ms.
#pragma once

#include "playback/AnalyzerFeed.h"
#include "playback/VisData.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace velmor {

// The windows as the analyser sees them: it draws in the main window, or in the playlist
// editor's analyser child while the main window is closed.
struct AnalyzerWindows {
    bool mainOpen = true;
    bool mainMinimized = false;
    bool playlistOpen = false;
    int playlistWidth = 275;
    bool playlistShaded = false;
};

// What a step reads, at the moment of the step.
struct AnalyzerSituation {
    int mode = 1;          // "sa": 0 off, 1 spectrum, 2 oscilloscope
    int refreshEvery = 2;  // "saref"
    bool playing = false;  // playing and not paused
    AnalyzerWindows windows;
    bool visModuleHides = false; // "disvis" is on and a vis module runs
};

// Thread: called on the analyser thread.
class AnalyzerInputs {
public:
    [[nodiscard]] virtual AnalyzerSituation Situation() = 0;
    // The playing module's output time in ms; none while nothing plays.
    [[nodiscard]] virtual std::optional<std::int32_t> OutputTimeMs() = 0;

protected:
    ~AnalyzerInputs() = default;
};

// The playlist editor is too narrow for the analyser child below this width.
inline constexpr int kAnalyzerMinPlaylistWidth = 350;

// Thread: SetMode on the UI thread (or the decoding thread's stop path); Step on the analyser
// thread; the getters on any thread.
class Analyzer {
public:
    Analyzer(AnalyzerInputs &inputs, VisData &vis, AnalyzerFeed &feed)
        : inputs_(inputs), vis_(vis), feed_(feed) {}

    // The mode in force (-1 counts as 0). A non-zero mode lets the steps run; 0 stops them and
    // has the next step clear the display once.
    void SetMode(int mode);
    [[nodiscard]] int Mode() const { return mode_.load(); }
    [[nodiscard]] bool Running() const { return running_.load(); }

    // One step: a pending clear, then, while running, one frame unless the situation skips it.
    // True when a frame was published.
    bool Step();

private:
    [[nodiscard]] static bool Skipped(const AnalyzerSituation &s);

    AnalyzerInputs &inputs_;
    VisData &vis_;
    AnalyzerFeed &feed_;
    std::atomic<int> mode_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> clearPending_{false};
    int refreshCounter_ = 0; // analyser thread only
};

} // namespace velmor
