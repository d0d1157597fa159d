// The MT19937 Mersenne Twister generator (32-bit outputs, period 2^19937 - 1), seeded by one
// word or by an array of words. Not synchronised: SharedRandom adds the lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmor {

class Mt19937 {
public:
    // The generator's customary default seed.
    static constexpr uint32_t kDefaultSeed = 5489;

    Mt19937() { Seed(kDefaultSeed); }

    void Seed(uint32_t seed);
    // Initialisation by an array of words; an empty key falls back to Seed(kDefaultSeed).
    void SeedByArray(const uint32_t *key, std::size_t length);
    uint32_t Next();

private:
    static constexpr std::size_t kN = 624;
    static constexpr std::size_t kM = 397;

    void Twist();

    std::array<uint32_t, kN> state_{};
    std::size_t index_ = kN;
};

} // namespace velmor
