// Tag parsing, the choice of gain and peak, and the scaling.
#include "media/ReplayGain.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace velmor {
namespace {

// Turns the ReplayGain texts of a file's tags into optional numbers, picks one gain and peak pair
// by the settings, and turns that into one linear factor for the samples. The order is parsing,
// then ReplayGainFactor, then ApplyReplayGain on each buffer; no state is kept between calls. The
// limits below are enforced while parsing, and the later steps rely on them: ReplayGainFactor
// divides by a peak without testing it for zero.
constexpr double kMaxGainDb = 60;
constexpr double kMaxPeak = 100;
constexpr double kMinPeak = 0.001; // -60 dB: a quieter peak would ask for more than 60 dB

// Trailing NULs are cut along with blanks, so a value that still carries its terminator parses; a
// leading NUL is kept and makes the number invalid.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// On success rest views what follows the number, and the caller decides whether that is allowed.
// On failure rest is untouched, so callers test the result first.
std::optional<double> ParseNumber(std::string_view s, std::string_view &rest) {
    // std::from_chars takes a minus sign but no plus sign, so the plus is removed by hand.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    // Keeps out the words "inf" and "nan", which from_chars would accept; "-inf" gets past this
    // test and is caught by isfinite below.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' ||
                       s.front() == '.'))
        return std::nullopt;
    double value = 0;
    // Fixed notation leaves an exponent unread: "1e5" gives 1 with "e5" in rest, which both
    // callers refuse.
    const auto [end, error] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (error != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    rest = s.substr(static_cast<std::size_t>(end - s.data()));
    return value;
}

struct Pick {
    std::optional<double> gainDb;
    std::optional<double> peak;
};

// The pair of one source, and whether it has what the mode needs.
Pick PairOf(const ReplayGainTags &tags, ReplayGainSource source) {
    return source == ReplayGainSource::Album ? Pick{tags.albumGainDb, tags.albumPeak}
                                             : Pick{tags.trackGainDb, tags.trackPeak};
}

// Tells whether the pair has the one value the mode cannot do without. GainNoClip needs only the
// gain; without a peak it acts like Gain.
bool Usable(const Pick &pick, ReplayGainMode mode) {
    switch (mode) {
    case ReplayGainMode::Gain:
    case ReplayGainMode::GainNoClip:
        return pick.gainDb.has_value();
    case ReplayGainMode::Normalize:
    case ReplayGainMode::PreventClipping:
        return pick.peak.has_value();
    }
    return false;
}

// Clamps while still in double, because converting a double outside the range of T is undefined
// behaviour.
template <class T> T Limited(double v, double lo, double hi) {
    return static_cast<T>(std::clamp(v, lo, hi));
}

} // namespace

ReplayGainSettings MakeReplayGainSettings(bool enabled, int mode, int source, bool preferredOnly,
                                          double nonReplayGainDb) {
    ReplayGainSettings s;
    s.enabled = enabled;
    // Checked before the cast, so s.mode never holds a value outside the enum; otherwise the
    // struct's default stays.
    if (mode >= 0 && mode <= 3)
        s.mode = static_cast<ReplayGainMode>(mode);
    if (source == 0 || source == 1)
        s.source = static_cast<ReplayGainSource>(source);
    s.preferredOnly = preferredOnly;
    // NaN would pass through std::clamp unchanged, so a non-finite value leaves the default of -6
    // dB.
    if (std::isfinite(nonReplayGainDb))
        s.nonReplayGainDb = std::clamp(nonReplayGainDb, -kMaxGainDb, kMaxGainDb);
    return s;
}

std::optional<double> ParseReplayGainDb(std::string_view text) {
    std::string_view rest;
    const std::optional<double> value = ParseNumber(Trim(text), rest);
    if (!value || std::fabs(*value) > kMaxGainDb)
        return std::nullopt;
    rest = Trim(rest);
    if (!rest.empty() && !(rest.size() == 2 && (rest[0] == 'd' || rest[0] == 'D') &&
                           (rest[1] == 'b' || rest[1] == 'B')))
        return std::nullopt;
    return *value;
}

std::optional<double> ParseReplayGainPeak(std::string_view text) {
    std::string_view rest;
    const std::optional<double> value = ParseNumber(Trim(text), rest);
    // Zero and negative peaks fail here, which keeps 1 / peak at 1000 or less.
    if (!value || !Trim(rest).empty() || !(*value >= kMinPeak) || *value > kMaxPeak)
        return std::nullopt;
    return *value;
}

ReplayGainTags ParseReplayGainTags(std::string_view trackGain, std::string_view trackPeak,
                                   std::string_view albumGain, std::string_view albumPeak) {
    return {ParseReplayGainDb(trackGain), ParseReplayGainPeak(trackPeak),
            ParseReplayGainDb(albumGain), ParseReplayGainPeak(albumPeak)};
}

double ReplayGainFactor(const ReplayGainTags &tags, const ReplayGainSettings &settings) {
    if (!settings.enabled)
        return 1.0;
    const ReplayGainSource other = settings.source == ReplayGainSource::Track
                                       ? ReplayGainSource::Album
                                       : ReplayGainSource::Track;
    Pick pick = PairOf(tags, settings.source);
    // The pair is swapped as a whole, so an album gain is never limited by a track peak.
    if (!Usable(pick, settings.mode) && !settings.preferredOnly)
        pick = PairOf(tags, other);
    // With the default of -6 dB this is 10^(-0.3), about 0.5.
    if (!Usable(pick, settings.mode))
        return std::pow(10.0, settings.nonReplayGainDb / 20.0);
    switch (settings.mode) {
    case ReplayGainMode::Gain:
        return std::pow(10.0, *pick.gainDb / 20.0);
    case ReplayGainMode::GainNoClip: {
        const double factor = std::pow(10.0, *pick.gainDb / 20.0);
        // A gain of +6 dB is a factor of about 2.0; with a peak of 0.8 the result would reach 1.6,
        // so the factor becomes 1 / 0.8 = 1.25.
        return pick.peak && factor * *pick.peak > 1.0 ? 1.0 / *pick.peak : factor;
    }
    case ReplayGainMode::Normalize:
        return 1.0 / *pick.peak;
    case ReplayGainMode::PreventClipping:
        return *pick.peak > 1.0 ? 1.0 / *pick.peak : 1.0;
    }
    return 1.0;
}

void ApplyReplayGain(std::uint8_t *samples, std::size_t sampleValues, int bitsPerSample,
                     double factor) {
    if (factor == 1.0 || !samples)
        return;
    switch (bitsPerSample) {
    case 8:
        // Silence is 128 here, so scaling works on the distance from it: 200 at a factor of 0.5 is
        // 72 * 0.5 + 128 = 164.
        for (std::size_t i = 0; i < sampleValues; ++i)
            samples[i] = static_cast<std::uint8_t>(
                Limited<int>(std::round((samples[i] - 128) * factor), -128, 127) + 128);
        return;
    case 16:
        for (std::size_t i = 0; i < sampleValues; ++i) {
            std::int16_t s;
            // Copied with memcpy because the byte buffer need not be aligned for the sample type.
            std::memcpy(&s, samples + 2 * i, 2);
            s = Limited<std::int16_t>(std::round(s * factor), -32768, 32767);
            std::memcpy(samples + 2 * i, &s, 2);
        }
        return;
    case 24:
        for (std::size_t i = 0; i < sampleValues; ++i) {
            std::uint8_t *p = samples + 3 * i;
            // Only the top byte carries the sign, so it alone is widened as signed: bytes 00 00 80
            // give -128 * 65536 = -8388608.
            const std::int32_t s = p[0] | p[1] << 8 | static_cast<std::int8_t>(p[2]) * 65536;
            const std::int32_t v = Limited<std::int32_t>(std::round(s * factor), -8388608, 8388607);
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v >> 16);
        }
        return;
    case 32:
        for (std::size_t i = 0; i < sampleValues; ++i) {
            std::int32_t s;
            std::memcpy(&s, samples + 4 * i, 4);
            // A double holds each 32-bit integer exactly, so both limits are exact and the cast
            // stays in range.
            s = Limited<std::int32_t>(std::round(s * factor), -2147483648.0, 2147483647.0);
            std::memcpy(samples + 4 * i, &s, 4);
        }
        return;
    default:
        return;
    }
}

// Unlike the integer version this does not limit the result: 0.8 at a factor of 2 becomes 1.6.
void ApplyReplayGain(float *samples, std::size_t sampleValues, double factor) {
    if (factor == 1.0 || !samples)
        return;
    for (std::size_t i = 0; i < sampleValues; ++i)
        samples[i] = static_cast<float>(samples[i] * factor);
}

} // namespace velmor
