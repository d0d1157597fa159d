// The loaded bitmap set of a skin with its fall-backs, and the values derived from it after
// every load (title colours, gen.bmp letters, visualization colours, plug-in colours).
#pragma once

#include "skin/Image.h"
#include "skin/SkinBitmapTable.h"
#include "skin/SkinFonts.h"
#include "skin/SkinTextFiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmor {

// Where the bitmaps come from. UI thread.
class SkinFileSource {
public:
    virtual ~SkinFileSource() = default;
    // A file of the effective skin directory; nullopt when missing (never asked for the
    // built-in skin).
    virtual std::optional<std::vector<std::uint8_t>> SkinFile(std::string_view name) = 0;
    // The program's own bitmap resource (a packed DIB or a ".bmp" file); nullopt when missing.
    virtual std::optional<std::vector<std::uint8_t>> BuiltInBitmap(int resource) = 0;
};

// The equalizer skin level: 0 disables the pressed look of the equalizer's windowshade button.
enum class EqSkinLevel { MainOnly = 0, Full = 1, Neither = 2 };

inline constexpr std::size_t kPluginColourCount = 22;
using PluginColours = std::array<Rgb, kPluginColourCount>;

class SkinBitmapSet {
public:
    // The bitmap an element draws from: a skin's file, else the built-in one; the balance falls
    // back to the volume bitmap for a skin without one; nullptr when neither could be read.
    const Image *Get(SkinBitmap id) const;
    // numbers.bmp, or nums_ex.bmp when the skin has it (then the minus cell exists).
    const Image *Digits() const { return Get(numsEx_ ? SkinBitmap::NumsEx : SkinBitmap::Numbers); }
    bool HasMinusCell() const { return numsEx_; }
    bool FromSkin(SkinBitmap id) const { return fromSkin_[Index(id)]; }
    bool BuiltInSkin() const { return builtInSkin_; }
    EqSkinLevel EqLevel() const { return eqLevel_; }

    const TitleColours &Title() const { return title_; }
    const GenLetterTable &Letters() const { return letters_; }
    const VisColours &Vis() const { return vis_; }

    // Loads every bitmap of the table. builtInSkin: only the program's own bitmaps (and the
    // built-in balance bitmap); otherwise each skin file that decodes wins, the rest fall back
    // one by one. viscolor.txt is read here too.
    static SkinBitmapSet Load(SkinFileSource &source, bool builtInSkin);

private:
    static std::size_t Index(SkinBitmap id) { return static_cast<std::size_t>(id); }

    std::array<std::optional<Image>, kSkinBitmapCount> bitmaps_;
    std::array<bool, kSkinBitmapCount> fromSkin_{};
    bool builtInSkin_ = true;
    bool numsEx_ = false;
    EqSkinLevel eqLevel_ = EqSkinLevel::Full;
    TitleColours title_;
    GenLetterTable letters_{};
    VisColours vis_ = kDefaultVisColours;
};

// The 22 colours plug-ins may use for their windows, from genex.bmp: colour i is the pixel at
// (48 + 2i, 0); when it cannot be read, is (0,198,255), or equals the pixel at (111,0), colour
// i is substituted (18 and 20 take colour 4, 19 takes 6, 21 the halved sum of 2 and 6, all others
// their default).
PluginColours ReadPluginColours(const Image *genex);
extern const PluginColours kDefaultPluginColours;

} // namespace velmor
