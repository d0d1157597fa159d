// Fuzz target for the `eq_data` band reader: any bytes, parsed without a terminator, must stay
// inside the text and give bands within 0-63 that format and parse back unchanged.
#include "core/EqData.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxInput = 4096;

void Check(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return;
    // A copy of exactly the input's size, so a read past the end is caught by ASan.
    const std::vector<char> text(data, data + size);
    velmor::EqBands bands = velmor::kDefaultEqBands;
    const int count = velmor::ParseEqData(std::string_view(text.data(), text.size()), bands);
    if (count < 0 || count > 10)
        std::abort();
    for (const std::uint8_t band : bands) {
        if (band > velmor::kEqBandMax)
            std::abort();
    }
    velmor::EqBands again = velmor::kDefaultEqBands;
    if (velmor::ParseEqData(velmor::FormatEqData(bands), again) != 10 || again != bands)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Check(data, size);
    return 0;
}

#if defined(VELMOR_FUZZ_REPLAY)
// Replays corpus files given on the command line (for builds without libFuzzer).
int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        Check(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        std::printf("%s: ok\n", argv[i]);
    }
    return 0;
}
#endif
