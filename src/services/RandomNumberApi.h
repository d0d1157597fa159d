// The "Random Number API": one MT19937 generator shared by the whole process behind a lock, the
// conversions of its outputs to floating-point numbers, and the service object plug-ins reach.
#pragma once

#include "base/Mt19937.h"
#include "velmor/Dispatchable.h"
#include "velmor/ServiceCodes.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace velmor {

// [0, 1): n x 2^-32, except that values rounding up to 1 in float give the largest float
// below 1.
float UnitFloatFrom32(uint32_t n);
// (0, 1): (n + 0.5) x 2^-32, with the same guard at the top; never 0 or 1.
float OpenUnitFloatFrom32(uint32_t n);
// [0, 1) with 53-bit resolution from two outputs: ((a >> 5) x 2^26 + (b >> 6)) x 2^-53.
double UnitDoubleFrom32Pair(uint32_t a, uint32_t b);

// Where the service takes its numbers from.
class RandomSource {
public:
    virtual uint32_t Next32() = 0;
    // Two consecutive outputs, drawn together so that other threads cannot interleave.
    virtual void Next32Pair(uint32_t &a, uint32_t &b) = 0;

protected:
    ~RandomSource() = default;
};

// Thread: any; every draw and reseed takes the lock.
class SharedRandom final : public RandomSource {
public:
    void SeedByArray(const uint32_t *key, std::size_t length);
    uint32_t Next32() override;
    void Next32Pair(uint32_t &a, uint32_t &b) override;

private:
    std::mutex lock_;
    Mt19937 generator_;
};

// What the start-up seeding reads from the system clocks.
struct RandomSeedInputs {
    uint32_t tickCount;          // milliseconds since the system started
    uint64_t performanceCounter; // high-resolution counter
    uint64_t systemFileTime;     // the system time as a file time (100 ns units)
};

// The eight-word key of the start-up seeding: the tick count, 4357, the counter's high and low
// halves, the file time's high and low halves, the tick count with bit 0 set, and 5489.
std::array<uint32_t, 8> MakeRandomSeedKey(const RandomSeedInputs &inputs);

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
