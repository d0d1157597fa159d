// The locked generator and the seeding key.
#include "base/Random.h"

namespace velmor {

// The lock spans the whole reseeding, so no draw can see a half-mixed state.
void SharedRandom::SeedByArray(const uint32_t *key, std::size_t length) {
    MutexLock guard(lock_);
    generator_.SeedByArray(key, length);
}

uint32_t SharedRandom::Next32() {
    MutexLock guard(lock_);
    return generator_.Next();
}

// Both draws share one lock; two Next32() calls would release it in between. The earlier output
// goes to a.
void SharedRandom::Next32Pair(uint32_t &a, uint32_t &b) {
    MutexLock guard(lock_);
    a = generator_.Next();
    b = generator_.Next();
}

// SeedByArray mixes each word together with its position, so a changed order gives a different
// sequence.
std::array<uint32_t, 8> MakeRandomSeedKey(const RandomSeedInputs &inputs) {
    return {inputs.tickCount,
            4357u,
            static_cast<uint32_t>(inputs.performanceCounter >> 32),
            static_cast<uint32_t>(inputs.performanceCounter),
            static_cast<uint32_t>(inputs.systemFileTime >> 32),
            static_cast<uint32_t>(inputs.systemFileTime),
            inputs.tickCount | 1u,
            5489u};
}

} // namespace velmor
