// The model bridges of ModelLoaderTarget.h.
#include "playlist/ModelLoaderTarget.h"

namespace velmor {

// Hands the playlist's writable entries to the writers as copies, as a walk or as views. The
// copies are made under the lock taken here and can be used after it is released; the views depend
// on the model staying as it is. Each form applies the same filter and carries the repeat count
// along.
std::vector<WritableEntry> WritableEntriesOf(const Playlist &playlist) {
    std::vector<WritableEntry> entries;
    const Playlist::Guard guard(playlist);
    const std::int32_t count = playlist.Count();
    entries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::optional<PlaylistLine> line = playlist.Line(i);
        if (!line || line->altCount != 0 || line->hasExtraInfo)
            continue;
        WritableEntry entry;
        entry.path = std::move(line->path);
        entry.infoKnown = line->infoKnown;
        if (entry.infoKnown) {
            entry.title = std::move(line->title);
            entry.lengthSeconds = line->lengthSeconds;
        }
        entry.repeatCount = playlist.RepeatCount(i);
        entries.push_back(std::move(entry));
    }
    return entries;
}

WritableWalk WritableWalkOf(const Playlist &playlist) {
    // Nothing is read yet: only the reference is captured, and each call of the returned function
    // walks the list as it is then.
    return [&playlist](const std::function<void(const WritableView &)> &visit) {
        playlist.ForEachEntry([&visit](const PlaylistEntry &entry) {
            if (entry.altCount != 0 || (entry.extraInfo && !entry.extraInfo->empty()))
                return;
            WritableView view;
            view.path = entry.path;
            view.infoKnown = entry.infoKnown != 0;
            if (view.infoKnown) {
                view.title = entry.title;
                view.lengthSeconds = entry.lengthSeconds;
            }
            view.repeatCount = entry.repeatCount;
            visit(view);
        });
    };
}

std::vector<WritableView> WritableViewsOf(const Playlist &playlist) {
    std::vector<WritableView> views;
    // Count() includes entries the walk leaves out, so this reserves room and does not tell the
    // final size.
    views.reserve(static_cast<std::size_t>(playlist.Count()));
    WritableWalkOf(playlist)([&views](const WritableView &view) { views.push_back(view); });
    return views;
}

} // namespace velmor
