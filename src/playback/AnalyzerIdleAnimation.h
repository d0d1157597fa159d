// The analyser frames shown while no analysed audio lies near the output time: one bar bouncing
// from side to side over the spectrum, and a moving sine of amplitude 7 on the oscilloscope.
// The one source of these frames: the analyser ring hands them out (VisData), and the main
// window draws what the analyser feed gives it, idle frames included.
#pragma once

#include "playback/VisTransform.h"

#include <cstdint>

namespace velmor {

// Not locked: the owner (the analyser ring) calls it under its own lock.
class AnalyzerIdleAnimation {
public:
    // Writes the next frame (kAnalyzerFrameBytes: 75 spectrum bytes, then 75 signed
    // oscilloscope bytes) and advances the animation by one step.
    void Next(std::uint8_t *frame);
    // Back to the first frame (a real frame was found).
    void Reset() { counter_ = 0; }

private:
    std::uint32_t counter_ = 0;
};

} // namespace velmor
