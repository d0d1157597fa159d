// The "Random Number API": the conversions of a random source's outputs to floating-point
// numbers, the service object plug-ins reach, and the plain functions it hands out.
#pragma once

#include "base/CallbackSlot.h"
#include "base/Random.h"
#include "velmor/Dispatchable.h"
#include "velmor/ServiceCodes.h"

#include <cstdint>

namespace velmor {

// [0, 1): n x 2^-32, except that values rounding up to 1 in float give the largest float
// below 1.
float UnitFloatFrom32(uint32_t n);
// (0, 1): (n + 0.5) x 2^-32, with the same guard at the top; never 0 or 1.
float OpenUnitFloatFrom32(uint32_t n);
// [0, 1) with 53-bit resolution from two outputs: ((a >> 5) x 2^26 + (b >> 6)) x 2^-53.
double UnitDoubleFrom32Pair(uint32_t a, uint32_t b);

// The plain functions of codes 10 and 11 carry no context: they draw from the source installed
// here (the service's owner installs the service's own source for its lifetime) and give 0
// while none is.
using RandomFunctionsInstallation = CallbackSlot<RandomSource>::Installation;
[[nodiscard]] std::optional<RandomFunctionsInstallation> ServeRandomFunctions(RandomSource &source);
int32_t VELMOR_CDECL SlotRandom31();
int32_t VELMOR_CDECL SlotRandom32();

// Thread: any (the source does the locking). source must outlive the object. function31 and
// function32 are what codes 10 and 11 hand out: plain functions that draw from the same
// source (the slot's, installed with ServeRandomFunctions).
class RandomNumberApi final : public Dispatchable {
public:
    explicit RandomNumberApi(RandomSource &source, VelmorRandomFunction function31 = SlotRandom31,
                             VelmorRandomFunction function32 = SlotRandom32)
        : source_(source), function31_(function31), function32_(function32) {}
    RandomNumberApi(const RandomNumberApi &) = delete;
    RandomNumberApi &operator=(const RandomNumberApi &) = delete;
    ~RandomNumberApi() = default;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    RandomSource &source_;
    VelmorRandomFunction function31_;
    VelmorRandomFunction function32_;
};

} // namespace velmor
