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

// Defined by the target: checks one input; aborts on a broken invariant.
void FuzzOne(const std::uint8_t *data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzOne(data, size);
    return 0;
}

#if defined(VELMOR_FUZZ_REPLAY)
int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        FuzzOne(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        std::printf("%s: ok\n", argv[i]);
    }
    return 0;
}
#endif
