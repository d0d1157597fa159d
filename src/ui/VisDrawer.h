// The built-in spectrum analyser and oscilloscope, drawn as palette indices into the 8-bit
// visualization surface in each of its four area sizes, with the bar falloff and peak dots kept
// per column between calls.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ui/MainGeometry.h"
#include "ui/MainSettings.h"

namespace velmor::ui {

inline constexpr int kVisSurfaceWidth = 152;
inline constexpr int kVisSurfaceHeight = 32;
inline constexpr int kVisColumns = 75;
// The colour indices of the visualization palette (24 colours).
inline constexpr std::uint8_t kVisBackground = 0;
inline constexpr std::uint8_t kVisGrid = 1;
inline constexpr std::uint8_t kVisPeak = 23;
inline constexpr std::uint8_t kVisScope = 18;

// The 152x32 8-bit surface, stored bottom-up (memory row 0 is the bottom line of the picture).
// An area is drawn at the picture's top-left corner; its row 0 is the area's bottom line.
struct VisSurface {
    std::array<std::uint8_t, kVisSurfaceWidth * kVisSurfaceHeight> pixels{};

    // The pixel at column x of the area's row `row` (counted from its bottom line) for an
    // area `height` lines tall.
    [[nodiscard]] static constexpr std::size_t Index(int x, int row, int height) {
        return static_cast<std::size_t>((kVisSurfaceHeight - height + row) * kVisSurfaceWidth + x);
    }
    [[nodiscard]] std::uint8_t At(int x, int row, int height) const {
        return pixels[Index(x, row, height)];
    }
    void Put(int x, int row, int height, std::uint8_t colour) {
        pixels[Index(x, row, height)] = colour;
    }
};

// The style settings as the drawing reads them.
struct VisStyle {
    int mode = 1;           // "sa": 1 analyser, 2 oscilloscope; anything else draws nothing
    int fire = 4;           // "safire"
    int falloff = 2;        // "safalloff"
    bool peaks = true;      // "sa_peaks"
    int peakFalloff = 1;    // "sa_peak_falloff"
    [[nodiscard]] static VisStyle From(const MainSettings &settings);
};

enum class AnalyserStyle : int { Normal = 0, Fire = 1, Line = 2 };
enum class ScopeStyle : int { Dots = 0, Lines = 1, Solid = 2 };

// The analysis thread draws; the caller guards the surface (the skin's locks) and decides
// beforehand whether anything is to be drawn at all (mode, play state, visible windows).
class VisDrawer {
public:
    // data: the analyser's 75 levels (unsigned) or the oscilloscope's 75 samples (signed),
    // or empty to clear. Shorter data counts as zeros beyond its end. The falloffs advance on
    // every call; only a call with draw set writes the area.
    void DrawVisualization(std::span<const std::uint8_t> data, bool draw, VisArea area,
                           const VisStyle &style, VisSurface &surface);

    [[nodiscard]] int BarLevel(int column) const { return bar_[column]; }
    [[nodiscard]] int PeakLevel(int column) const { return peak_[column]; }

private:
    // Advances the falloff of one column with the new value; returns the bar height 0-15.
    int Advance(int column, int value, int fallSpeed);
    void FallPeak(int column, float acceleration);

    std::array<int, kVisColumns> bar_{};  // 16 x height
    std::array<int, kVisColumns> peak_{}; // 256 x height
    std::array<float, kVisColumns> speed_{};
};

} // namespace velmor::ui
