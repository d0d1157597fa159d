// Turns a path handed to the player into playlist entries: shortcuts, CD drives, addresses,
// folders, playlist files (through the playlist-manager service) and media files, with the two
// callback objects the service calls back (PlaylistLoaderCallback, DirectoryFilterCallback) and
// the "[Reference]" reader. Platform-free: the model, the player, shortcuts, downloads and CD
// information are reached through the small interfaces below.
#pragma once

#include "playlist/PlaylistFileAccess.h"
#include "velmor/Dispatchable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Where entries go. Round two's implementation over the model holds the playlist lock for the
// whole load and sends one change notice at its end (see ModelLoaderTarget).
class LoaderTarget {
public:
    [[nodiscard]] virtual std::int32_t Count() = 0;
    virtual void Clear() = 0;
    // title: none makes the model look one up. hidden: appendHiddenEntry.
    virtual void Append(std::u16string_view path, std::optional<std::u16string_view> title,
                        std::int32_t lengthSeconds, std::string_view extraInfo, bool hidden) = 0;
    virtual void SetLastRepeatCount(std::int32_t n) = 0;
    virtual void SetLastStartEnd(std::int32_t start, std::int32_t end) = 0;
    // Sort kind 2 (path) from index from to the end.
    virtual void SortByPathFrom(std::int32_t from) = 0;
    // The outermost load ended: a hidden chain still collecting is closed.
    virtual void LoadFinished() {}
    // True once the load is to end early (a clear came meanwhile): items are then dropped and
    // folder scans take no further file or folder.
    [[nodiscard]] virtual bool Cancelled() { return false; }
    // A folder scan entered a folder (progress of long scans).
    virtual void FolderEntered() {}

protected:
    ~LoaderTarget() = default;
};

// What the player does once a load replaced the list: stop playback, move to the first entry
// of a new shuffle order when shuffle is on, refresh the current title and caption, and start
// playing when startPlaying.
class LoaderPlayer {
public:
    virtual void ListReplaced(bool startPlaying) = 0;

protected:
    ~LoaderPlayer() = default;
};

// The target of a shell shortcut (at most 260 characters), nullopt when it cannot be resolved.
class ShortcutResolver {
public:
    [[nodiscard]] virtual std::optional<std::u16string> Resolve(std::u16string_view shortcut) = 0;

protected:
    ~ShortcutResolver() = default;
};

// Fetches an address into a file (the downloader shows its own progress, caption string 24).
class PlaylistDownloader {
public:
    [[nodiscard]] virtual bool Download(std::u16string_view url, std::u16string_view file) = 0;

protected:
    ~PlaylistDownloader() = default;
};

// The "ntracks" value of a CD drive path ("cda://E"); 0 when unknown.
class CdTrackCounter {
public:
    [[nodiscard]] virtual std::int32_t TrackCount(std::u16string_view drivePath) = 0;

protected:
    ~CdTrackCounter() = default;
};

struct LoaderSettings {
    std::u16string listBase;      // `m3ubase`: relative entries of the default list
    std::int32_t rofiob = 0;      // bit 0: sort folder scans by path; bit 1: no subfolders
    std::u16string curtainPrefix; // addresses a curtain text may begin with
    std::vector<std::string> inputExtensions; // of the loaded input plug-ins, without dots
    std::u16string downloadFile;              // the temporary download file of playlist addresses
};

// Any of the pointers may be null: no service means no playlist type is taken; no resolver
// adds nothing for a shortcut; no downloader fails every address download.
struct LoaderServices {
    Dispatchable *playlistManager = nullptr;
    ShortcutResolver *shortcuts = nullptr;
    PlaylistDownloader *downloader = nullptr;
    CdTrackCounter *cd = nullptr;
    LoaderPlayer *player = nullptr;
};

// Playlists nested deeper than this are not read (a chain of lists that include each other).
inline constexpr int kMaxPlaylistNesting = 32;
// Shortcuts to shortcuts are followed this far.
inline constexpr int kMaxShortcutHops = 16;

// What AddPath does with a path, decided from its text and one look at the file system
// before anything is read.
enum class PathPlan {
    Shortcut,     // resolved first (FollowShortcuts), then planned again
    CdDrive,      // one entry per track of the disc
    PlainEntry,   // one entry as it is: a media file, a missing path, a CD track, an address
                  // of a type the service does not read
    Folder,       // scanned with its subfolders (a drive root too)
    PlaylistFile, // read through the service (a file, or an address downloaded first)
    Sniff         // a file without extension: its first bytes decide
};

// The thread that holds the playlist lock; the service calls back on it. Not re-entrant
// across threads: one loader per load.
class PlaylistLoader {
public:
    PlaylistLoader(LoaderTarget &target, PlaylistFileAccess &files, LoaderServices services,
                   LoaderSettings settings);

    void AddPath(std::u16string_view path);
    // The target of a shortcut, of a shortcut to a shortcut and so on (kMaxShortcutHops);
    // nullopt when one cannot be resolved or the chain loops. Other paths come back as they
    // are.
    [[nodiscard]] std::optional<std::u16string> FollowShortcuts(std::u16string_view path);
    [[nodiscard]] PathPlan Plan(std::u16string_view path);
    // Plans whose work may take long (reading a list or walking a tree): a player runs them
    // away from its UI thread.
    [[nodiscard]] static bool IsLongWork(PathPlan plan);
    // -1: the type is not taken (or no service), 0: loaded, 1: the address download failed.
    // mode >= 1 appends, 0 replaces and plays, < 0 replaces without playing.
    std::int32_t LoadPlaylist(std::u16string_view path, std::u16string_view typeHint,
                              std::int32_t mode, bool isDefaultList);
    std::int32_t LoadPlaylistByExtension(std::u16string_view path, std::int32_t mode);
    void AddFolder(std::u16string_view folder, bool recurse);
    // An open-file dialog's result: a folder, then names, each zero-terminated, ended by an
    // empty text (or one full path).
    void AddDialogSelection(const char16_t *selection);
    void ReadReferenceFile(std::u16string_view path, std::int32_t mode);

    // The item handler of PlaylistLoaderCallback (code 10).
    void ItemRead(std::u16string_view path, const char16_t *title, std::int32_t lengthMs,
                  Dispatchable *info, bool expandFolders);
    // DirectoryFilterCallback's answers.
    bool MayDescend(bool recurse, std::int32_t &firstNewIndex);
    [[nodiscard]] bool TakesFile(std::u16string_view file,
                                 const std::vector<std::string> &extensions) const;
    [[nodiscard]] bool Cancelled() { return target_.Cancelled(); }
    void SortFolderRun(std::int32_t from);

    [[nodiscard]] const LoaderSettings &Settings() const { return settings_; }

private:
    [[nodiscard]] bool ServiceTakes(std::u16string_view typeHint);
    void ScanFolder(std::u16string_view folder, bool recurse, Dispatchable *loader);
    void Finish();

    LoaderTarget &target_;
    PlaylistFileAccess &files_;
    LoaderServices services_;
    LoaderSettings settings_;
    std::vector<std::u16string> open_; // keys of the playlists being read, outermost first
    int depth_ = 0;                    // nesting of public calls, for LoadFinished
    int downloads_ = 0;                // address downloads in progress (nested)
};

// The loader callback handed to the service for one call (codes 10 and 30).
class PlaylistLoaderCallback final : public Dispatchable {
public:
    PlaylistLoaderCallback(PlaylistLoader &loader, std::optional<std::u16string> basePath,
                           bool expandFolders)
        : basePath(std::move(basePath)), expandFolders(expandFolders), loader_(loader) {}

    std::optional<std::u16string> basePath;
    bool expandFolders;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    PlaylistLoader &loader_;
};

// The folder filter handed to the service for one scan (codes 10 and 20).
class DirectoryFilterCallback final : public Dispatchable {
public:
    // No extension block: the filter builds it from the input plug-ins' extensions.
    DirectoryFilterCallback(PlaylistLoader &loader, bool recurse, std::int32_t firstNewIndex);
    ~DirectoryFilterCallback();
    DirectoryFilterCallback(const DirectoryFilterCallback &) = delete;
    DirectoryFilterCallback &operator=(const DirectoryFilterCallback &) = delete;

    bool recurse;
    std::vector<std::string> extensions; // empty: every file is taken
    bool ownsExtensions = true;
    std::int32_t firstNewIndex;

    int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                     int32_t count) override;

private:
    PlaylistLoader &loader_;
};

// A curtain text as it may be kept (see the item handler): after one optional leading 'a', it
// must begin with prefix, or with "javascript:onCommand(", in which case everything after the
// first ';' that follows is cut off. nullopt when it is not allowed.
[[nodiscard]] std::optional<std::u16string> AllowedCurtain(std::u16string_view curtain,
                                                           std::u16string_view prefix);

} // namespace velmor
