// The one playlist of the player: entries addressed by 0-based index, the current position,
// alternative chains, repeat counts, sorting, the shuffle order and insertion in the middle.
#pragma once

#include "base/ThreadSafety.h"
#include "playlist/NaturalCompare.h"
#include "playlist/PlaylistEntry.h"
#include "playlist/ShuffleOrder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmor {

class RandomSource;

// Step by this delta at the end of a track: alternatives and repeat counts are honoured.
inline constexpr int32_t STEP_END_OF_TRACK = -33;

// The settings the model reads at the moment it needs them. Called with the playlist lock held;
// implementations only read settings (no messages, no locks of their own besides short ones).
class PlaylistSettings {
public:
    // `riol`: read titles and lengths from the files as entries are added.
    [[nodiscard]] virtual bool ReadInfoOnAdd() { return false; }
    // `shuffle_morph_rate`: percentage of the order re-shuffled when play wraps.
    [[nodiscard]] virtual int32_t ShuffleMorphRate() { return 50; }
    // `repeat`: play wraps around at the end of the list.
    [[nodiscard]] virtual bool Repeat() { return false; }
    // True while the ini's `rmudhack` is 666: clearing the list does nothing.
    [[nodiscard]] virtual bool KeepOnClear() { return false; }
    // The full path of a relative file path against the current directory; nullopt on failure.
    [[nodiscard]] virtual std::optional<std::u16string> FullPath(std::u16string_view path) {
        (void)path;
        return std::nullopt;
    }
    // Title comparison for sort kind 1 (the user locale's, ignoring case and width). Used only
    // when LocaleTitleOrder is true; otherwise titles sort by the built-in folding, through
    // precomputed keys (much faster on long lists).
    [[nodiscard]] virtual bool LocaleTitleOrder() { return false; }
    [[nodiscard]] virtual int CompareTitles(std::u16string_view a, std::u16string_view b) {
        return FoldedCompare(a, b);
    }

protected:
    ~PlaylistSettings() = default;
};

// Where titles and lengths come from. LookupTitle with readNow false must not read files or send
// messages (it makes the placeholder); with readNow true it may do both and is then called
// without the playlist lock whenever the calling thread does not already hold it.
class TitleSource {
public:
    struct Info {
        std::u16string title;
        int32_t lengthSeconds = -1; // -1: no length found
    };
    [[nodiscard]] virtual Info LookupTitle(std::u16string_view path, bool readNow) = 0;
    // The `fixtitles` rules.
    [[nodiscard]] virtual std::u16string FixTitle(std::u16string_view title) = 0;

protected:
    ~TitleSource() = default;
};

// Told about changes. OnPlaylistChanged (the 3002 notice) is called after the lock is
// released, once per outermost operation that changed something, on the thread that made the
// change; it may call back into the playlist. OnAlternativeAdvanced is called with the lock
// held (the end-of-track step moved to the next alternative: the video window should not
// close for it) and must only note that.
class PlaylistObserver {
public:
    virtual void OnPlaylistChanged() = 0;
    virtual void OnAlternativeAdvanced() {}

protected:
    ~PlaylistObserver() = default;
};

// What the editor paints for one line.
struct PlaylistLine {
    std::u16string path;
    std::u16string title;
    int32_t lengthSeconds = -1;
    bool selected = false;
    bool infoKnown = false;
    int32_t altCount = 0;
    bool hasExtraInfo = false;
};

// Running sums of the known lengths (seconds), kept by every change.
struct PlaylistTotals {
    int64_t seconds = 0; // all entries with a length
    int32_t unknown = 0; // entries without one
    int64_t selectedSeconds = 0;
    int32_t selectedUnknown = 0;
    int32_t selectedCount = 0;
};

// Thread: any. Every operation takes the playlist lock (re-entrant) for its whole body; a
// Guard holds it across several operations (the playlist-manager calls). Indices out of range
// make getters return their neutral value (0, -1, false, empty) and setters do nothing.
//
// Lock rule: nothing outside the model is called while the lock is held, except the settings
// and OnAlternativeAdvanced. Change notices are collected under the lock and delivered when the
// outermost guard of the thread is released; title lookups that read files run with the lock
// released (and the entry re-checked afterwards) unless the caller holds a Guard, in which case
// they run under it: a thread other than the UI thread must not hold a Guard across
// AppendEntry without a title or RefreshInfo, since the lookup may send to the UI thread.
class Playlist {
public:
    // random, settings, titles and observer must outlive the playlist; null settings, titles
    // or observer mean defaults, placeholder titles and no notices. Set them before other
    // threads use the playlist.
    explicit Playlist(RandomSource &random);
    ~Playlist();
    Playlist(const Playlist &) = delete;
    Playlist &operator=(const Playlist &) = delete;

    void SetSettings(PlaylistSettings *settings);
    void SetTitleSource(TitleSource *titles);
    void SetObserver(PlaylistObserver *observer);
    void SetRandom(RandomSource &random);

    class [[nodiscard]] VELMOR_SCOPED_CAPABILITY Guard {
    public:
        explicit Guard(const Playlist &playlist) VELMOR_ACQUIRE(playlist.lock_);
        ~Guard() VELMOR_RELEASE();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        const Playlist &playlist_;
    };

    // ---- size and position ----
    [[nodiscard]] int32_t Count() const;
    [[nodiscard]] int32_t Current() const;
    // Makes index current (altIndex of the old and new current reset); an index out of range
    // clamps into the list and returns -1, else returns index.
    int32_t SetCurrent(int32_t index);
    // Moves current by delta (STEP_END_OF_TRACK: alternatives, then repeats, then +1). Returns
    // the new current, -1 when it was clamped at either end, current itself when unchanged.
    int32_t Step(int32_t delta);

    // ---- adding ----
    // Appends one entry, or the closing item of a pending chain. Without a title the title
    // lookup runs (reading the file only with ReadInfoOnAdd). Text is cut to the limits of
    // PlaylistEntry.h; a relative file path is made absolute.
    void AppendEntry(std::u16string_view path, std::optional<std::u16string_view> title,
                     int32_t lengthSeconds, std::string_view extraInfo = {});
    // Appends a hidden item: a new chain head, or the next member of the pending chain.
    void AppendHiddenEntry(std::u16string_view path, std::optional<std::u16string_view> title,
                           int32_t lengthSeconds, std::string_view extraInfo = {});
    // Closes a chain still collecting at the end of a load: the items collected so far stay as
    // its alternatives, and the next append starts a new line.
    void ClosePendingChain();
    void SetLastRepeatCount(int32_t n);
    void SetLastStartEnd(int32_t start, int32_t end);
    // Moves every entry of source (a list of its own, filled away from this one, e.g. by a
    // load on another thread) to the end of this list: one lock, one change notice, the
    // records moved whole. A chain this list was still collecting is closed first, so the new
    // entries never join it. source is left empty. Returns the number of entries moved.
    int32_t AppendFrom(Playlist &source);

    // Insertion before index: entries index.. move to the holding area, appends go in their
    // place, EndInsert puts the held entries back after them. index is clamped to 0..Count().
    // EndInsert keeps current on the same item (the caller must not adjust it again). An open
    // insertion is ended by a new BeginInsertAt and by every reordering, deleting, clearing
    // and stepping operation, so held entries are never lost.
    void BeginInsertAt(int32_t index);
    void EndInsert();
    [[nodiscard]] bool InsertOpen() const;

    // ---- removing and reordering ----
    void DeleteEntry(int32_t index);
    // Removes all the given indices at once (any order; duplicates and bad indices ignored),
    // with the same effect on current and `currentDeleted` as deleting them one by one.
    void DeleteEntries(std::span<const int32_t> indices);
    // Removes every entry whose selection flag equals `selected`.
    void DeleteSelected(bool selected = true);
    // Removes everything unless KeepOnClear. Capacity is kept.
    void Clear();
    // Clear (regardless of KeepOnClear), then frees the storage (shutdown).
    void Release();
    void SwapEntries(int32_t a, int32_t b);
    // Moves entry from to index to (the others shift); current follows its item.
    void MoveEntry(int32_t from, int32_t to);
    // kind 0: file name, 1: title, 2: path. Sorts [from, Count()) stably (entries that compare
    // equal keep their order); current stays on its item.
    void SortRange(int32_t kind, int32_t from);
    void Reverse();
    void Randomize();

    // ---- shuffle ----
    // Returns 1 when the order wrapped or was clamped, else 0; sets current.
    int32_t ShuffleStep(int32_t delta);
    void MarkShuffleDirty();
    // The order and its position, for tests and diagnostics (pending insertions applied).
    [[nodiscard]] std::vector<int32_t> ShuffleOrderSnapshot(int32_t *position = nullptr) const;
    // True when the order is built, clean and a permutation-sized match of Count().
    [[nodiscard]] bool ShuffleOrderValid() const;

    // ---- reading entries ----
    [[nodiscard]] std::optional<PlaylistLine> Line(int32_t index) const;
    // Calls visit for every entry in list order, under one lock and without copying the
    // records; visit must not call back into the list.
    void ForEachEntry(const std::function<void(const PlaylistEntry &)> &visit) const;
    [[nodiscard]] std::u16string Path(int32_t index) const;
    [[nodiscard]] std::u16string Title(int32_t index) const;
    [[nodiscard]] int32_t Length(int32_t index) const;
    // "%d:%02d" (minutes, seconds); empty when the length is unknown or the index bad.
    [[nodiscard]] std::string LengthText(int32_t index) const;
    // In the ANSI code page, cut to the narrow buffers (255 bytes for paths, 399 for titles,
    // terminator included).
    [[nodiscard]] std::string PathAnsi(int32_t index) const;
    [[nodiscard]] std::string TitleAnsi(int32_t index) const;
    struct CurrentItem {
        std::u16string path; // the playing alternative's path while altIndex > 0
        std::u16string title;
        int32_t index = -1;
    };
    // nullopt when the list is empty.
    [[nodiscard]] std::optional<CurrentItem> CurrentPathAndTitle() const;

    void SetPathAndTitle(int32_t index, std::u16string_view path, std::u16string_view title);
    // Looks title and length up again now, reading the file; sets infoKnown.
    void RefreshInfo(int32_t index);
    // RefreshInfo for every entry whose path equals path ignoring case.
    void RefreshInfoForPath(std::u16string_view path);
    // The title of the first entry with this path (ignoring case) when its info is known; sets
    // `lastLength` to its length.
    [[nodiscard]] std::optional<std::u16string> FindCachedTitle(std::u16string_view path);

    [[nodiscard]] bool Selected(int32_t index) const;
    void SetSelected(int32_t index, bool selected);
    void SelectAll(bool selected);
    [[nodiscard]] int32_t SelectedCount() const;
    // First selected index greater than after, or -1.
    [[nodiscard]] int32_t NextSelected(int32_t after) const;
    [[nodiscard]] bool InfoKnown(int32_t index) const;
    void SetInfoKnown(int32_t index, bool known);

    [[nodiscard]] int32_t AltCount(int32_t index) const;
    [[nodiscard]] int32_t AltIndex(int32_t index) const;
    // On current: more alternatives left to play.
    [[nodiscard]] bool HasMoreAlternatives() const;
    // On current: moves to the next alternative; 1 when it did, else 0.
    int32_t NextAlternative();
    void ResetAltIndexOfCurrent();
    [[nodiscard]] std::optional<std::string> ExtraInfo(int32_t index) const;
    [[nodiscard]] bool HasExtraInfo(int32_t index) const;
    [[nodiscard]] int32_t StartTime(int32_t index) const;
    [[nodiscard]] int32_t EndTime(int32_t index) const;
    [[nodiscard]] int32_t RepeatCount(int32_t index) const;
    void SetLengthFromLastLookup(int32_t index);

    // ---- state flags ----
    [[nodiscard]] bool Modified() const;
    void SetModified(bool modified);
    [[nodiscard]] bool CurrentDeleted() const;
    void SetCurrentDeleted(bool deleted);
    // Length in seconds from the latest title lookup (-1: unknown).
    [[nodiscard]] int32_t LastLength() const;
    void SetLastLength(int32_t seconds);
    [[nodiscard]] PlaylistTotals Totals() const;
    // Counts the changes to what a playlist file holds of the entries (paths, titles, lengths,
    // the known-info flags, repeat counts, order and number), notified or not; two equal
    // readings mean the list files written in between still hold the list.
    [[nodiscard]] uint64_t Revision() const;
    // Slots of the entry array (for the growth rule's tests and the memory figures).
    [[nodiscard]] int32_t Capacity() const;

private:
    void Lock() const VELMOR_ACQUIRE(lock_);
    void Unlock() const VELMOR_RELEASE(lock_);
    [[nodiscard]] bool HeldByThisThread() const;
    [[nodiscard]] PlaylistSettings &Settings() const;
    void Changed() VELMOR_REQUIRES(lock_);
    void EndInsertLocked() VELMOR_REQUIRES(lock_);
    void Reserve(std::size_t n) VELMOR_REQUIRES(lock_);
    void ShrinkFor(std::size_t n) VELMOR_REQUIRES(lock_);
    void Account(const PlaylistEntry &entry, int sign) VELMOR_REQUIRES(lock_);
    void Append(std::u16string_view path, std::optional<std::u16string_view> title,
                int32_t lengthSeconds, std::string_view extraInfo, bool hidden);
    void AddItem(std::u16string path, std::optional<std::u16string_view> title,
                 std::optional<TitleSource::Info> looked, int32_t lengthSeconds,
                 std::string_view extraInfo, bool hidden) VELMOR_REQUIRES(lock_);
    static void CloseChain(PlaylistEntry &entry);
    [[nodiscard]] std::u16string NormalisePath(std::u16string_view path);
    [[nodiscard]] TitleSource::Info LookupOutside(std::u16string_view path, bool readNow);
    [[nodiscard]] std::u16string Fixed(std::u16string_view title);
    void StoreLookup(int32_t index, std::u16string_view path, const TitleSource::Info &info)
        VELMOR_REQUIRES(lock_);
    void ApplyPermutation(std::vector<int32_t> &&order, int32_t from) VELMOR_REQUIRES(lock_);
    void RemoveWhere(const std::vector<uint8_t> &remove) VELMOR_REQUIRES(lock_);
    [[nodiscard]] bool Valid(int32_t index) const VELMOR_REQUIRES(lock_) {
        return index >= 0 && static_cast<std::size_t>(index) < entries_.size();
    }

    mutable RecursiveMutex lock_;
    mutable std::atomic<std::thread::id> owner_{};
    mutable int depth_ VELMOR_GUARDED_BY(lock_) = 0;
    mutable bool changed_ VELMOR_GUARDED_BY(lock_) = false;

    // Set before other threads use the playlist, read without the lock afterwards.
    PlaylistSettings *settings_ = nullptr;
    TitleSource *titles_ = nullptr;
    PlaylistObserver *observer_ = nullptr;

    std::vector<PlaylistEntry> entries_ VELMOR_GUARDED_BY(lock_);
    std::vector<PlaylistEntry> holding_ VELMOR_GUARDED_BY(lock_);
    int32_t insertAt_ VELMOR_GUARDED_BY(lock_) = -1; // index of an open insertion, -1 when none
    mutable ShuffleOrder shuffleOrder_ VELMOR_GUARDED_BY(lock_);
    int32_t current_ VELMOR_GUARDED_BY(lock_) = 0;
    bool modified_ VELMOR_GUARDED_BY(lock_) = false;
    bool currentDeleted_ VELMOR_GUARDED_BY(lock_) = false;
    int32_t lastLength_ VELMOR_GUARDED_BY(lock_) = -1;
    uint64_t revision_ VELMOR_GUARDED_BY(lock_) = 0;
    PlaylistTotals totals_ VELMOR_GUARDED_BY(lock_);
};

} // namespace velmor
