// The idle animation of the analyser frames.
#include "ui/AnalyzerIdle.h"

#include <cmath>

namespace velmor::ui {

// Builds each idle frame from one step counter, which drives both the bar's 150-step round trip
// and the phase of the sine.
AnalyzerFrame AnalyzerIdleAnimation::Next() {
    AnalyzerFrame frame{};
    const std::uint32_t p = counter_ % 150;
    // Steps 74 and 75 both light bar 74, since 149 - 75 is 74.
    frame[p < 75 ? p : 149 - p] = 15;
    for (std::uint32_t i = 0; i < 75; ++i) {
        const double v = 7.0 * std::sin(static_cast<double>(counter_ + i) * 0.1);
        frame[75 + i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::trunc(v)));
    }
    ++counter_;
    return frame;
}

} // namespace velmor::ui
