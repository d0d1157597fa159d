// Fuzz target for the bitmap reader: any bytes, as a file and as a packed DIB. A decoded bitmap
// keeps to the caps, re-encodes to the same pixels, and can be drawn from at any offset (the
// sanitizers catch a read past its edge).
#include "FuzzMain.h"

#include "skin/BmpReader.h"
#include "skin/Image.h"

#include <cstdlib>

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    const auto image = velmor::DecodeBmp(std::span<const std::uint8_t>(data, size));
    if (!image)
        return;
    if (image->Width() <= 0 || image->Height() <= 0 ||
        static_cast<std::int64_t>(image->Width()) * image->Height() > velmor::kBmpMaxPixels)
        std::abort();
    const auto again = velmor::DecodeBmp(velmor::EncodeBmp24(*image));
    if (!again || !(*again == *image))
        std::abort();
    velmor::Image target(64, 64);
    const int dx = size > 0 ? data[0] % 80 - 40 : 0;
    const int dy = size > 1 ? data[1] % 80 - 40 : 0;
    velmor::Blit(target.View(), dx, dy, *image, -dy, -dx, 100, 100);
    velmor::StretchBlit(target.View(), dy, dx, 70, 30, *image, dx, dy, 23, 41);
}
