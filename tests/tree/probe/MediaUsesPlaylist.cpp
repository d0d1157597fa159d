// Built by the layer test, which wants it to fail: media may not reach the playlist layer.
#include "media/TitleFormat.h"
#include "playlist/Playlist.h"

int MediaUsesPlaylist() {
    return 0;
}
