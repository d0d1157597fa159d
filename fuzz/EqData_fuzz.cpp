// Fuzz target for the `eq_data` band reader: any bytes, parsed without a terminator, must stay
// inside the text and give bands within 0-63 that format and parse back unchanged.
#include "FuzzMain.h"

#include "config/EqData.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>


namespace {

void Check(const std::uint8_t *data, std::size_t size) {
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

void FuzzOne(const std::uint8_t *data, std::size_t size) { Check(data, size); }
