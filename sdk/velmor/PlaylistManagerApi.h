/* The playlist-manager service (a system component registers it under
 * VELMOR_GUID_PLAYLIST_MANAGER): the codes the player sends it, and the codes of the callback
 * objects it is handed. Texts are UTF-16 and zero-terminated. */
#ifndef VELMOR_SDK_PLAYLISTMANAGERAPI_H
#define VELMOR_SDK_PLAYLISTMANAGERAPI_H

#include "velmor/Abi.h"

VELMOR_SDK_BEGIN

/* The service's interface (its factory's code 300). Every call runs on the calling thread and
 * calls its callbacks on that thread before it returns; calls may nest (a callback may send
 * the service another code while an outer call runs). */
enum VelmorPlaylistManagerCode {
    /* (const VelmorWideChar *path, const VelmorWideChar *typeHint, Dispatchable *loader)
     * -> int32_t 1 when the file was read (items went to the loader's code 10), 0 when it could
     * not be opened or the type is not read. typeHint is a dot and the extension (".m3u"); a
     * null or empty hint takes the path's extension. */
    VELMOR_PLM_READ_FILE = 13,
    /* (const VelmorWideChar *selection, Dispatchable *loader) -> int32_t items delivered. The
     * selection of an open-file dialog: one full path, or a folder followed by file names, each
     * zero-terminated, ended by an empty text. Playlists among the files are read in place. */
    VELMOR_PLM_READ_SELECTION = 11,
    /* (const VelmorWideChar *folder, Dispatchable *loader, Dispatchable *filter) -> int32_t
     * files delivered. Walks the folder: files first (in name order), then each subfolder the
     * filter's code 10 allows. A folder reached twice (through a link) is walked once. */
    VELMOR_PLM_SCAN_FOLDER = 60,
    /* (const VelmorWideChar *type) -> int32_t 1 when the service reads this type (".pls"). */
    VELMOR_PLM_TAKES_TYPE = 120,
    /* (VelmorWideChar *buffer, int32_t capacity in characters) -> int32_t characters written:
     * the playlist patterns as one text ("*.m3u;*.m3u8;*.pls"), cut and terminated. */
    VELMOR_PLM_PATTERNS = 130,
    /* (VelmorWideChar *buffer, int32_t capacity in characters, at most 2048) -> int32_t
     * characters written: open-dialog filter pairs (name, pattern), each text zero-terminated,
     * ended by an empty text; pairs that do not fit whole are left out. */
    VELMOR_PLM_DIALOG_FILTER = 140,
    /* (int32_t index) -> const VelmorWideChar * extension without dot ("m3u"), or null past
     * the last. The text is owned by the service and stays valid while it is registered. */
    VELMOR_PLM_EXTENSION = 150
};

/* The loader callback handed to codes 13, 11 and 60. */
enum VelmorPlaylistLoaderCode {
    /* (const VelmorWideChar *path, const VelmorWideChar *title or null, int32_t length in ms
     * or -1, Dispatchable *info or null): one item, in file order. The texts and the info
     * object are valid only during the call. */
    VELMOR_PLL_ITEM = 10,
    /* () -> const VelmorWideChar * base folder for relative entries, or null: relative entries
     * are then taken against the playlist file's own folder. */
    VELMOR_PLL_BASE_PATH = 30
};

/* The information object of an item. */
enum VelmorPlaylistItemInfoCode {
    /* (const VelmorWideChar *key) -> const VelmorWideChar * value, or null when the item has
     * none. Keys ignore case ("Repeat", "Start", "End", "Hidden", "Context", "Curtain"). */
    VELMOR_PLI_VALUE = 10
};

/* The filter handed to code 60. */
enum VelmorDirectoryFilterCode {
    /* (const VelmorWideChar *subfolder) -> int32_t non-zero: descend into it. */
    VELMOR_DFC_DESCEND = 10,
    /* (const VelmorWideChar *file) -> int32_t non-zero: take the file. */
    VELMOR_DFC_TAKE_FILE = 20
};

VELMOR_SDK_END

#endif
