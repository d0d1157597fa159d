// A real Player over an in-memory file system and ini, the playback fakes as its backend and
// clock, the real playlist-manager service over the same files, a host that counts the
// end-of-track messages and wake-ups, and an observer that records what the front ends would
// see.
#pragma once

#include "platform/Dialogs.h"
#include "player/Player.h"
#include "playlist/PlaylistManagerService.h"
#include "playlist/PlaylistPath.h"

#include "../platform/MemoryFileSystem.h"
#include "../playback/PlaybackFakes.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmor::playertest {

// The player's playlist-file access over the rig's in-memory file system, so the files the
// player writes are the ones its loads read. Folders are the ones the files' paths imply.
// Tests change the files only while no load runs.
class RigListFiles final : public PlaylistFileAccess {
public:
    // Keeps a reference, so the file system must outlive this object. PlayerRig sees to that by
    // declaring fs ahead of listFiles.
    explicit RigListFiles(testing::MemoryFileSystem &fs) : fs_(fs) {}

    Kind KindOf(std::u16string_view path) override {
        // A stored file is a File even if other paths lie below it; a folder is found by the scan
        // in IsFolder, and a path that neither test finds is Missing.
        if (fs_.FileExists(path))
            return Kind::File;
        return IsFolder(path) ? Kind::Folder : Kind::Missing;
    }
    // Counted before the file is looked up, so opens of missing files count too. Atomic, so a load
    // may open files on another thread while the test reads the number.
    std::atomic<int> opened{0};

    std::unique_ptr<ByteSource> OpenRead(std::u16string_view path) override {
        ++opened;
        std::optional<std::vector<std::uint8_t>> bytes = fs_.ReadFile(path);
        if (!bytes)
            return nullptr;
        // The bytes move into the returned source, because a reader over the local copy would
        // dangle once this method returns.
        return std::make_unique<Owned>(std::move(*bytes));
    }
    std::optional<std::vector<FolderEntry>> ListFolder(std::u16string_view path) override {
        if (!IsFolder(path))
            return std::nullopt;
        std::vector<FolderEntry> entries;
        for (const DirectoryEntry &entry : fs_.List(path, u"*"))
            entries.push_back({entry.name, entry.directory});
        return entries;
    }
    std::optional<FolderIdentity> Identity(std::u16string_view path) override {
        // The first number is the same for every path and the second hashes the path's key, so two
        // spellings with one key count as the same folder. Existence is not checked: a path with
        // no files below it gets an identity too.
        return FolderIdentity{1, std::hash<std::u16string>{}(PathKey(path))};
    }
    bool DeleteFile(std::u16string_view path) override { return fs_.DeleteFile(path); }

private:
    class Owned final : public ByteSource {
    public:
        explicit Owned(std::vector<std::uint8_t> bytes)
            : bytes_(std::move(bytes)), source_(bytes_) {}
        std::size_t Read(std::span<std::uint8_t> into) override { return source_.Read(into); }

    private:
        // Must stay declared above source_: members are built in this order, and source_ is made
        // from the finished bytes_, not from the constructor's argument, which has been moved from
        // by then.
        std::vector<std::uint8_t> bytes_;
        MemoryByteSource source_;
    };
    bool IsFolder(std::u16string_view path) const {
        // The added separator keeps the match to whole names: C:\m becomes a prefix ending in m\,
        // which fits C:\m\a.wav but not C:\music\a.wav. Both sides go through PathKey so that they
        // are compared in the same form.
        std::u16string prefix = PathKey(path) + u"\\";
        for (const auto &[file, bytes] : fs_.files)
            if (PathKey(file).starts_with(prefix))
                return true;
        return false;
    }

    testing::MemoryFileSystem &fs_;
};

// Boxes are recorded; file dialogs take their answers from a list, in order (none left:
// cancelled).
class FakeDialogs final : public Dialogs {
public:
    struct Box {
        std::u16string text, caption;
        BoxKind kind;
    };
    std::vector<Box> boxes;
    std::vector<FileDialogRequest> asked;
    std::vector<std::optional<std::u16string>> answers;

    BoxAnswer Show(std::uintptr_t, const std::u16string &text, const std::u16string &caption,
                   BoxKind kind) override {
        boxes.push_back({text, caption, kind});
        return kind == BoxKind::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
    }
    std::optional<std::u16string> ChooseFile(std::uintptr_t,
                                             const FileDialogRequest &request) override {
        asked.push_back(request);
        // The request is already stored, so its answer sits at size minus one. With two answers
        // the second request reads index 1, and the third finds 3 > 2 and is cancelled.
        if (asked.size() > answers.size())
            return std::nullopt;
        return answers[asked.size() - 1];
    }
};

// A test declares its observer after the rig, so the observer is destroyed first. Tests call
// RemoveObserver at the end so that the player is not left with a dead one.
class RecordingObserver final : public PlayerObserver {
public:
    std::vector<ChangeKind> changes;
    std::vector<std::u16string> started;
    std::vector<std::u16string> captions;
    int playlistChanges = 0;
    int fileChanges = 0;
    int titleInvalidations = 0;
    // -1 gives no answer, which passes the question on to the next observer.
    int nextAnswer = -1;
    int nextAsks = 0;
    std::vector<LoadProgress> progress;
    std::vector<std::pair<std::string, std::string>> bookmarks;

    void OnPlaybackChanged(ChangeKind kind) override { changes.push_back(kind); }
    void OnEntryStarted(std::string_view, std::u16string_view path) override {
        started.emplace_back(path);
    }
    void OnCaptionChanged(std::u16string_view caption) override { captions.emplace_back(caption); }
    void OnPlaylistChanged() override { ++playlistChanges; }
    void OnCurrentFileChanged() override { ++fileChanges; }
    void OnTitleInvalidated() override { ++titleInvalidations; }
    void OnLoadProgress(const LoadProgress &p) override { progress.push_back(p); }
    void OnBookmarkAdded(std::string_view path, std::string_view title) override {
        bookmarks.emplace_back(path, title);
    }
    int NextIndexWanted() override {
        ++nextAsks;
        return nextAnswer;
    }
    int Count(ChangeKind kind) const {
        return static_cast<int>(std::count(changes.begin(), changes.end(), kind));
    }
};

// Members are built from top to bottom and destroyed in reverse. The player comes last because it
// is handed the ones above it, so they exist before it and outlive it.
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
    std::atomic<int> wakes{0};
    RigListFiles listFiles{fs};
    PlaylistManagerService service{listFiles};
    bool withService = true;
    FakeDialogs dialogs;
    std::map<int, std::u16string> strings;
    std::vector<std::u16string> opened;
    Player player{PlayerContext{config,
                                ini,
                                fs,
                                *this,
                                {u"C:\\Lists\\Velmor.m3u8", u"C:\\Lists\\Velmor.m3u", u"C:\\Lists",
                                 u"C:\\Velmor\\Velmor.bm", u"C:\\Temp\\Velmor.tmp"},
                                {7, 11},
                                &listFiles,
                                &dialogs}};

    void PostEndOfTrack() override { ++postedEnds; }
    void SendEndOfTrack() override { ++sentEnds; }
    std::u16string String(int id) override {
        // An id without an entry gives an empty string, and find is used so that asking does not
        // add one to the map.
        const auto it = strings.find(id);
        return it == strings.end() ? std::u16string() : it->second;
    }
    bool InputFileInfo(std::u16string_view, bool, std::u16string &, int32_t &) override {
        return false;
    }
    std::optional<std::u16string> ExtendedInfo(std::u16string_view, std::u16string_view) override {
        return std::nullopt;
    }
    Dispatchable *TitleFormatter() override { return nullptr; }
    Dispatchable *PlaylistManager() override { return withService ? &service : nullptr; }
    std::vector<std::string> InputExtensions() override { return {"wav", "mp3"}; }
    void WakeForLoads() override { ++wakes; }
    bool OpenDocument(std::u16string_view path) override {
        opened.emplace_back(path);
        return true;
    }
    std::u16string TemporaryFileName(std::u16string_view prefix) override {
        return u"C:\\Temp\\" + std::u16string(prefix) + u"1";
    }

    // Separate from construction, so a test can try the player before playback control exists and
    // set up the fake module first.
    void Start() { player.StartPlaybackControl(backend, clock, seams); }
    // The length of 60 seconds puts the end of the track at 60000 milliseconds, which the seek
    // test relies on.
    void Add(std::u16string_view path) { player.AddEntry(path, u"title", 60); }
    playbacktest::FakeModule &Module() { return backend.module; }
};

} // namespace velmor::playertest
