// The random source of the player: an MT19937 generator behind a lock, drawn from by the shuffle
// order and the random-number service, and the key the start-up seeding builds.
#pragma once

#include "base/Mt19937.h"
#include "base/ThreadSafety.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmor {

// Where random numbers are taken from.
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
    Mutex lock_;
    Mt19937 generator_ VELMOR_GUARDED_BY(lock_);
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

} // namespace velmor
