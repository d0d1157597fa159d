// Rounding to the nearest integer, ties to even, without a call into the C library: some
// targets' nearbyint and lrint save and restore the whole floating-point environment, which
// costs a hundred times the rounding itself when done for every sample.
#pragma once

namespace velmor {

// The same value as std::nearbyint in the default rounding mode (only the sign of a zero may
// differ) for |x| < 2^22; callers limit x first. Adding and taking away 1.5 x 2^23 leaves the
// rounding to the addition, which IEEE arithmetic does to the nearest, ties to even.
[[nodiscard]] inline float NearestEven(float x) {
    constexpr float kShift = 12582912.0f;
    return (x + kShift) - kShift;
}

// The same for doubles, |x| < 2^51 (1.5 x 2^52 added and taken away).
[[nodiscard]] inline double NearestEven(double x) {
    constexpr double kShift = 6755399441055744.0;
    return (x + kShift) - kShift;
}

} // namespace velmor
