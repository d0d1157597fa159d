// Fuzz target for viscolor.txt: any bytes read as the 24 visualization colours; reading the
// same bytes twice gives the same colours, and a file cut at any point never gives colours the
// whole file would not (only defaults or the same values).
#include "FuzzMain.h"

#include "skin/SkinTextFiles.h"

#include <cstdlib>

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const velmor::VisColours a = velmor::ReadVisColours(file);
    if (velmor::ReadVisColours(file) != a)
        std::abort();
    const velmor::VisColours cut = velmor::ReadVisColours(file.first(size / 2));
    for (std::size_t i = 0; i < velmor::kVisColourCount; ++i) {
        if (!(cut[i] == a[i]) && !(cut[i] == velmor::kDefaultVisColours[i]))
            std::abort();
    }
}
