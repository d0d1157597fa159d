// The entry shared by every fuzz target: each target defines FuzzOne, and this file gives it
// libFuzzer's entry point and, with VELMOR_FUZZ_REPLAY, a plain main() that replays corpus
// files (for builds without libFuzzer, such as the mingw one under Wine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// The target's input cap in bytes: the build passes the same number to libFuzzer as -max_len,
// so the runs explore inputs up to it (libFuzzer's own default is 4 KiB).
#ifndef VELMOR_FUZZ_MAX_LEN
#error "a fuzz target is built with its input cap (velmor_fuzz(... MAX_LEN n ...))"
#endif
inline constexpr std::size_t kFuzzMaxInput = VELMOR_FUZZ_MAX_LEN;

// Defined by the target: checks one input of at most kFuzzMaxInput bytes; aborts on a broken
// invariant.
void FuzzOne(const std::uint8_t *data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size <= kFuzzMaxInput)
        FuzzOne(data, size);
    return 0;
}

#if defined(VELMOR_FUZZ_REPLAY)
int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        if (bytes.size() <= kFuzzMaxInput)
            FuzzOne(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        std::printf("%s: ok\n", argv[i]);
    }
    return 0;
}
#endif
