// Fuzz target for the ReplayGain tag readers and the factor they lead to: the input is four tag
// values (track gain, track peak, album gain, album peak) separated by newlines, then settings
// bytes. Every factor is finite and positive, never louder than the largest gain allows, and
// scaling PCM by it stays within the sample range.
#include "FuzzMain.h"

#include "media/ReplayGain.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {
constexpr std::size_t kMaxInput = 4096;
}

void FuzzOne(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return;
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    std::string_view fields[4];
    for (std::string_view &f : fields) {
        const std::size_t end = rest.find('\n');
        f = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const velmor::ReplayGainTags tags =
        velmor::ParseReplayGainTags(fields[0], fields[1], fields[2], fields[3]);
    const unsigned char mode = rest.size() > 0 ? static_cast<unsigned char>(rest[0]) : 1;
    const unsigned char source = rest.size() > 1 ? static_cast<unsigned char>(rest[1]) : 0;
    const velmor::ReplayGainSettings settings =
        velmor::MakeReplayGainSettings(true, mode % 5, source % 3, mode & 0x80, -6.0);
    const double factor = velmor::ReplayGainFactor(tags, settings);
    // 60 dB is the largest gain a tag may carry; a peak of 1/100 normalizes to 100.
    if (!std::isfinite(factor) || factor <= 0 || factor > 1000.1)
        std::abort();
    std::vector<std::uint8_t> pcm(rest.begin(), rest.end());
    for (int bits : {8, 16, 24, 32})
        velmor::ApplyReplayGain(pcm.data(), pcm.size() / (bits / 8), bits, factor);
}
