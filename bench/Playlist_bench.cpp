// Playlist operations at 100,000 and 1,000,000 entries, against building the same number of
// path strings (the baseline): the ratios show what the model adds to the strings themselves.
#include "BenchMain.h"

#include "playlist/Playlist.h"
#include "services/Mt19937.h"
#include "services/RandomNumberApi.h"

#include <string>
#include <vector>

namespace {

using velmor::Playlist;

class BenchRandom final : public velmor::RandomSource {
public:
    uint32_t Next32() override { return generator_.Next(); }
    void Next32Pair(uint32_t &a, uint32_t &b) override {
        a = generator_.Next();
        b = generator_.Next();
    }

private:
    velmor::Mt19937 generator_;
};

class RepeatOn final : public velmor::PlaylistSettings {
public:
    bool Repeat() override { return true; }
};

std::u16string PathOf(int64_t n) {
    const std::string digits = std::to_string(n * 7919 % 1000003);
    std::u16string path = u"D:\\Music\\Artist " + std::u16string(1, u'A' + n % 26) + u"\\Album\\" +
                          std::u16string(digits.begin(), digits.end()) + u" - Track.mp3";
    return path;
}

void Fill(Playlist &playlist, int64_t n) {
    for (int64_t k = 0; k < n; ++k)
        playlist.AppendEntry(PathOf(k), std::nullopt, static_cast<int32_t>(k % 600));
}

void Baseline(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<std::u16string> paths;
        for (int64_t k = 0; k < state.range(0); ++k)
            paths.push_back(PathOf(k));
        benchmark::DoNotOptimize(paths.data());
    }
    state.SetLabel("baseline");
}

void Append(benchmark::State &state) {
    BenchRandom random;
    for (auto _ : state) {
        Playlist playlist(random);
        Fill(playlist, state.range(0));
        state.PauseTiming();
        const double bytes =
            static_cast<double>(playlist.Capacity()) * sizeof(velmor::PlaylistEntry) +
            4.0 * playlist.Count(); // the shuffle order's slot
        state.counters["bytes_per_entry"] = bytes / playlist.Count();
        playlist.Release();
        state.ResumeTiming();
    }
}

void Sort(benchmark::State &state) {
    BenchRandom random;
    Playlist playlist(random);
    Fill(playlist, state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        playlist.Randomize();
        state.ResumeTiming();
        playlist.SortRange(static_cast<int32_t>(state.range(1)), 0);
    }
}

void Randomize(benchmark::State &state) {
    BenchRandom random;
    Playlist playlist(random);
    Fill(playlist, state.range(0));
    for (auto _ : state)
        playlist.Randomize();
}

void ShuffleRebuild(benchmark::State &state) {
    BenchRandom random;
    Playlist playlist(random);
    Fill(playlist, state.range(0));
    for (auto _ : state) {
        playlist.MarkShuffleDirty();
        benchmark::DoNotOptimize(playlist.ShuffleStep(0));
    }
}

void ShuffleMorph(benchmark::State &state) {
    BenchRandom random;
    RepeatOn settings;
    Playlist playlist(random);
    playlist.SetSettings(&settings);
    Fill(playlist, state.range(0));
    (void)playlist.ShuffleStep(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(playlist.ShuffleStep(1 << 30)); // wraps: morph at 50 %
}

void DeleteHalf(benchmark::State &state) {
    BenchRandom random;
    Playlist playlist(random);
    std::vector<int32_t> odd;
    for (int32_t k = 1; k < state.range(0); k += 2)
        odd.push_back(k);
    for (auto _ : state) {
        state.PauseTiming();
        playlist.Clear();
        Fill(playlist, state.range(0));
        (void)playlist.ShuffleStep(0);
        state.ResumeTiming();
        playlist.DeleteEntries(odd);
    }
}

void InsertMiddle(benchmark::State &state) {
    BenchRandom random;
    Playlist playlist(random);
    Fill(playlist, state.range(0));
    (void)playlist.ShuffleStep(0);
    for (auto _ : state) {
        playlist.BeginInsertAt(playlist.Count() / 2);
        for (int k = 0; k < 1000; ++k)
            playlist.AppendEntry(u"E:\\new\\inserted.mp3", u"inserted", 1);
        playlist.EndInsert();
    }
}

constexpr int64_t k100k = 100000;
constexpr int64_t k1M = 1000000;

BENCHMARK(Baseline)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(Append)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(Sort)->ArgsProduct({{k100k, k1M}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(Randomize)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(ShuffleRebuild)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(ShuffleMorph)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteHalf)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertMiddle)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return velmor::bench::Main(argc, argv);
}
