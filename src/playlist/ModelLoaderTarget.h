// The bridges between the playlist model and the file readers and writers: a LoaderTarget that
// appends into the model under one lock, so a whole load sends one change notice, and the
// list's writable entries for the writers.
#pragma once

#include "playlist/Playlist.h"
#include "playlist/PlaylistLoader.h"
#include "playlist/PlaylistWriters.h"

#include <vector>

namespace velmor {

// Holds the playlist lock from construction to destruction: notices of the appends are
// collected and the observer hears one when it goes. Make it on the thread that loads; a
// thread other than the UI thread must load with titles given (or lookups that do not read
// files), since the lock is held across every append.
class ModelLoaderTarget final : public LoaderTarget {
public:
    explicit ModelLoaderTarget(Playlist &playlist) : playlist_(playlist), guard_(playlist) {}

    std::int32_t Count() override { return playlist_.Count(); }
    void Clear() override { playlist_.Clear(); }
    void Append(std::u16string_view path, std::optional<std::u16string_view> title,
                std::int32_t lengthSeconds, std::string_view extraInfo, bool hidden) override {
        if (hidden)
            playlist_.AppendHiddenEntry(path, title, lengthSeconds, extraInfo);
        else
            playlist_.AppendEntry(path, title, lengthSeconds, extraInfo);
    }
    void SetLastRepeatCount(std::int32_t n) override { playlist_.SetLastRepeatCount(n); }
    void SetLastStartEnd(std::int32_t start, std::int32_t end) override {
        playlist_.SetLastStartEnd(start, end);
    }
    void SortByPathFrom(std::int32_t from) override { playlist_.SortRange(2, from); }
    void LoadFinished() override { playlist_.ClosePendingChain(); }

private:
    Playlist &playlist_;
    Playlist::Guard guard_;
};

// The entries the writers write, in list order: entries with alternatives or an extra text are
// left out (they come from sources that are loaded again). One lock for the whole walk; current
// is not moved.
[[nodiscard]] std::vector<WritableEntry> WritableEntriesOf(const Playlist &playlist);
// The same entries read in place, under one lock for the whole walk (playlist must outlive
// the walk): what the writers use for long lists.
[[nodiscard]] WritableWalk WritableWalkOf(const Playlist &playlist);
// The same entries as views, for writers that run while the caller holds the playlist lock
// (the views stay valid as long as it does).
[[nodiscard]] std::vector<WritableView> WritableViewsOf(const Playlist &playlist);

} // namespace velmor
