// Shared pieces of the playlist tests: a seeded random source and scriptable settings.
#pragma once

#include "playlist/Playlist.h"
#include "base/Mt19937.h"
#include "base/Random.h"

#include <string>

namespace velmor::testing {

// Makes playlist tests repeatable: random numbers come from a generator with a fixed seed,
// settings are plain fields a test can change between calls, and AppendNumbered fills a list with
// predictable entries. Equal seeds give equal sequences, so an expected shuffle order holds from
// run to run.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(uint32_t seed = 1) { generator_.Seed(seed); }
    uint32_t Next32() override { return generator_.Next(); }
    // Draws a before b, so a pair uses up the sequence exactly as two Next32 calls would.
    void Next32Pair(uint32_t &a, uint32_t &b) override {
        a = generator_.Next();
        b = generator_.Next();
    }

private:
    Mt19937 generator_;
};

class TestSettings final : public PlaylistSettings {
public:
    bool readInfoOnAdd = false;
    int32_t morphRate = 50;
    bool repeat = false;
    bool keepOnClear = false;
    bool localeTitleOrder = false;
    std::u16string currentDirectory = u"C:\\Music";

    bool ReadInfoOnAdd() override { return readInfoOnAdd; }
    int32_t ShuffleMorphRate() override { return morphRate; }
    bool Repeat() override { return repeat; }
    bool KeepOnClear() override { return keepOnClear; }
    bool LocaleTitleOrder() override { return localeTitleOrder; }
    // Joins the path to the folder as plain text, with no look at the disk. Emptying
    // currentDirectory makes the lookup fail.
    std::optional<std::u16string> FullPath(std::u16string_view path) override {
        if (currentDirectory.empty())
            return std::nullopt;
        return currentDirectory + u"\\" + std::u16string(path);
    }
};

// "C:\\d\\<n>.mp3", titled "t<n>", n seconds long.
inline void AppendNumbered(Playlist &playlist, int n) {
    std::string digits = std::to_string(n);
    std::u16string wide(digits.begin(), digits.end());
    playlist.AppendEntry(u"C:\\d\\" + wide + u".mp3", u"t" + wide, n);
}

} // namespace velmor::testing
