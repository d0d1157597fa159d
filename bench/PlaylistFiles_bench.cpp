// Loading and saving M3U8 lists of 100,000 and 1,000,000 entries ("#EXTINF" lines, so no file
// is read), against building the same number of path strings (the baseline). Load: the bytes
// through the playlist-manager service and the path loader into the model, one change notice.
// Save: the model's entries formatted and written as a new file that replaces the old one.
#include "BenchMain.h"

#include "platform/native/FileSystemNative.h"
#include "playlist/ModelLoaderTarget.h"
#include "playlist/PlaylistManagerService.h"
#include "playlist/PlaylistReaders.h"
#include "playlist/PlaylistWriters.h"
#include "base/Mt19937.h"
#include "base/Random.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velmor;

class BenchRandom final : public RandomSource {
public:
    uint32_t Next32() override { return generator_.Next(); }
    void Next32Pair(uint32_t &a, uint32_t &b) override {
        a = generator_.Next();
        b = generator_.Next();
    }

private:
    Mt19937 generator_;
};

std::u16string PathOf(int64_t n) {
    const std::string digits = std::to_string(n * 7919 % 1000003);
    return u"D:\\Music\\Artist " + std::u16string(1, u'A' + n % 26) + u"\\Album\\" +
           std::u16string(digits.begin(), digits.end()) + u" - Track.mp3";
}

std::vector<WritableEntry> EntriesOf(int64_t n) {
    std::vector<WritableEntry> entries;
    entries.reserve(static_cast<std::size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        const std::string digits = std::to_string(k);
        entries.push_back({PathOf(k), u"Artist - Title " + std::u16string(digits.begin(), digits.end()),
                           static_cast<int32_t>(k % 600), true});
    }
    return entries;
}

// The list's bytes, made once per size.
const std::string &ListOf(int64_t n) {
    static std::map<int64_t, std::string> lists;
    auto [it, added] = lists.try_emplace(n);
    if (added)
        it->second = FormatM3uList(EntriesOf(n), ListEncoding::Utf8, {});
    return it->second;
}

// One list file in memory: what the service reads.
class OneFile final : public PlaylistFileAccess {
public:
    explicit OneFile(const std::string &bytes)
        : bytes_(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()) {}
    Kind KindOf(std::u16string_view) override { return Kind::File; }
    std::unique_ptr<ByteSource> OpenRead(std::u16string_view) override {
        return std::make_unique<MemoryByteSource>(bytes_);
    }
    std::optional<std::vector<FolderEntry>> ListFolder(std::u16string_view) override {
        return std::nullopt;
    }
    std::optional<FolderIdentity> Identity(std::u16string_view) override { return std::nullopt; }
    bool DeleteFile(std::u16string_view) override { return false; }

private:
    std::span<const std::uint8_t> bytes_;
};

class Counting final : public PlaylistItemSink {
public:
    std::size_t count = 0;
    bool Items(std::span<PlaylistItem> items) override {
        count += items.size();
        return true;
    }
};

void Baseline(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<std::u16string> paths;
        for (int64_t k = 0; k < state.range(0); ++k)
            paths.push_back(PathOf(k));
        benchmark::DoNotOptimize(paths.data());
    }
    state.SetLabel("baseline");
}

// The reader alone: bytes to items, nothing kept.
void ParseM3u8(benchmark::State &state) {
    const std::string &list = ListOf(state.range(0));
    for (auto _ : state) {
        MemoryByteSource source({reinterpret_cast<const std::uint8_t *>(list.data()), list.size()});
        Counting sink;
        (void)ReadM3u(source, {ListEncoding::Utf8, u"D:\\"}, sink);
        if (sink.count != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("wrong count");
    }
}

// The whole load: service, loader callback, model.
void LoadM3u8(benchmark::State &state) {
    const std::string &list = ListOf(state.range(0));
    OneFile files(list);
    PlaylistManagerService service(files);
    BenchRandom random;
    for (auto _ : state) {
        Playlist playlist(random);
        {
            ModelLoaderTarget target(playlist);
            LoaderServices services;
            services.playlistManager = &service;
            PlaylistLoader loader(target, files, services, {});
            (void)loader.LoadPlaylist(u"D:\\Lists\\big.m3u8", u".m3u8", 1, true);
        }
        if (playlist.Count() != state.range(0))
            state.SkipWithError("wrong count");
        state.PauseTiming();
        playlist.Release();
        state.ResumeTiming();
    }
}

// The whole save as the player does it: the model's entries read in place, formatted, written
// and moved over the old file.
void SaveM3u8(benchmark::State &state) {
    BenchRandom random;
    Playlist playlist(random);
    for (const WritableEntry &e : EntriesOf(state.range(0)))
        playlist.AppendEntry(e.path, e.title, e.lengthSeconds);
    const std::unique_ptr<FileSystem> fs = MakeFileSystemNative();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmor-bench";
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "big.m3u8").string();
    const std::u16string path(target.begin(), target.end());
    for (auto _ : state) {
        WriteOptions options;
        options.baseDir = u"D:\\Music";
        if (!SavePlaylistFile(*fs, path, WritableWalkOf(playlist), true, options))
            state.SkipWithError("the save failed");
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(target));
    std::filesystem::remove_all(folder);
}

constexpr int64_t k100k = 100000;
constexpr int64_t k1M = 1000000;

BENCHMARK(Baseline)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseM3u8)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadM3u8)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveM3u8)->Arg(k100k)->Arg(k1M)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return velmor::bench::Main(argc, argv);
}
