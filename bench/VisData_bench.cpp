// What the analyser costs the decoding thread: one minute of 44.1 kHz stereo fed block by block
// (576 frames, as a decoder hands them over) into the vis data with the analyser showing the
// spectrum, against the baseline of copying each block once. Picking (a spectrum made for each
// frame shown) is timed apart, at 60 frames a second of audio.
#include "BenchMain.h"

#include "playback/VisData.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace velmor;

constexpr int kBlocks = 60 * 44100 / kVisPoints;
constexpr std::size_t kBlockBytes = kVisPoints * 2 * 2;

const std::vector<std::uint8_t> &Pcm() {
    static const std::vector<std::uint8_t> pcm = [] {
        std::vector<std::uint8_t> p(kBlocks * kBlockBytes);
        std::mt19937 random(1);
        for (std::uint8_t &b : p)
            b = static_cast<std::uint8_t>(random());
        return p;
    }();
    return pcm;
}

void BM_CopyEachBlock(benchmark::State &state) {
    std::vector<std::uint8_t> ring(784 * kBlockBytes);
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b)
            std::memcpy(ring.data() + (b % 784) * kBlockBytes, Pcm().data() + b * kBlockBytes,
                        kBlockBytes);
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetLabel("baseline");
}
BENCHMARK(BM_CopyEachBlock)->Unit(benchmark::kMillisecond);

VisData &Opened() {
    static VisData vis;
    vis.Open(2000, 44100);
    VisEnvironment e;
    e.analyzerMode = 1;
    vis.SetEnvironment(e);
    return vis;
}

void BM_AnalyserFeed(benchmark::State &state) {
    VisData &vis = Opened();
    for (auto _ : state)
        for (int b = 0; b < kBlocks; ++b)
            vis.AnalyzerAddPcm(Pcm().data() + b * kBlockBytes, 2, 16, b * 13);
}
BENCHMARK(BM_AnalyserFeed)->Unit(benchmark::kMillisecond);

void BM_AnalyserFeedAndPicks(benchmark::State &state) {
    VisData &vis = Opened();
    std::uint8_t frame[kAnalyzerFrameBytes];
    for (auto _ : state) {
        std::int32_t shown = 0;
        for (int b = 0; b < kBlocks; ++b) {
            vis.AnalyzerAddPcm(Pcm().data() + b * kBlockBytes, 2, 16, b * 13);
            for (; shown + 500 < b * 13; shown += 16)
                benchmark::DoNotOptimize(vis.PickAnalyzerFrame(shown, 1, frame));
        }
    }
}
BENCHMARK(BM_AnalyserFeedAndPicks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return velmor::bench::Main(argc, argv);
}
