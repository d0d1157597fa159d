// ReplayGain for the bundled decoders: the track and album gain and peak read from a file's
// tags, the scale factor the playback settings ask for, and applying it to decoded PCM.
// Platform-free; shared by the decoder plug-ins, which then tell the host that they applied the
// playback gain themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmor {

// The four tag values, each missing when absent or unreadable.
struct ReplayGainTags {
    std::optional<double> trackGainDb;
    std::optional<double> trackPeak; // linear, 1.0 = full scale
    std::optional<double> albumGainDb;
    std::optional<double> albumPeak;
};

// "replaygain_mode": what the chosen values do.
enum class ReplayGainMode : int {
    Gain = 0,            // the gain alone
    GainNoClip = 1,      // the gain, lowered so the peak stays at full scale (the default)
    Normalize = 2,       // the peak brought to full scale, whatever the gain
    PreventClipping = 3, // no gain; only lowered where the peak exceeds full scale
};

// "replaygain_source": which pair is preferred.
enum class ReplayGainSource : int { Track = 0, Album = 1 };

// The configuration items of the playback group.
struct ReplayGainSettings {
    bool enabled = false;                              // "replaygain"
    ReplayGainMode mode = ReplayGainMode::GainNoClip;  // "replaygain_mode" (unknown: default)
    ReplayGainSource source = ReplayGainSource::Track; // "replaygain_source"
    bool preferredOnly = false;                        // "replaygain_preferred_only"
    double nonReplayGainDb = -6.0;                     // "replaygain_non_rg_gain"
};

// The settings from the raw item values (ints as stored); unknown mode or source values fall
// back to the defaults.
[[nodiscard]] ReplayGainSettings MakeReplayGainSettings(bool enabled, int mode, int source,
                                                        bool preferredOnly, double nonReplayGainDb);

// Tag texts: a gain is "[+|-]number[ ]dB" (the unit optional, any case, surrounding blanks
// allowed), -60..+60 dB; a peak is a plain number from 0.001 (-60 dB) to 100. Anything else
// is missing, so no tag can ask for more than 60 dB of gain.
[[nodiscard]] std::optional<double> ParseReplayGainDb(std::string_view text);
[[nodiscard]] std::optional<double> ParseReplayGainPeak(std::string_view text);
[[nodiscard]] ReplayGainTags ParseReplayGainTags(std::string_view trackGain,
                                                 std::string_view trackPeak,
                                                 std::string_view albumGain,
                                                 std::string_view albumPeak);

// The linear factor for a file with these tags: 1 when ReplayGain is off. The preferred pair is
// used when its value for the mode is there; else the other pair unless preferredOnly; else the
// file counts as untagged and gets the non-ReplayGain gain (its peak is unknown, so that gain
// is never limited). Clipping is prevented by the same pair's peak when it is known.
[[nodiscard]] double ReplayGainFactor(const ReplayGainTags &tags,
                                      const ReplayGainSettings &settings);

// Scales interleaved signed PCM (16, 24 or 32 bits; 8-bit unsigned around 128) in place:
// nearest integer, ties away from zero, limited to the sample range. A factor of exactly 1
// leaves the samples as they are.
void ApplyReplayGain(std::uint8_t *samples, std::size_t sampleValues, int bitsPerSample,
                     double factor);
// The same for float samples (decoders that produce floats scale before converting).
void ApplyReplayGain(float *samples, std::size_t sampleValues, double factor);

} // namespace velmor
