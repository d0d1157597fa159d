// The service codes over a random source, and the plain functions over the installed one.

#include "services/RandomNumberApi.h"

namespace velmor {

namespace {

// The largest float below 1 (1 - 2^-24).
constexpr float kBelowOne = 0x1.fffffep-1f;
constexpr double kTwoToMinus32 = 0x1p-32;

// Converting to float can round up to 1: 0xFFFFFFFF x 2^-32 is just below 1 as a double but
// becomes 1.0f, so the guard has to test the float.
float BelowOne(double value) {
    const float f = static_cast<float>(value);
    return f < 1.0f ? f : kBelowOne;
}

// Built on first use, so the slot does not depend on the order in which static objects are set up.
CallbackSlot<RandomSource> &FunctionSource() {
    static CallbackSlot<RandomSource> slot;
    return slot;
}

} // namespace

float UnitFloatFrom32(uint32_t n) {
    return BelowOne(n * kTwoToMinus32);
}

// The half step keeps 0 out: n = 0 gives 2^-33, which a float can hold.
float OpenUnitFloatFrom32(uint32_t n) {
    return BelowOne((n + 0.5) * kTwoToMinus32);
}

// Takes the top 27 bits of a and the top 26 of b; 67108864 is 2^26 and moves a's part above b's.
// The largest sum is 2^53 - 1, so the result stays below 1 without a guard.
double UnitDoubleFrom32Pair(uint32_t a, uint32_t b) {
    return ((a >> 5) * 67108864.0 + (b >> 6)) * 0x1p-53;
}

std::optional<RandomFunctionsInstallation> ServeRandomFunctions(RandomSource &source) {
    return FunctionSource().TryInstall(source);
}

int32_t VELMOR_CDECL SlotRandom31() {
    return FunctionSource().With(int32_t{0}, [](RandomSource &source) {
        // Dropping the lowest bit keeps the number within 0 to 2^31 - 1, never negative.
        return static_cast<int32_t>(source.Next32() >> 1);
    });
}

int32_t VELMOR_CDECL SlotRandom32() {
    return FunctionSource().With(int32_t{0}, [](RandomSource &source) {
        // All 32 bits are kept, so the upper half of the range comes out negative: 0xFFFFFFFF
        // gives -1.
        return static_cast<int32_t>(source.Next32());
    });
}

int32_t VELMOR_THISCALL RandomNumberApi::dispatch(int32_t code, void *result, void **args,
                                                  int32_t count) {
    (void)args;
    (void)count;
    switch (code) {
    case VELMOR_RANDOM_FUNCTION31:
        DispatchResult(result, function31_);
        return 1;
    case VELMOR_RANDOM_FUNCTION32:
        DispatchResult(result, function32_);
        return 1;
    case VELMOR_RANDOM_UINT32:
        DispatchResult<uint32_t>(result, source_.Next32());
        return 1;
    case VELMOR_RANDOM_UINT31:
        DispatchResult<int32_t>(result, static_cast<int32_t>(source_.Next32() >> 1));
        return 1;
    case VELMOR_RANDOM_FLOAT:
    case VELMOR_RANDOM_FLOAT_TOO:
        DispatchResult<float>(result, UnitFloatFrom32(source_.Next32()));
        return 1;
    case VELMOR_RANDOM_FLOAT_OPEN:
        DispatchResult<float>(result, OpenUnitFloatFrom32(source_.Next32()));
        return 1;
    case VELMOR_RANDOM_DOUBLE53: {
        uint32_t a = 0, b = 0;
        // Both halves are drawn in one call to the source instead of two separate ones.
        source_.Next32Pair(a, b);
        DispatchResult<double>(result, UnitDoubleFrom32Pair(a, b));
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace velmor
