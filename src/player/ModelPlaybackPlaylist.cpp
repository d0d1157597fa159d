// Forwards playback's playlist operations to the model.
#include "player/ModelPlaybackPlaylist.h"

#include "playlist/Playlist.h"
#include "playlist/ShuffleOrder.h"

namespace velmor {

// Step and ShuffleStep hand their delta on unconverted, so the special values of the interface
// must equal the model's. A mismatch stops the build here.
static_assert(PlaybackPlaylist::kStepEndOfTrack == STEP_END_OF_TRACK);
static_assert(PlaybackPlaylist::kShuffleReset == SHUFFLE_RESET);

int ModelPlaybackPlaylist::Count() {
    return model_.Count();
}

int ModelPlaybackPlaylist::Current() {
    return model_.Current();
}

int ModelPlaybackPlaylist::SetCurrent(int index) {
    return model_.SetCurrent(index);
}

int ModelPlaybackPlaylist::Step(int delta) {
    return model_.Step(delta);
}

int ModelPlaybackPlaylist::ShuffleStep(int delta) {
    return model_.ShuffleStep(delta);
}

bool ModelPlaybackPlaylist::CurrentPathAndTitle(std::u16string *path, std::u16string *title) {
    // The model returns path and title together from one call, so both belong to the same entry.
    // With no current item the two output strings stay untouched.
    std::optional<Playlist::CurrentItem> item = model_.CurrentPathAndTitle();
    if (!item)
        return false;
    *path = std::move(item->path);
    *title = std::move(item->title);
    return true;
}

void ModelPlaybackPlaylist::RefreshInfo(int index) {
    model_.RefreshInfo(index);
}

bool ModelPlaybackPlaylist::HasMoreAlternatives(int index) {
    // A count of 0 means the entry has no alternatives. With a count of 3, index 2 still leaves
    // one to try and index 3 does not.
    const int count = model_.AltCount(index);
    return count != 0 && model_.AltIndex(index) != count;
}

bool ModelPlaybackPlaylist::NextAlternative() {
    return model_.NextAlternative() != 0;
}

bool ModelPlaybackPlaylist::HasExtraInfo(int index) {
    return model_.HasExtraInfo(index);
}

void ModelPlaybackPlaylist::ClearCurrentDeleted() {
    model_.SetCurrentDeleted(false);
}

} // namespace velmor
