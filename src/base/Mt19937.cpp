// MT19937 as published by its authors (Matsumoto and Nishimura, 1998), including their
// initialisation by array, so that outputs match the reference sequences.

#include "base/Mt19937.h"

#include <algorithm>

namespace velmor {

namespace {
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
} // namespace

// Each word is derived from the one before it, with uint32_t arithmetic wrapping modulo 2^32.
// Setting index_ to kN marks the block as used up, so the first Next() twists before it draws.
void Mt19937::Seed(uint32_t seed) {
    state_[0] = seed;
    for (std::size_t i = 1; i < kN; ++i) {
        const uint32_t prev = state_[i - 1];
        state_[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    index_ = kN;
}

void Mt19937::SeedByArray(const uint32_t *key, std::size_t length) {
    if (key == nullptr || length == 0) {
        Seed(kDefaultSeed);
        return;
    }
    Seed(19650218u);
    std::size_t i = 1;
    std::size_t j = 0;
    // The longer of the two lengths is used so that every key word is mixed in and every state
    // word from 1 up is reached. An eight-word key goes round 78 times in 624 steps.
    for (std::size_t k = std::max(kN, length); k > 0; --k) {
        const uint32_t prev = state_[i - 1];
        state_[i] =
            (state_[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + key[j] + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kN) {
            // Copying the last word to slot 0 lets the step at i = 1 chain on from the end of the
            // array.
            state_[0] = state_[kN - 1];
            i = 1;
        }
        if (j >= length)
            j = 0;
    }
    // This pass carries on from the i the first one reached and visits each slot from 1 to 623
    // once.
    for (std::size_t k = kN - 1; k > 0; --k) {
        const uint32_t prev = state_[i - 1];
        state_[i] = (state_[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= kN) {
            state_[0] = state_[kN - 1];
            i = 1;
        }
    }
    state_[0] = 0x80000000u; // assures a non-zero initial state
    index_ = kN;
}

// Works in place and in ascending order: from k = 227 the far index wraps to 0, so those steps
// read words already renewed in this pass. Another order would give another sequence.
void Mt19937::Twist() {
    auto mix = [](uint32_t upper, uint32_t lower, uint32_t far) {
        const uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
        return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    };
    for (std::size_t k = 0; k < kN; ++k)
        state_[k] = mix(state_[k], state_[(k + 1) % kN], state_[(k + kM) % kN]);
    index_ = 0;
}

uint32_t Mt19937::Next() {
    if (index_ >= kN)
        Twist();
    uint32_t y = state_[index_++];
    // The shifts and masks scramble only the copy in y; the stored state stays as Twist() left it.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

} // namespace velmor
