// The idle animation of the analyser frames.
#include "playback/AnalyzerIdleAnimation.h"

#include <cmath>
#include <cstring>

namespace velmor {

void AnalyzerIdleAnimation::Next(std::uint8_t *frame) {
    std::memset(frame, 0, kAnalyzerBands);
    const std::uint32_t p = counter_ % 150;
    // The bar climbs from 0 to 74 and returns: p = 74 and p = 75 both give 74, p = 149 gives 0.
    frame[p < 75 ? p : 149 - p] = 15;
    for (int i = 0; i < kAnalyzerBands; ++i) {
        const double v = 7.0 * std::sin((static_cast<double>(counter_) + i) * 0.1);
        // Truncation goes toward zero, so -6.9 becomes -6, stored as byte 250.
        frame[kAnalyzerBands + i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::trunc(v)));
    }
    ++counter_;
}

} // namespace velmor
