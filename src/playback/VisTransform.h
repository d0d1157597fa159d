// The computations behind the visualization data: the 512-point transform and its tables, the
// built-in analyser's 75-band spectrum and 75-point oscilloscope, the level meter, and the vis
// block handed to visualization plug-ins. Platform-free and stateless apart from the level and
// DC-blocker state the callers own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmor {

inline constexpr int kVisFftSize = 512;
inline constexpr int kVisBins = 256;
inline constexpr int kVisPoints = 576;          // samples per channel in one vis call
inline constexpr int kAnalyzerBands = 75;       // spectrum bands and oscilloscope points
inline constexpr int kAnalyzerFrameBytes = 150; // spectrum, then oscilloscope

// Computed once, on first use.
struct VisTables {
    std::array<std::uint16_t, kVisFftSize> bitReverse; // 9-bit reversal
    std::array<float, kVisFftSize> window;             // Hann: 0.5 - 0.5 cos(2 pi i / 512)
    std::array<float, kVisBins> twiddleRe, twiddleIm;  // k: cos, -sin of 2 pi bitrev(2k) / 512
};
[[nodiscard]] const VisTables &GetVisTables();

// In-place radix-2 transform of 512 complex points (stages of half-size 256 down to 1, one
// twiddle per group). The result is in bit-reversed order: bin k is element bitReverse[k].
void VisFft(float *re, float *im);
// |X(k)| * scale for bins 0..255 of a transformed array.
void VisMagnitudes(const float *re, const float *im, float scale, float *out);

// 2^x as the analyser computes it: 2^n (1 + f (0.66023 + 0.33977 f)) with n = (nearest
// integer to 2x - 0.5) >> 1 and f = x - n.
[[nodiscard]] double AnalyzerExp2(double x);
// Band edge k (0..75) on the bin axis: 1 + (255 / 2^6.25) (2^(k/12) - 1).
[[nodiscard]] double AnalyzerBandEdge(int k);
// The 75 bands from 256 bin magnitudes: each band sums the bins between its edges, the whole
// bins by their magnitude, the partial first and last bins by the Catmull-Rom interpolation at
// the band's edge times the fraction of the bin covered (a band inside one bin: the
// interpolation at its lower edge times its width). Bins at or beyond 255 count as 0 for the
// interpolation. Each value is the sum limited to 0..255, to the nearest integer.
void AnalyzerSpectrumBands(const float *magnitudes, std::uint8_t *bands);

// The whole spectrum of one analyser frame: 512 points of (left + right) windowed, transformed,
// magnitudes times scale, bands.
void AnalyzerSpectrum(const float *left, const float *right, float scale, std::uint8_t *bands);
// The same from the 512 sums left[i] + right[i] already made.
void AnalyzerSpectrumOfSums(const float *sums, float scale, std::uint8_t *bands);

// Reads one sample as the most significant byte, signed (8-bit: x - 128).
[[nodiscard]] int SampleTopByte(const std::uint8_t *samples, std::size_t index, int bitsPerSample);
// One sample as a float: 8-bit (x - 128) / 128, 16-bit x / 32768, 24-bit as the equalizer.
[[nodiscard]] float SampleToFloat(const std::uint8_t *samples, std::size_t index,
                                  int bitsPerSample);

// The 75-point oscilloscope of 576 interleaved samples: point i is the mean over the channels
// of the top bytes at sample floor(i * 576 / 75), divided by 8, to the nearest integer.
void AnalyzerOscilloscope(const std::uint8_t *samples, int channels, int bitsPerSample,
                          std::int8_t *points);

// The level meter's running state: attack and release per sample from the rate.
struct LevelMeter {
    float attack = 0.003f, release = 0.0005f;
    float level[2] = {0, 0};
    void SetRate(int rateHz);
    // Runs over 576 samples of the first two channels (mono feeds both) and returns the bytes
    // to store: level x 5 with ReplayGain on, x 2.5 otherwise, truncated and limited to 255.
    std::array<std::uint8_t, 2> Run(const std::uint8_t *samples, int channels, int bitsPerSample,
                                    bool replayGain);
};

// Builds the vis block for a module wanting spectrumChannels and waveformChannels (0..2 each)
// from 576 interleaved samples: (spectrumChannels + waveformChannels) x 576 bytes into out.
void BuildVisBlock(const std::uint8_t *samples, int channels, int bitsPerSample,
                   int spectrumChannels, int waveformChannels, std::uint8_t *out);

} // namespace velmor
