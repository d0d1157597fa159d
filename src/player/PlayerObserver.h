// What the player tells the front ends that watch it (the message interface, the windows, the
// tray, plug-in notices), and what it asks them. Each front end adds one observer; every method
// does nothing (or gives no answer) by default, so an observer overrides only what it shows.
#pragma once

#include "playback/PlaybackController.h"
#include "player/PlaylistLoads.h"
#include "velmor/TitleFormatApi.h"

#include <cstdint>
#include <string_view>

namespace velmor {

// Threads: as PlaybackObserver for the playback notices; OnPlaylistChanged on the thread that
// changed the list, after the playlist lock is released; everything else on the UI thread.
class PlayerObserver : public PlaybackObserver {
public:
    // After each playlist change (the 3002 notice).
    virtual void OnPlaylistChanged() {}
    // The current entry was given another file (codes 245/1245): the playlist editor redraws it.
    virtual void OnCurrentFileChanged() {}
    // The current title is to be drawn again (code 243).
    virtual void OnTitleInvalidated() {}
    // A long load (a folder tree, a playlist file, the default list) has come this far; the
    // last notice of a run has progress.finished set. At most about ten a second.
    virtual void OnLoadProgress(const LoadProgress &progress) { (void)progress; }
    // A bookmark was added (ANSI texts).
    virtual void OnBookmarkAdded(std::string_view path, std::string_view title) {
        (void)path;
        (void)title;
    }

    // ---- questions; the first observer with an answer decides ----
    // Before next / previous (636 / 637): the index to play instead, or -1.
    [[nodiscard]] virtual int NextIndexWanted() { return -1; }
    [[nodiscard]] virtual int PreviousIndexWanted() { return -1; }
    // The title hooks (850 / 851): non-zero when the answer wrote the title into the record.
    [[nodiscard]] virtual int32_t AnswerTitleHook(VelmorTitleHookA &record) {
        (void)record;
        return 0;
    }
    [[nodiscard]] virtual int32_t AnswerTitleHook(VelmorTitleHookW &record) {
        (void)record;
        return 0;
    }

protected:
    ~PlayerObserver() = default;
};

} // namespace velmor
