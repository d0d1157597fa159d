// A real Player over an in-memory file system and ini, the playback fakes as its backend and
// clock, a host that counts the end-of-track messages, and an observer that records what the
// front ends would see.
#pragma once

#include "player/Player.h"

#include "../playback/PlaybackFakes.h"

#include <string>
#include <vector>

namespace velmor::playertest {

class RecordingObserver final : public PlayerObserver {
public:
    std::vector<ChangeKind> changes;
    std::vector<std::u16string> started;
    std::vector<std::u16string> captions;
    int playlistChanges = 0;
    int fileChanges = 0;
    int titleInvalidations = 0;
    int nextAnswer = -1;
    int nextAsks = 0;

    void OnPlaybackChanged(ChangeKind kind) override { changes.push_back(kind); }
    void OnEntryStarted(std::string_view, std::u16string_view path) override {
        started.emplace_back(path);
    }
    void OnCaptionChanged(std::u16string_view caption) override { captions.emplace_back(caption); }
    void OnPlaylistChanged() override { ++playlistChanges; }
    void OnCurrentFileChanged() override { ++fileChanges; }
    void OnTitleInvalidated() override { ++titleInvalidations; }
    int NextIndexWanted() override {
        ++nextAsks;
        return nextAnswer;
    }
    int Count(ChangeKind kind) const {
        return static_cast<int>(std::count(changes.begin(), changes.end(), kind));
    }
};

struct PlayerRig final : PlayerHost {
    testing::MemoryFileSystem fs;
    IniProfileFile ini{fs, u"C:\\Velmor\\Velmor.ini"};
    ConfigHooks hooks;
    ConfigStore config{ini, hooks};
    playbacktest::FakeBackend backend;
    playbacktest::FakeClock clock;
    playbacktest::RecordingSeams seams;
    int postedEnds = 0;
    int sentEnds = 0;
    Player player{PlayerContext{config,
                                ini,
                                fs,
                                *this,
                                {u"C:\\Lists\\Velmor.m3u8", u"C:\\Lists\\Velmor.m3u", u"C:\\Lists"},
                                {7, 11}}};

    void PostEndOfTrack() override { ++postedEnds; }
    void SendEndOfTrack() override { ++sentEnds; }
    std::u16string String(int) override { return {}; }
    void OpenFiles() override {}
    bool InputFileInfo(std::u16string_view, bool, std::u16string &, int32_t &) override {
        return false;
    }
    std::optional<std::u16string> ExtendedInfo(std::u16string_view, std::u16string_view) override {
        return std::nullopt;
    }
    Dispatchable *TitleFormatter() override { return nullptr; }

    void Start() { player.StartPlaybackControl(backend, clock, seams); }
    void Add(std::u16string_view path) { player.AddEntry(path, u"title", 60); }
    playbacktest::FakeModule &Module() { return backend.module; }
};

} // namespace velmor::playertest
