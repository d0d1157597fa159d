// Building, measuring and laying out the song title.
#include "ui/SongTitle.h"

#include <algorithm>
#include <string>

namespace velmor::ui {
namespace {

// Turns a song's details into the title text, then into something that can be scrolled and drawn.
// BuildSongTitle composes the string, TitleScroll decides from its measured width whether it moves
// and fixes the period, and LayoutBitmapTitle cuts a drawn string into character cells at a given
// offset. The layout only clamps negative offsets and does not wrap, so wrapping with Normalize
// has to come first.
void AppendNumber(std::u16string &out, long long value, int minDigits = 1) {
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
    } while (v != 0);
    while (static_cast<int>(digits.size()) < minDigits)
        digits.insert(digits.begin(), u'0');
    if (negative)
        out += u'-';
    out += digits;
}

} // namespace

std::u16string BuildSongTitle(const SongTitleInput &in) {
    std::u16string out;
    if (in.title.empty()) {
        out.append(in.productName);
        out += u' ';
        out.append(in.version);
        return out;
    }
    const long long number = static_cast<long long>(in.playlistIndex) + 1;
    // Without a length there is no time suffix, and the number depends on isCurrentItemTitle
    // alone; the numbered setting is not consulted here.
    if (in.lengthSeconds < 0) {
        if (in.isCurrentItemTitle) {
            AppendNumber(out, number);
            out += u". ";
        }
        out.append(in.title);
        return out;
    }
    if (in.numbered) {
        AppendNumber(out, number);
        out += u". ";
    }
    out.append(in.title);
    out += u" (";
    // Minutes are not carried into hours: 125 seconds gives "2:05" and 3725 gives "62:05".
    AppendNumber(out, in.lengthSeconds / 60);
    out += u':';
    AppendNumber(out, in.lengthSeconds % 60, 2);
    out += u')';
    return out;
}

TitleScroll::TitleScroll(std::u16string text, int textWidth, int separatorWidth) {
    if (textWidth < kTitleStillWidth) {
        drawn_ = std::move(text);
        return;
    }
    // A separator that measures nothing still leaves a period of at least the text width.
    period_ = textWidth + (separatorWidth > 0 ? separatorWidth : 0);
    drawn_.reserve(text.size() * 2 + kTitleSeparator.size());
    drawn_.append(text);
    drawn_.append(kTitleSeparator);
    drawn_.append(text);
}

int TitleScroll::Normalize(long long offset) const {
    if (period_ <= 0)
        return 0;
    long long r = offset % period_;
    // The remainder keeps the sign of the offset, so with period 160 an offset of -3 leaves -3 and
    // becomes 157.
    if (r < 0)
        r += period_;
    return static_cast<int>(r);
}

BitmapTitleLayout LayoutBitmapTitle(std::u16string_view drawn, int offset) {
    BitmapTitleLayout layout;
    if (offset < 0)
        offset = 0;
    // Offset 7 starts at character 1 with 2 columns cut: 3 columns land at x 111 and the next
    // character at 114.
    std::size_t index = static_cast<std::size_t>(offset / kBitmapCharWidth);
    int cut = offset % kBitmapCharWidth;
    int x = kTitleLeft;
    for (; index < drawn.size() && x < kTitleRight; ++index) {
        const int columns = kBitmapCharWidth - cut;
        // A character that starts in the last cell's room is cut at the right edge.
        const int width = x >= kTitleRight - kBitmapCharWidth ? std::min(columns, kTitleRight - x)
                                                              : columns;
        layout.glyphs.push_back({x, index, cut, width});
        x += width;
        cut = 0;
        if (width < columns)
            break;
    }
    layout.padFrom = x;
    return layout;
}

} // namespace velmor::ui
