// The rounding without library calls against std::nearbyint over the ranges it is used in: every
// tie, both signs, and the values around each integer.
#include "playback/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace velmor {
namespace {

TEST(Rounding, NearestEvenIsNearbyint) {
    for (int i = -70000; i <= 70000; ++i) {
        for (float frac : {0.0f, 0.25f, 0.5f, 0.75f}) {
            const float x = float(i) + frac;
            ASSERT_EQ(NearestEven(x), std::nearbyint(x)) << x;
            ASSERT_EQ(NearestEven(double(x)), std::nearbyint(double(x))) << x;
            // Just beside the tie.
            const float below = std::nextafter(x, -1e9f), above = std::nextafter(x, 1e9f);
            ASSERT_EQ(NearestEven(below), std::nearbyint(below)) << below;
            ASSERT_EQ(NearestEven(above), std::nearbyint(above)) << above;
        }
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<double> wide(-4.0e6, 4.0e6);
    for (int i = 0; i < 100000; ++i) {
        const double x = wide(random);
        ASSERT_EQ(NearestEven(x), std::nearbyint(x)) << x;
        ASSERT_EQ(NearestEven(float(x)), std::nearbyint(float(x))) << x;
    }
}

} // namespace
} // namespace velmor
