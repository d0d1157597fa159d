// Loading the bitmap set with its fall-back rules, and the plug-in colours of genex.bmp.
#include "skin/SkinBitmapSet.h"

#include "skin/BmpReader.h"

namespace velmor {
namespace {

// Missing bytes and bytes that do not decode both come back as nullopt, so Load treats the two
// cases alike.
std::optional<Image> Decode(const std::optional<std::vector<std::uint8_t>> &bytes) {
    if (!bytes)
        return std::nullopt;
    return DecodeBmp(*bytes);
}

} // namespace

const PluginColours kDefaultPluginColours = {{
    {0, 0, 0},       {0, 255, 0},     {36, 36, 60},    {57, 56, 66},    {255, 255, 255},
    {132, 148, 165}, {0, 0, 198},     {72, 72, 120},   {255, 255, 255}, {108, 108, 180},
    {36, 36, 60},    {18, 18, 30},    {36, 36, 60},    {36, 36, 60},    {36, 36, 60},
    {121, 130, 150}, {78, 88, 110},   {36, 36, 60},    {255, 255, 255}, {0, 0, 180},
    {0, 255, 0},     {0, 0, 128},
}};

// The pointer refers to storage inside this set, so it must not be used after the set is
// destroyed.
const Image *SkinBitmapSet::Get(SkinBitmap id) const {
    const std::optional<Image> &bitmap = bitmaps_[Index(id)];
    return bitmap ? &*bitmap : nullptr;
}

SkinBitmapSet SkinBitmapSet::Load(SkinFileSource &source, bool builtInSkin) {
    SkinBitmapSet set;
    set.builtInSkin_ = builtInSkin;
    for (const SkinBitmapRow &row : kSkinBitmapTable) {
        const std::size_t i = Index(row.id);
        if (!builtInSkin) {
            set.bitmaps_[i] = Decode(source.SkinFile(row.file));
            // Set only when the skin's own file decoded. A fall-back bitmap leaves it false, and
            // the choices after the loop depend on that difference.
            set.fromSkin_[i] = set.bitmaps_[i].has_value();
            if (set.bitmaps_[i])
                continue;
            // A skin without its own balance bitmap shows the volume bitmap's stripes.
            if (row.id == SkinBitmap::Balance) {
                // Copies what the volume slot holds at this moment, be it the skin's or the
                // built-in bitmap, so the volume row must come before the balance row in the
                // table. The continue keeps the built-in balance bitmap from replacing it.
                set.bitmaps_[i] = set.bitmaps_[Index(SkinBitmap::Volume)];
                continue;
            }
        }
        if (row.resource != 0)
            set.bitmaps_[i] = Decode(source.BuiltInBitmap(row.resource));
    }
    set.numsEx_ = set.fromSkin_[Index(SkinBitmap::NumsEx)];
    // No fromSkin_ flag is set for the built-in skin, so without this case it would end up as
    // Neither.
    if (builtInSkin) {
        set.eqLevel_ = EqSkinLevel::Full;
    } else if (set.fromSkin_[Index(SkinBitmap::EqEx)]) {
        set.eqLevel_ = EqSkinLevel::Full;
    } else {
        set.eqLevel_ = set.fromSkin_[Index(SkinBitmap::EqMain)] ? EqSkinLevel::MainOnly
                                                                : EqSkinLevel::Neither;
    }
    // These derivations read the final bitmaps through Get, fall-backs included, so they have to
    // follow the loop.
    set.title_ = DeriveTitleColours(set.Get(SkinBitmap::Text));
    set.letters_ = ScanGenLetters(set.Get(SkinBitmap::Gen));
    if (!builtInSkin) {
        // The span passed on only views these bytes, so they are kept in a local that outlives the
        // call. The built-in skin skips this and keeps the default colours.
        const auto vis = source.SkinFile("viscolor.txt");
        set.vis_ = ReadVisColours(vis ? std::optional<std::span<const std::uint8_t>>(*vis)
                                      : std::nullopt);
    }
    return set;
}

PluginColours ReadPluginColours(const Image *genex) {
    PluginColours colours{};
    // When the bitmap is missing or too narrow for this pixel there is no marker, and only the
    // fixed colour below counts as unset.
    const std::optional<Rgb> marker = genex ? genex->PixelAt(111, 0) : std::nullopt;
    for (std::size_t i = 0; i < kPluginColourCount; ++i) {
        const std::optional<Rgb> p =
            genex ? genex->PixelAt(48 + 2 * static_cast<int>(i), 0) : std::nullopt;
        const bool usable = p && !(*p == Rgb{0, 198, 255}) && !(marker && *p == *marker);
        if (usable) {
            colours[i] = *p;
            continue;
        }
        // Ascending order matters: colours 2, 4 and 6 are already settled, from the bitmap or the
        // defaults, when 18 to 21 borrow them. With no genex, 18 and 20 become (255,255,255).
        switch (i) {
        case 18:
        case 20:
            colours[i] = colours[4];
            break;
        case 19:
            colours[i] = colours[6];
            break;
        case 21:
            // Each channel is halved before adding, so the sum fits a byte: 255 and 255 give 127 +
            // 127 = 254.
            colours[i] = {static_cast<std::uint8_t>(colours[2].r / 2 + colours[6].r / 2),
                          static_cast<std::uint8_t>(colours[2].g / 2 + colours[6].g / 2),
                          static_cast<std::uint8_t>(colours[2].b / 2 + colours[6].b / 2)};
            break;
        default:
            colours[i] = kDefaultPluginColours[i];
            break;
        }
    }
    return colours;
}

} // namespace velmor
