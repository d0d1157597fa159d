// Parsing and formatting of the `eq_data` band string; see EqData.h.
#include "config/EqData.h"

namespace velmor {

int ParseEqData(std::string_view text, EqBands &bands) {
    std::size_t pos = 0;
    int count = 0;
    while (count < static_cast<int>(bands.size())) {
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
            break;
        int value = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            // Once past the top band value the rest of the run cannot bring it back.
            if (value <= kEqBandMax)
                value = value * 10 + (text[pos] - '0');
        }
        bands[static_cast<std::size_t>(count++)] =
            static_cast<std::uint8_t>(value > kEqBandMax ? kEqBandMax : value);
        if (pos < text.size())
            ++pos; // the separator, whatever it is
    }
    return count;
}

std::string FormatEqData(const EqBands &bands) {
    std::string text;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (i > 0)
            text.push_back(',');
        text += std::to_string(bands[i]);
    }
    return text;
}

} // namespace velmor
