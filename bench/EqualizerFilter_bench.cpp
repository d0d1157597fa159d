// The equalizer with all ten bands active on 60 s of 44.1 kHz stereo 16-bit PCM, against the
// baseline of the same filter written plainly (the tests' reference: band after band, channel
// after channel, the way the formulas read). The PCM is the WAVE file named by VELMOR_BENCH_WAV
// (bench/equalizer_bench.sh passes the file it also gives sox), else synthesised noise.
#include "BenchMain.h"

#include "playback/EqualizerFilter.h"
#include "../tests/playback/EqReference.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

using namespace velmor;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBlockFrames = 576 * 4; // what a decoder typically hands over at once

// Samples of the WAVE file's data chunk (16-bit stereo is assumed: the script makes it so).
std::vector<std::uint8_t> LoadPcm() {
    if (const char *path = std::getenv("VELMOR_BENCH_WAV")) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        for (std::size_t at = 12; at + 8 <= file.size();) {
            std::uint32_t size = 0;
            std::memcpy(&size, file.data() + at + 4, 4);
            if (std::memcmp(file.data() + at, "data", 4) == 0) {
                const std::size_t end = std::min(file.size(), at + 8 + size);
                return {file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                        file.begin() + static_cast<std::ptrdiff_t>(end)};
            }
            at += 8 + size + (size & 1);
        }
        std::fprintf(stderr, "no data chunk in %s\n", path);
        std::exit(1);
    }
    std::vector<std::uint8_t> pcm(std::size_t(60) * kRate * kChannels * 2);
    std::mt19937 random(1);
    for (std::size_t i = 0; i < pcm.size(); i += 2) {
        const std::int16_t s =
            static_cast<std::int16_t>(static_cast<int>(random() % 40000) - 20000);
        std::memcpy(pcm.data() + i, &s, 2);
    }
    return pcm;
}

const std::vector<std::uint8_t> &Pcm() {
    static const std::vector<std::uint8_t> pcm = LoadPcm();
    return pcm;
}

// Every band away from the middle, so all ten run.
EqSettings AllBands() {
    EqSettings s;
    s.enabled = true;
    s.bands = {10, 50, 20, 45, 5, 60, 25, 40, 15, 55};
    s.preamp = 40;
    return s;
}

template <class Filter> void RunFile(benchmark::State &state, Filter &&process) {
    std::vector<std::uint8_t> work = Pcm();
    const int frameBytes = kChannels * 2;
    const int frames = static_cast<int>(work.size() / frameBytes);
    for (auto _ : state) {
        state.PauseTiming();
        work = Pcm();
        state.ResumeTiming();
        for (int at = 0; at < frames; at += kBlockFrames)
            process(work.data() + std::size_t(at) * frameBytes,
                    std::min(kBlockFrames, frames - at));
        benchmark::DoNotOptimize(work.data());
    }
    const double seconds = double(frames) / kRate;
    state.counters["audio_s"] = seconds;
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PlainFormulas(benchmark::State &state) {
    RefEq eq; // the plain form the tests hold the filter to, bit for bit
    eq.Apply(AllBands());
    eq.Init(kChannels, kRate);
    RunFile(state, [&](std::uint8_t *p, int n) { eq.Process(p, n, 16, kChannels, kRate); });
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainFormulas)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_EqualizerFilter(benchmark::State &state) {
    EqualizerFilter eq;
    eq.Apply(AllBands());
    RunFile(state, [&](std::uint8_t *p, int n) {
        if (!eq.Process(p, n, 16, kChannels, kRate, 1.0f))
            std::abort();
    });
}
BENCHMARK(BM_EqualizerFilter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
    return velmor::bench::Main(argc, argv);
}
