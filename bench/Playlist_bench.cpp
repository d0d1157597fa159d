// Playlist operations at 100,000 and 1,000,000 entries, against building the same number of
// path strings (the baseline): the ratios show what the model adds to the strings themselves.
// The memory figure is counted: this binary replaces the global allocation functions and
// keeps the heap bytes in use.
#include "BenchMain.h"

#include "playlist/Playlist.h"
#include "base/Mt19937.h"
#include "base/Random.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Heap bytes (as the allocator hands them out) and blocks in use, counted only while
// gCounting is on so that the other benchmarks run at full speed. The benchmarks run on one
// thread, so plain loads and stores do.
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gLiveBytes{0};
std::atomic<int64_t> gLiveBlocks{0};

void Add(int64_t bytes, int64_t blocks) {
    gLiveBytes.store(gLiveBytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    gLiveBlocks.store(gLiveBlocks.load(std::memory_order_relaxed) + blocks,
                      std::memory_order_relaxed);
}

void *Counted(void *p) {
    if (p == nullptr)
        throw std::bad_alloc();
    if (gCounting.load(std::memory_order_relaxed))
        Add(static_cast<int64_t>(malloc_usable_size(p)), 1);
    return p;
}

void Release(void *p) noexcept {
    if (p == nullptr)
        return;
    if (gCounting.load(std::memory_order_relaxed))
        Add(-static_cast<int64_t>(malloc_usable_size(p)), -1);
    std::free(p);
}

void *Aligned(std::size_t n, std::align_val_t align) {
    const std::size_t a = static_cast<std::size_t>(align);
    return Counted(std::aligned_alloc(a, (n + a - 1) / a * a));
}

} // namespace

void *operator new(std::size_t n) {
    return Counted(std::malloc(n != 0 ? n : 1));
}
void *operator new[](std::size_t n) {
    return Counted(std::malloc(n != 0 ? n : 1));
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
    try {
        return operator new[](n);
    } catch (...) {
        return nullptr;
    }
}
void *operator new(std::size_t n, std::align_val_t align) {
    return Aligned(n, align);
}
void *operator new[](std::size_t n, std::align_val_t align) {
    return Aligned(n, align);
}
void operator delete(void *p) noexcept {
    Release(p);
}
void operator delete[](void *p) noexcept {
    Release(p);
}
void operator delete(void *p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
    Release(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
    Release(p);
}
void operator delete(void *p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void *p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}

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
        playlist.Release();
        state.ResumeTiming();
    }
}

// Heap bytes per entry beyond the strings, counted: the model after filling and building the
// shuffle order, minus exact copies of its paths and titles (what the strings themselves
// take). The time is not a figure. sizeof(PlaylistEntry) is given for this build and, from
// the compile-time check of the Windows build, for the 32-bit target.
void Memory(benchmark::State &state) {
    BenchRandom random;
    const int64_t count = state.range(0);
    for (auto _ : state) {
        // Everything counted is made and freed inside the window.
        gCounting = true;
        const int64_t before = gLiveBytes.load();
        const int64_t blocksBefore = gLiveBlocks.load();
        auto playlist = std::make_unique<Playlist>(random);
        Fill(*playlist, count);
        (void)playlist->ShuffleStep(0);
        const int64_t model = gLiveBytes.load() - before;
        const int64_t modelBlocks = gLiveBlocks.load() - blocksBefore;
        std::vector<std::u16string> texts;
        texts.reserve(static_cast<std::size_t>(2 * count));
        const int64_t beforeTexts = gLiveBytes.load();
        const int64_t blocksBeforeTexts = gLiveBlocks.load();
        for (int32_t k = 0; k < count; ++k) {
            texts.push_back(playlist->Path(k));
            texts.push_back(playlist->Title(k));
        }
        const int64_t strings = gLiveBytes.load() - beforeTexts;
        const int64_t stringBlocks = gLiveBlocks.load() - blocksBeforeTexts;
        const bool orderBuilt = playlist->ShuffleOrderValid();
        std::vector<std::u16string>().swap(texts);
        playlist.reset();
        gCounting = false;
        if (!orderBuilt)
            state.SkipWithError("the shuffle order was not built");
        state.counters["bytes_per_entry"] = static_cast<double>(model - strings) / count;
        state.counters["string_bytes_per_entry"] = static_cast<double>(strings) / count;
        // Blocks beyond the strings, all told (each costs an allocator header besides its bytes).
        state.counters["blocks_beyond_strings"] = static_cast<double>(modelBlocks - stringBlocks);
        state.counters["entry_sizeof"] = sizeof(velmor::PlaylistEntry);
        state.counters["entry_sizeof_i686"] = velmor::kPlaylistEntryBytesI686;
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

// Sort kind 2 over a library laid out as albums: ten files to a folder, so there are a tenth
// as many distinct folders as entries (the Sort rows have 26).
void SortAlbums(benchmark::State &state) {
    BenchRandom random;
    Playlist playlist(random);
    for (int64_t k = 0; k < state.range(0); ++k) {
        const std::string album = std::to_string(k / 10 * 7919 % 1000003);
        const std::u16string track(1, static_cast<char16_t>(u'0' + k % 10));
        playlist.AppendEntry(u"D:\\Music\\Album " + std::u16string(album.begin(), album.end()) +
                                 u"\\" + track + u" - Track.mp3",
                             std::nullopt, 1);
    }
    for (auto _ : state) {
        state.PauseTiming();
        playlist.Randomize();
        state.ResumeTiming();
        playlist.SortRange(2, 0);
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
BENCHMARK(Memory)->Arg(k100k)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Sort)->ArgsProduct({{k100k, k1M}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(SortAlbums)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(Randomize)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(ShuffleRebuild)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(ShuffleMorph)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteHalf)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertMiddle)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return velmor::bench::Main(argc, argv);
}
