// The generator against the published MT19937 reference outputs, the start-up key, and the
// Random Number API's codes, including the bounds of its floating-point results.

#include "services/RandomNumberApi.h"

#include "TestDispatchables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace velmor {
namespace {

using test::CallAsPlugin;

constexpr uint32_t kReferenceKey[] = {0x123, 0x234, 0x345, 0x456};

TEST(Mt19937, MatchesReferenceOutputsOfInitByArray) {
    Mt19937 mt;
    mt.SeedByArray(kReferenceKey, std::size(kReferenceKey));
    const uint32_t kFirst[] = {1067595299u, 955945823u,  477289528u, 4107218783u, 4228976476u,
                               3344332714u, 3355579695u, 227628506u, 810200273u,  2591290167u};
    for (uint32_t expected : kFirst)
        EXPECT_EQ(mt.Next(), expected);
    for (int i = 10; i < 999; ++i)
        mt.Next();
    EXPECT_EQ(mt.Next(), 3460025646u); // the 1000th
    // The reference's [0,1) outputs that follow, printed to eight places.
    const double kReals[] = {0.76275443, 0.99000644, 0.98670464, 0.10143112, 0.27933125};
    for (double expected : kReals)
        EXPECT_NEAR(mt.Next() * 0x1p-32, expected, 5e-9);
}

TEST(Mt19937, DefaultSeedMatchesTheStandardCheckValue) {
    Mt19937 mt; // seeded with 5489
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = mt.Next();
    EXPECT_EQ(value, 4123659995u);

    Mt19937 empty;
    empty.SeedByArray(nullptr, 0); // no key: the default seed, not a read of nothing
    Mt19937 fresh;
    EXPECT_EQ(empty.Next(), fresh.Next());
}

TEST(RandomSeed, KeyHoldsTheClockWordsInOrder) {
    const RandomSeedInputs in{0x1000u, 0x0000000A0000000Bull, 0x01D0C0DE12345678ull};
    const std::array<uint32_t, 8> expected = {0x1000u,     4357u,       0xAu,    0xBu,
                                              0x01D0C0DEu, 0x12345678u, 0x1001u, 5489u};
    EXPECT_EQ(MakeRandomSeedKey(in), expected);
}

// A source that hands out a fixed script of outputs, then repeats the last one.
class ScriptedSource final : public RandomSource {
public:
    explicit ScriptedSource(std::vector<uint32_t> script) : script_(script.begin(), script.end()) {}
    uint32_t Next32() override {
        const uint32_t v = script_.front();
        if (script_.size() > 1)
            script_.pop_front();
        return v;
    }
    void Next32Pair(uint32_t &a, uint32_t &b) override {
        a = Next32();
        b = Next32();
    }

private:
    std::deque<uint32_t> script_;
};

template <typename R> R Ask(RandomNumberApi &api, int32_t code) {
    R value{};
    EXPECT_EQ(CallAsPlugin(api, code, &value), 1) << code;
    return value;
}

TEST(RandomNumberApi, FloatCodesStayInsideTheirIntervals) {
    // The extremes of the 32-bit range; 0xFFFFFF80 and above round to 1 in float unless guarded.
    const uint32_t kStuck[] = {0u, 1u, 0x7FFFFFFFu, 0xFFFFFF7Fu, 0xFFFFFF80u, 0xFFFFFFFFu};
    for (uint32_t stuck : kStuck) {
        ScriptedSource source({stuck});
        RandomNumberApi api(source, nullptr, nullptr);
        for (int32_t code : {VELMOR_RANDOM_FLOAT, VELMOR_RANDOM_FLOAT_TOO}) {
            const float f = Ask<float>(api, code);
            EXPECT_GE(f, 0.0f) << stuck;
            EXPECT_LT(f, 1.0f) << stuck;
        }
        const float open = Ask<float>(api, VELMOR_RANDOM_FLOAT_OPEN);
        EXPECT_GT(open, 0.0f) << stuck;
        EXPECT_LT(open, 1.0f) << stuck;
        const double d = Ask<double>(api, VELMOR_RANDOM_DOUBLE53);
        EXPECT_GE(d, 0.0) << stuck;
        EXPECT_LT(d, 1.0) << stuck;
    }
}

TEST(RandomNumberApi, CodesFollowTheirFormulas) {
    ScriptedSource source({0x80000001u, 0x80000001u, 0x40000000u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                           0x00000020u, 0x00000040u});
    RandomNumberApi api(source, nullptr, nullptr);
    EXPECT_EQ(Ask<uint32_t>(api, VELMOR_RANDOM_UINT32), 0x80000001u);
    EXPECT_EQ(Ask<int32_t>(api, VELMOR_RANDOM_UINT31), 0x40000000);
    EXPECT_EQ(Ask<float>(api, VELMOR_RANDOM_FLOAT), 0.25f);
    // Two draws per double: all ones gives the largest double below 1, then the smallest step.
    EXPECT_EQ(Ask<double>(api, VELMOR_RANDOM_DOUBLE53), 1.0 - 0x1p-53);
    EXPECT_EQ(Ask<double>(api, VELMOR_RANDOM_DOUBLE53), 0x1p-27 + 0x1p-53);
    EXPECT_EQ(api.dispatch(77, nullptr, nullptr, 0), 0);
}

TEST(RandomNumberApi, ServiceAndItsFunctionsShareOneGenerator) {
    SharedRandom random;
    random.SeedByArray(kReferenceKey, std::size(kReferenceKey));
    auto served = ServeRandomFunctions(random);
    ASSERT_TRUE(served.has_value());
    EXPECT_FALSE(ServeRandomFunctions(random).has_value()) << "one source at a time";
    RandomNumberApi api(random);
    const auto f32 = Ask<VelmorRandomFunction>(api, VELMOR_RANDOM_FUNCTION32);
    const auto f31 = Ask<VelmorRandomFunction>(api, VELMOR_RANDOM_FUNCTION31);
    ASSERT_NE(f32, nullptr);
    ASSERT_NE(f31, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(f32()), 1067595299u);
    EXPECT_EQ(f31(), static_cast<int32_t>(955945823u >> 1));
    EXPECT_EQ(Ask<uint32_t>(api, VELMOR_RANDOM_UINT32), 477289528u);
    // Once the source is gone the functions draw nothing, rather than from freed memory.
    served.reset();
    EXPECT_EQ(f32(), 0);
}

} // namespace
} // namespace velmor
