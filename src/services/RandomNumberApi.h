// The "Random Number API": one MT19937 generator shared by the whole process behind a lock, the
// conversions of its outputs to floating-point numbers, and the service object plug-ins reach.
#pragma once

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

// The process-wide generator; seed it once at start-up with MakeRandomSeedKey.
SharedRandom &ProcessRandom();

// Thread: any (the source does the locking). source must outlive the object. function31 and
// function32 are what codes 10 and 11 hand out: plain functions that draw from the same
// source.
class RandomNumberApi final : public Dispatchable {
public:
    RandomNumberApi(RandomSource &source, VelmorRandomFunction function31,
                    VelmorRandomFunction function32)
        : source_(source), function31_(function31), function32_(function32) {}
    RandomNumberApi(const RandomNumberApi &) = delete;
    RandomNumberApi &operator=(const RandomNumberApi &) = delete;
    ~RandomNumberApi() = default;

    // The service object over ProcessRandom(); it lives for the whole process.
    static RandomNumberApi &Process();

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    RandomSource &source_;
    VelmorRandomFunction function31_;
    VelmorRandomFunction function32_;
};

} // namespace velmor
