// The analyser's steps: the refresh counter, the skip rules and the pick for the output time.
#include "playback/Analyzer.h"

#include <algorithm>

namespace velmor {

void Analyzer::SetMode(int mode) {
    if (mode == -1)
        mode = 0;
    mode_.store(mode);
    if (mode != 0) {
        running_.store(true);
        return;
    }
    running_.store(false);
    clearPending_.store(true);
}

bool Analyzer::Skipped(const AnalyzerSituation &s) {
    if (s.mode == 0 || !s.playing || s.windows.mainMinimized || s.visModuleHides)
        return true;
    if (s.windows.mainOpen)
        return false;
    // Without the main window only the playlist editor's child can show the analyser.
    return !s.windows.playlistOpen || s.windows.playlistWidth < kAnalyzerMinPlaylistWidth ||
           s.windows.playlistShaded;
}

bool Analyzer::Step() {
    if (clearPending_.exchange(false))
        feed_.Clear();
    if (!running_.load())
        return false;
    const AnalyzerSituation s = inputs_.Situation();
    // The counter runs on every step, drawn or skipped, so the refresh beat stays even.
    bool refresh = false;
    if (++refreshCounter_ >= std::max(s.refreshEvery, 1)) {
        refreshCounter_ = 0;
        refresh = true;
    }
    if (Skipped(s))
        return false;
    const std::optional<std::int32_t> t = inputs_.OutputTimeMs();
    if (!t)
        return false;
    const AnalyzerKind kind = s.mode == 2 ? AnalyzerKind::Oscilloscope : AnalyzerKind::Spectrum;
    std::uint8_t picked[kAnalyzerFrameBytes];
    if (!vis_.PickAnalyzerFrame(*t, static_cast<int>(kind), picked))
        return false;
    AnalyzerFrame frame;
    frame.kind = kind;
    const std::uint8_t *half = kind == AnalyzerKind::Oscilloscope ? picked + kAnalyzerBands : picked;
    std::copy(half, half + kAnalyzerBands, frame.values.begin());
    frame.refresh = refresh;
    frame.outputTimeMs = *t;
    feed_.Publish(frame);
    return true;
}

} // namespace velmor
