// The analyser frames shown while no analysed audio matches the output time: one bar bouncing
// from side to side over the spectrum, and a moving sine of amplitude 7 on the oscilloscope.
#pragma once

#include <array>
#include <cstdint>

namespace velmor::ui {

// 75 spectrum bytes followed by 75 oscilloscope bytes (signed), as an analyser frame.
using AnalyzerFrame = std::array<std::uint8_t, 150>;

class AnalyzerIdleAnimation {
public:
    // The next frame of the animation; each call advances it by one step.
    [[nodiscard]] AnalyzerFrame Next();
    // Back to the first frame (a real frame was found).
    void Reset() { counter_ = 0; }

private:
    std::uint32_t counter_ = 0;
};

} // namespace velmor::ui
