// The playlist model seen through the narrow interface playback steps it with.
#pragma once

#include "playback/PlaybackController.h"

namespace velmor {

class Playlist;

// UI thread. The model must outlive the adapter; every call is one model operation (each takes
// the model's lock for itself).
class ModelPlaybackPlaylist final : public PlaybackPlaylist {
public:
    explicit ModelPlaybackPlaylist(Playlist &model) : model_(model) {}

    int Count() override;
    int Current() override;
    int SetCurrent(int index) override;
    int Step(int delta) override;
    int ShuffleStep(int delta) override;
    bool CurrentPathAndTitle(std::u16string *path, std::u16string *title) override;
    void RefreshInfo(int index) override;
    bool HasMoreAlternatives(int index) override;
    bool NextAlternative() override;
    bool HasExtraInfo(int index) override;
    void ClearCurrentDeleted() override;

private:
    Playlist &model_;
};

} // namespace velmor
