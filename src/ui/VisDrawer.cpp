// The built-in visualization's drawing rules for the four area sizes.
#include "ui/VisDrawer.h"

#include <algorithm>
#include <cstdlib>

namespace velmor::ui {
namespace {

// Draws one block of analyser or oscilloscope values into a surface and carries the falling bars
// and peaks from call to call. DrawVisualization picks the layout by area; for each analyser
// column it runs Advance, draws, then runs FallPeak, so a peak is shown before it drops. The state
// in bar_, peak_ and speed_ is shared by all area sizes and moves once per call, which makes the
// fall rates depend on how often it is called. With draw false the analyser state still advances
// and only the pixels are left out.
constexpr int kFallSpeeds[] = {3, 6, 12, 16, 32};
constexpr float kPeakAccelerations[] = {1.05f, 1.1f, 1.2f, 1.4f, 1.6f};
constexpr float kPeakStartSpeed = 3.0f;
constexpr int kThinBands = 32; // "safire" bit 5
constexpr int kNormalWidth = 76;
constexpr int kNormalHeight = 16;
constexpr std::size_t kDataBytes = 80; // 75 values and the zero bytes behind them

// The normal-size picture, row 0 at the bottom; double size doubles it.
struct NormalPicture {
    std::array<std::uint8_t, kNormalWidth * kNormalHeight> px{};
    void Put(int x, int row, std::uint8_t c) { px[static_cast<std::size_t>(row * kNormalWidth + x)] = c; }
    [[nodiscard]] std::uint8_t At(int x, int row) const {
        return px[static_cast<std::size_t>(row * kNormalWidth + x)];
    }
};

AnalyserStyle AnalyserStyleOf(int fire) {
    // Bits 0-1 choose the bar style and bits 2-3 the scope style, so a value of 6 means Line bars
    // and Lines scope. The unused pattern 3 falls back to the default in both.
    switch (fire & 3) {
    case 1:
        return AnalyserStyle::Fire;
    case 2:
        return AnalyserStyle::Line;
    default:
        return AnalyserStyle::Normal;
    }
}

ScopeStyle ScopeStyleOf(int fire) {
    switch ((fire >> 2) & 3) {
    case 1:
        return ScopeStyle::Lines;
    case 2:
        return ScopeStyle::Solid;
    default:
        return ScopeStyle::Dots;
    }
}

// The bar colour of a row: scaledRow is the row in 0-15 terms, h the bar height in 0-15.
std::uint8_t BarColour(AnalyserStyle style, int h, int scaledRow) {
    // Normal ties the colour to the row, from 17 at the bottom to 2 at row 15. Fire counts from
    // the bar's top, so the row h - 1 gets 3 whatever the height. Line gives the whole bar one
    // colour chosen by its height.
    switch (style) {
    case AnalyserStyle::Normal:
        return static_cast<std::uint8_t>(17 - scaledRow);
    case AnalyserStyle::Fire:
        return static_cast<std::uint8_t>(h + 2 - scaledRow);
    case AnalyserStyle::Line:
        return static_cast<std::uint8_t>(17 - h);
    }
    return 0;
}

int Mean4(const std::uint8_t *d) { return (d[0] + d[1] + d[2] + d[3]) / 4; }

// Calls put(row) for the rows an oscilloscope column covers: its value v, the previous
// column's value p (lines), and the middle row (solid; strictly above it starts one higher in
// normal size, where the middle is the boundary between rows 7 and 8).
template <typename Put>
void ScopeRows(ScopeStyle style, int v, int p, int middle, bool normalSize, Put put) {
    int from = v;
    int to = v;
    switch (style) {
    case ScopeStyle::Dots:
        break;
    case ScopeStyle::Lines:
        if (v >= p) {
            // The previous column already covers row p, so a falling line stops one short of it:
            // from 10 to 6 draws rows 6 to 9, while rising from 6 to 10 draws 6 to 10.
            from = p;
        } else {
            to = p - 1;
        }
        break;
    case ScopeStyle::Solid:
        if (normalSize) {
            if (v > middle) {
                from = middle + 1;
            } else {
                to = middle;
            }
        } else if (v < middle) {
            to = middle;
        } else {
            from = middle;
        }
        break;
    }
    for (int row = from; row <= to; ++row)
        put(row);
}

} // namespace

VisStyle VisStyle::From(const MainSettings &settings) {
    return {settings.sa, settings.safire, settings.safalloff, settings.sa_peaks != 0,
            settings.sa_peak_falloff};
}

// Returns the height to show, 0 to 15, for one column. bar_ holds it in sixteenths: a higher value
// is taken at once, a lower one lets the bar sink by fallSpeed. With bar 160, value 4 and speed 12
// the bar becomes 148 and the height 9.
int VisDrawer::Advance(int column, int value, int fallSpeed) {
    int h = std::min(value, 15);
    int &bar = bar_[static_cast<std::size_t>(column)];
    if (16 * h < bar) {
        bar -= fallSpeed;
        h = bar >> 4; // arithmetic: a level below 0 gives a negative height
    } else {
        bar = 16 * h;
    }
    bar = std::max(bar, 0);
    h = std::max(h, 0);
    int &peak = peak_[static_cast<std::size_t>(column)];
    // Peaks are kept in 1/256 of a level. Equality counts too, so a peak resting at 0 over an
    // empty bar has its speed reset on each call instead of growing without limit.
    if (256 * h >= peak) {
        peak = 256 * h;
        speed_[static_cast<std::size_t>(column)] = kPeakStartSpeed;
    }
    return h;
}

void VisDrawer::FallPeak(int column, float acceleration) {
    const std::size_t c = static_cast<std::size_t>(column);
    peak_[c] = std::max(peak_[c] - static_cast<int>(speed_[c]), 0);
    speed_[c] *= acceleration;
}

void VisDrawer::DrawVisualization(std::span<const std::uint8_t> data, bool draw, VisArea area,
                                  const VisStyle &style, VisSurface &surface) {
    std::array<std::uint8_t, kDataBytes> d{};
    // Short input leaves zeros behind it and longer input is cut. The spare bytes let the last
    // group of four read past the final value, so three closing values of 12 average to 9.
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), kVisColumns), d.begin());
    const bool hasData = !data.empty();
    const bool thick = (style.fire & kThinBands) == 0;
    const int fall = kFallSpeeds[std::clamp(style.falloff, 0, 4)];
    const float acceleration = kPeakAccelerations[std::clamp(style.peakFalloff, 0, 4)];
    const AnalyserStyle barStyle = AnalyserStyleOf(style.fire);
    const ScopeStyle scopeStyle = ScopeStyleOf(style.fire);
    // The scope reads the bytes as signed, so 250 means -6; the analyser uses the same bytes
    // unsigned.
    const auto sample = [&](int i) { return static_cast<int>(static_cast<std::int8_t>(d[static_cast<std::size_t>(i)])); };

    if (area == VisArea::Normal || area == VisArea::Double) {
        const bool doubled = area == VisArea::Double;
        NormalPicture pic;
        for (int row = 0; row < kNormalHeight; row += 2) {
            for (int x = 0; x < kNormalWidth; x += 2)
                pic.Put(x, row, kVisGrid);
        }
        // Empty input drops the bars at once but leaves peaks and their speeds as they were; the
        // grid is still drawn.
        if (!hasData) {
            bar_.fill(0);
        } else if (style.mode == 1) {
            for (int i = 0; i < kVisColumns; ++i) {
                // Four neighbouring columns share one average: column 6 uses values 4 to 7.
                const int v = thick ? Mean4(&d[static_cast<std::size_t>(4 * (i / 4))])
                                    : d[static_cast<std::size_t>(i)];
                const int h = Advance(i, v, fall);
                // The fourth column of a thick bar stays blank as a gap, yet its state is advanced
                // like the others, so a change to thin bands finds it current.
                if (draw && !(thick && i % 4 == 3)) {
                    for (int row = 0; row < h; ++row)
                        pic.Put(i, row, BarColour(barStyle, h, row));
                    // The dot sits just above a bar at its peak: height 10 fills rows 0 to 9 and
                    // the dot goes to row 10.
                    const int p = std::clamp(peak_[static_cast<std::size_t>(i)] / 256, 0, 15);
                    // At double size the dots of the bottom row are not drawn.
                    if (style.peaks && (!doubled || p >= 1))
                        pic.Put(i, p, kVisPeak);
                }
                FallPeak(i, acceleration);
            }
        } else if (style.mode == 2 && draw) {
            int previous = 0;
            for (int i = 0; i < kVisColumns; ++i) {
                const int v = std::clamp(sample(i) + 8, 0, 15);
                // The colour follows the distance from the centre: v of 8 or 9 uses kVisScope
                // itself, 0 uses the entry 4 above it.
                const auto colour = static_cast<std::uint8_t>(kVisScope + std::abs(v / 2 - 4));
                ScopeRows(scopeStyle, v, i == 0 ? v : previous, 7, true,
                          [&](int row) { pic.Put(i, row, colour); });
                previous = v;
            }
        }
        // Leaving only here lets the analyser state advance even when nothing is drawn.
        if (!draw)
            return;
        for (int row = 0; row < kNormalHeight; ++row) {
            for (int x = 0; x < kNormalWidth; ++x) {
                const std::uint8_t c = pic.At(x, row);
                if (!doubled) {
                    surface.Put(x, row, kNormalHeight, c);
                    continue;
                }
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx)
                        surface.Put(2 * x + dx, 2 * row + dy, 2 * kNormalHeight, c);
                }
            }
        }
        return;
    }

    // Windowshade: 38x5 from every other column's arrays, or 76x10 from all of them.
    const bool small = area == VisArea::Shade;
    const PixelSize size = VisAreaSize(area);
    const int rows = size.height;
    if (draw) {
        for (int row = 0; row < rows; ++row) {
            for (int x = 0; x < size.width; ++x)
                surface.Put(x, row, rows, kVisBackground);
        }
    }
    if (!hasData) {
        bar_.fill(0);
        return;
    }
    if (style.mode == 1) {
        const int columns = small ? 37 : kVisColumns;
        for (int i = 0; i < columns; ++i) {
            // The small strip uses the even state slots, 0 to 72, so bars carry on from the same
            // horizontal place when the area size changes.
            const int column = small ? 2 * i : i;
            int v = 0;
            if (!small) {
                v = thick ? Mean4(&d[static_cast<std::size_t>(4 * (i / 4))])
                          : d[static_cast<std::size_t>(i)];
            } else if (thick) {
                // Bars 4 to 7 all average values 8 to 11, the data at twice their position.
                v = Mean4(&d[static_cast<std::size_t>(2 * (i - i % 4))]);
            } else {
                v = (d[static_cast<std::size_t>(2 * i)] + d[static_cast<std::size_t>(2 * i + 1)]) / 2;
            }
            const int h = Advance(column, v, fall);
            if (draw && !(thick && i % 4 == 3)) {
                // Heights are scaled from 15 levels to the strip's rows: in 5 rows, height 10
                // fills 3 and height 2 fills none.
                const int shown = std::min(h * rows / 15, rows);
                for (int row = 0; row < shown; ++row)
                    surface.Put(i, row, rows, BarColour(barStyle, h, row * 15 / rows));
                if (style.peaks) {
                    // 3840 is 256 * 15, a full peak. That would land on the row above the strip,
                    // hence the cap at rows - 1.
                    const int p = std::min(peak_[static_cast<std::size_t>(column)] * rows / 3840,
                                           rows - 1);
                    surface.Put(i, p, rows, kVisPeak);
                }
            }
            FallPeak(column, acceleration);
        }
    } else if (style.mode == 2 && draw) {
        const int columns = small ? 38 : kVisColumns;
        const int middle = small ? 2 : 4;
        int previous = 0;
        for (int i = 0; i < columns; ++i) {
            const int s = sample(small ? 2 * i : i);
            // Maps -8 to 7 onto the rows: with 5 rows, 0 gives row 2 and 7 gives row 4. Samples
            // outside that range are held at the edge rows.
            const int v = std::clamp((s * rows + 8 * rows) / 16, 0, rows - 1);
            // The first column passes its own value as the previous one, so a line does not start
            // from row 0.
            ScopeRows(scopeStyle, v, i == 0 ? v : previous, middle, false,
                      [&](int row) { surface.Put(i, row, rows, kVisScope); });
            previous = v;
        }
    }
}

} // namespace velmor::ui
