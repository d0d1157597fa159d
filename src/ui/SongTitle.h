// The main window's song title: the text built from the current title, its length and its
// playlist number; its width in either font; the scroll period and the string drawn; and the
// cells of the bitmap-font drawing. Widths in skin pixels.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::ui {

inline constexpr std::u16string_view kTitleSeparator = u"  ***  ";
// Texts narrower than this stand still.
inline constexpr int kTitleStillWidth = 147;
inline constexpr int kBitmapCharWidth = 5;
// Pixels per automatic scroll step, and ticks without scrolling after a drag or a hint.
inline constexpr int kTitleScrollStep = 5;
inline constexpr int kTitleScrollPauseTicks = 10;

struct SongTitleInput {
    std::u16string_view title;
    int lengthSeconds = -1; // below 0: no length known
    int playlistIndex = -1; // 0-based; shown as index + 1
    bool isCurrentItemTitle = false;
    bool numbered = true; // "dotitlenum"
    std::u16string_view productName;
    std::u16string_view version;
};
[[nodiscard]] std::u16string BuildSongTitle(const SongTitleInput &in);

// Measures text in the small TrueType font (UI thread; the skin's font may change on reload).
class TitleMeasure {
public:
    virtual ~TitleMeasure() = default;
    [[nodiscard]] virtual int Width(std::u16string_view text) = 0;
};
[[nodiscard]] inline int BitmapTitleWidth(std::u16string_view text) {
    return static_cast<int>(text.size()) * kBitmapCharWidth;
}

// A title ready for scrolling. A still title draws its text at offset 0. A scrolling one
// draws text + separator + text, and every offset is brought into [0, period): the string then
// always reaches from the area's left edge at least as far as one whole text width.
class TitleScroll {
public:
    TitleScroll() = default;
    TitleScroll(std::u16string text, int textWidth, int separatorWidth);

    [[nodiscard]] bool Scrolls() const { return period_ > 0; }
    [[nodiscard]] int Period() const { return period_; }
    [[nodiscard]] const std::u16string &Drawn() const { return drawn_; }
    // Any offset (negative after a drag to the right) into [0, period); 0 when still.
    [[nodiscard]] int Normalize(long long offset) const;

private:
    std::u16string drawn_;
    int period_ = 0;
};

// The bitmap-font drawing of a drawn string at an offset: characters from x 111, 5 pixels
// apart, from index offset / 5 with the first offset % 5 columns cut, ending at x 265; a text
// that ends earlier leaves the rest to the padding column. Never reads past the string.
struct BitmapGlyph {
    int x;             // target x of the first column drawn
    std::size_t index; // the character in the string
    int firstColumn;   // columns of the 5-wide cell skipped on the left
    int width;         // columns drawn
    friend bool operator==(const BitmapGlyph &, const BitmapGlyph &) = default;
};
struct BitmapTitleLayout {
    std::vector<BitmapGlyph> glyphs;
    int padFrom = 0; // x from which the 1x6 padding column fills up to kTitleRight
};
inline constexpr int kTitleLeft = 111;
inline constexpr int kTitleRight = 265; // exclusive
inline constexpr int kBitmapTitleY = 27;
[[nodiscard]] BitmapTitleLayout LayoutBitmapTitle(std::u16string_view drawn, int offset);

} // namespace velmor::ui
