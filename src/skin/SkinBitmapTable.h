// The skin's bitmap set: each bitmap's file name, the number of the program's own bitmap that
// stands in for it, and the size the element tables expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmor {

enum class SkinBitmap : std::uint8_t {
    Main,
    Titlebar,
    CButtons,
    ShufRep,
    PlayPaus,
    MonoSter,
    Numbers,
    NumsEx,
    Text,
    Volume,
    Balance,
    Posbar,
    Gen,
    EqMain,
    EqEx,
    Pledit,
    Video,
    GenEx,
};
inline constexpr std::size_t kSkinBitmapCount = 18;

struct SkinBitmapRow {
    SkinBitmap id;
    std::string_view file;
    int resource; // 0: none (skin only)
    int width;    // the built-in bitmap's size
    int height;
};

// In enumerator order, so kSkinBitmapTable[static_cast<size_t>(id)] is id's row.
inline constexpr SkinBitmapRow kSkinBitmapTable[] = {
    {SkinBitmap::Main, "main.bmp", 126, 275, 116},
    {SkinBitmap::Titlebar, "titlebar.bmp", 150, 344, 87},
    {SkinBitmap::CButtons, "cbuttons.bmp", 127, 136, 36},
    {SkinBitmap::ShufRep, "shufrep.bmp", 130, 92, 85},
    {SkinBitmap::PlayPaus, "playpaus.bmp", 129, 42, 9},
    {SkinBitmap::MonoSter, "monoster.bmp", 128, 58, 24},
    {SkinBitmap::Numbers, "numbers.bmp", 132, 99, 13},
    {SkinBitmap::NumsEx, "nums_ex.bmp", 0, 108, 13},
    {SkinBitmap::Text, "text.bmp", 134, 155, 74},
    {SkinBitmap::Volume, "volume.bmp", 133, 68, 433},
    {SkinBitmap::Balance, "balance.bmp", 197, 68, 433},
    {SkinBitmap::Posbar, "posbar.bmp", 135, 307, 10},
    {SkinBitmap::Gen, "gen.bmp", 250, 194, 109},
    {SkinBitmap::EqMain, "eqmain.bmp", 194, 275, 315},
    {SkinBitmap::EqEx, "eq_ex.bmp", 231, 275, 82},
    {SkinBitmap::Pledit, "pledit.bmp", 199, 280, 186},
    {SkinBitmap::Video, "video.bmp", 249, 234, 119},
    {SkinBitmap::GenEx, "genex.bmp", 252, 130, 75},
};
static_assert(std::size(kSkinBitmapTable) == kSkinBitmapCount);

constexpr const SkinBitmapRow &BitmapRow(SkinBitmap id) {
    return kSkinBitmapTable[static_cast<std::size_t>(id)];
}

// The video area's idle picture and the six built-in cursors are resources too, outside the set.
inline constexpr int kIdlePictureResource = 248;
inline constexpr int kIdlePictureWidth = 100;
inline constexpr int kIdlePictureHeight = 64;

} // namespace velmor
