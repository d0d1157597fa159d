#include "core/DeferredStart.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

TEST(DeferredStart, RunsTheArmedStepsOnceAndNothingWhenUnarmed) {
    DeferredStart start;
    EXPECT_FALSE(start.Pending());
    start.Run(); // nothing armed: nothing to do

    int runs = 0;
    start.Arm([&] { ++runs; });
    EXPECT_TRUE(start.Pending());
    start.Run();
    start.Run();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(start.Pending());
}

// A step that asks for the rest of the start (a plug-in's question during its init) must not
// run the steps again or over themselves.
TEST(DeferredStart, ACallFromInsideTheStepsReturnsAtOnce) {
    DeferredStart start;
    std::string order;
    start.Arm([&] {
        order += "a";
        EXPECT_FALSE(start.Pending());
        start.Run();
        order += "b";
    });
    start.Run();
    EXPECT_EQ(order, "ab");
}

} // namespace
} // namespace velmor
