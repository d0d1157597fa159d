/* The codes of the player's built-in services (reached through their factories' code 300) and
 * of the objects they hand out: configuration groups and items, memory blocks, metadata and tag
 * providers, the application, zlib, file decoding, language resources, album art, text feeds.
 * Argument lists are in order; "->" names what is written to the result place. Texts are
 * UTF-16 (VelmorWideChar) unless marked ANSI. Sizes are 32-bit values. */
#ifndef VELMOR_SDK_SERVICEAPIS_H
#define VELMOR_SDK_SERVICEAPIS_H

#include "velmor/Abi.h"

VELMOR_SDK_BEGIN

/* "Brume Config API". UI thread. */
enum VelmorConfigApiCode {
    VELMOR_CONFIG_GROUP_BY_GUID = 10, /* (VelmorGuid id) -> Dispatchable *group or null */
    VELMOR_CONFIG_REGISTER_GROUP = 20 /* (Dispatchable *group) -> int32_t 1 when added, 0 for
                                         null, a group without an identifier or a known one */
};

/* A configuration group. */
enum VelmorConfigGroupCode {
    VELMOR_GROUP_ITEM_BY_NAME = 10, /* (const VelmorWideChar *name) -> Dispatchable *item or null */
    VELMOR_GROUP_IDENTIFIER = 20    /* () -> VelmorGuid */
};

/* A configuration item. An operation that the item's kind lacks returns 0 from dispatch. Bool
 * items: 10, 20, 21. Int items: 10. The float item: 10 (truncated toward zero) and 30. The
 * string item: 40. Every item: 50. */
enum VelmorConfigItemCode {
    VELMOR_ITEM_GET_INT = 10,    /* () -> int32_t */
    VELMOR_ITEM_GET_BOOL = 20,   /* () -> int32_t 0 or 1 */
    VELMOR_ITEM_SET_BOOL = 21,   /* (int32_t value) -> int32_t 1 */
    VELMOR_ITEM_GET_FLOAT = 30,  /* () -> double */
    VELMOR_ITEM_GET_STRING = 40, /* (char *buffer, uint32_t size in bytes) -> int32_t characters
                                    written; ANSI, cut to size - 1 and always terminated */
    VELMOR_ITEM_NAME = 50        /* () -> const VelmorWideChar * */
};

/* "Memory Manager". Any thread. Blocks come from the player's heap and go back through it. */
enum VelmorMemoryCode {
    VELMOR_MEMORY_ALLOCATE = 0,    /* (uint32_t size) -> void * or null; null for size 0 */
    VELMOR_MEMORY_FREE = 10,       /* (void *block): null is ignored */
    VELMOR_MEMORY_REALLOCATE = 20, /* (void *block, uint32_t size) -> void * or null. A null block
                                      allocates; size 0 frees and gives null; on failure the
                                      old block stays valid and null is the result. */
    VELMOR_MEMORY_CHANGED = 30     /* (void *block) */
};

/* "Metadata API". UI thread. */
enum VelmorMetadataCode {
    /* (const VelmorWideChar *path, const VelmorWideChar *field, VelmorWideChar *buffer,
     * int32_t length in characters) -> int32_t non-zero when the field is known. */
    VELMOR_METADATA_GET_INFO = 10,
    /* (int32_t modeMask, const VelmorWideChar *file, const VelmorGuid *excluded, int32_t count)
     * -> Dispatchable *provider or null. The provider is locked in the service registry: give it
     * back with the registry's code 80. */
    VELMOR_METADATA_FIND_TAG_PROVIDER = 20,
    /* (VelmorGuid id) -> Dispatchable *provider or null, locked as for 20. */
    VELMOR_METADATA_TAG_PROVIDER_BY_GUID = 30
};

/* What a tag provider ('mttg') answers. */
enum VelmorTagProviderCode {
    VELMOR_TAG_PROVIDER_CAPABILITIES = 30, /* () -> int32_t mode mask */
    VELMOR_TAG_PROVIDER_ACCEPTS = 40       /* (const VelmorWideChar *file) -> int32_t non-zero */
};

/* "Application API". UI thread unless noted. Texts are owned by the service. */
enum VelmorApplicationCode {
    VELMOR_APP_NAME = 10,              /* () -> const VelmorWideChar * "Velmor" */
    VELMOR_APP_VERSION_TEXT = 20,      /* () -> const VelmorWideChar * "Velmor 5.5" */
    VELMOR_APP_VERSION_NUMBER = 21,    /* () -> const VelmorWideChar * "5.5" */
    VELMOR_APP_BUILD = 30,             /* () -> int32_t */
    VELMOR_APP_GUID = 40,              /* () -> VelmorGuid */
    VELMOR_APP_UI_THREAD = 50,         /* () -> void * thread handle; the caller closes it */
    VELMOR_APP_MODULE = 60,            /* () -> VelmorModule */
    VELMOR_APP_COMMAND_LINE = 70,      /* () -> const VelmorWideChar * */
    VELMOR_APP_REQUEST_SHUTDOWN = 80,  /* () -> int32_t 1 when the main window was told to close */
    VELMOR_APP_CANCEL_SHUTDOWN = 90,   /* () -> int32_t 1 */
    VELMOR_APP_SHUTTING_DOWN = 100,    /* () -> int32_t the shutting-down mark */
    VELMOR_APP_PROGRAM_DIR = 110,      /* () -> const VelmorWideChar * */
    VELMOR_APP_INI_DIR = 120,          /* () -> const VelmorWideChar * */
    VELMOR_APP_ONE = 130,              /* () -> int32_t 1 */
    VELMOR_APP_PUMP_ONE = 140,         /* () -> intptr_t wParam of the message pumped, 0 for none */
    VELMOR_APP_ADD_PROCESSOR = 150,    /* (Dispatchable *processor) -> int32_t 1 */
    VELMOR_APP_REMOVE_PROCESSOR = 160, /* (Dispatchable *processor) -> int32_t 1 */
    VELMOR_APP_ADD_DIALOG = 170,       /* (VelmorWindow dialog) -> int32_t 1 */
    VELMOR_APP_REMOVE_DIALOG = 180,    /* (VelmorWindow dialog) -> int32_t 1 */
    VELMOR_APP_WORKING_DIR = 190,      /* () -> const VelmorWideChar * (at most 259 characters) */
    VELMOR_APP_SET_WORKING_DIR = 200   /* (const VelmorWideChar *dir) -> int32_t 1; cut to 259 */
};

/* What a message processor answers: code 10 (MSG *message) -> uint8_t non-zero when it
 * consumed the message. */
enum VelmorMessageProcessorCode { VELMOR_PROCESSOR_MESSAGE = 10 };

/* "zlib inflate": forwarders with the arguments of the zlib functions of the same names;
 * int32_t results, crc32 a uint32_t. The stream record is zlib's own. */
enum VelmorZlibCode {
    VELMOR_ZLIB_INFLATE_RESET = 10, /* (z_stream *) */
    VELMOR_ZLIB_INFLATE_INIT = 20,  /* (z_stream *, const char *version, int32_t streamSize) */
    VELMOR_ZLIB_INFLATE_INIT2 = 21, /* (z_stream *, int32_t windowBits, version, streamSize) */
    VELMOR_ZLIB_INFLATE = 30,       /* (z_stream *, int32_t flush) */
    VELMOR_ZLIB_INFLATE_END = 40,   /* (z_stream *) */
    VELMOR_ZLIB_CRC32 = 50,         /* (uint32_t crc, const uint8_t *data, uint32_t length) */
    VELMOR_ZLIB_DEFLATE_RESET = 60, /* (z_stream *) */
    /* (z_stream *, int32_t level, method, windowBits, memLevel, strategy, version, streamSize) */
    VELMOR_ZLIB_DEFLATE_INIT2 = 70,
    VELMOR_ZLIB_DEFLATE = 80,    /* (z_stream *, int32_t flush) */
    VELMOR_ZLIB_DEFLATE_END = 90 /* (z_stream *) */
};

/* "File Decode API". */
enum VelmorFileDecodeCode {
    /* (const VelmorWideChar *path, VelmorDecodeRequest *request) -> Dispatchable *decoder or
     * null; request->result tells why there is none. 10 may decode by playing the file. */
    VELMOR_DECODE_OPEN = 10,
    VELMOR_DECODE_OPEN_NO_PLAYBACK = 11,
    VELMOR_DECODE_CLOSE = 20 /* (Dispatchable *decoder) -> int32_t 1 when it was open */
};

/* What a decoder handed out by 10/11 answers. Any thread, one at a time per decoder. */
enum VelmorFileDecoderCode {
    VELMOR_DECODER_READ = 10,         /* (void *buffer, int32_t bytes) -> int32_t bytes, 0 at end */
    VELMOR_DECODER_READ_CHECKED = 11, /* (buffer, bytes, int32_t *error out) -> int32_t bytes;
                                         *error is 1 after a decoder error, else 0 */
    VELMOR_DECODER_SEEK = 20,         /* (int32_t ms) -> int32_t non-zero when it moved */
    VELMOR_DECODER_CAN_SEEK = 30      /* () -> int32_t 1 when the decoder can seek */
};

/* Request flags. */
enum VelmorDecodeFlag {
    VELMOR_DECODE_FLOAT = 1,        /* deliver 32-bit float samples */
    VELMOR_DECODE_NO_UPMIX = 2,     /* never more channels than the decoder delivers */
    VELMOR_DECODE_NO_UPSAMPLING = 4 /* never a higher rate than the decoder delivers */
};

/* Why an open failed (VelmorDecodeRequest.result). */
enum VelmorDecodeResult {
    VELMOR_DECODE_OPEN_FAILED = 1, /* the owning module failed to open the file */
    VELMOR_DECODE_NO_MODULE = 2,   /* no module can decode it */
    VELMOR_DECODE_NOT_PLAYABLE = 3 /* the module cannot be decoded by playing it */
};

typedef struct VelmorDecodeRequest {
    int32_t bitsPerSample; /* wanted; 0 = as delivered */
    int32_t channels;      /* wanted; 0 = as delivered */
    int32_t sampleRate;    /* wanted; 0 = as delivered */
    int32_t reserved;
    int32_t flags;  /* VelmorDecodeFlag */
    int32_t length; /* written by the player: bytes in the delivered format */
    int32_t result; /* written by the player: VelmorDecodeResult */
} VelmorDecodeRequest;

VELMOR_SDK_ASSERT(sizeof(VelmorDecodeRequest) == 28, "VelmorDecodeRequest is 28 bytes");

/* "Language API". UI thread. module and fallBack are VelmorModule values; a resource missing
 * from the module is looked up in the fall-back when that is a different module. */
enum VelmorLanguageCode {
    /* (module, fallBack, int32_t id, char *buffer or null, int32_t size in characters) ->
     * const char * the string; "Error loading string" when neither has it. A null buffer means
     * a buffer of the calling thread of 1024 characters, reused by its later calls. */
    VELMOR_LANG_STRING = 10,
    VELMOR_LANG_STRING_WIDE = 11, /* as 10 with VelmorWideChar */
    /* (VelmorGuid id, module, int32_t id, buffer or null, size): as 10 and 11, trying the pack
     * library of that identifier first. */
    VELMOR_LANG_STRING_BY_GUID = 12,
    VELMOR_LANG_STRING_BY_GUID_WIDE = 13,
    VELMOR_LANG_LIBRARY_BY_GUID = 20,      /* (VelmorGuid id) -> VelmorModule or null */
    VELMOR_LANG_LIBRARY_BY_NAME = 21,      /* (const char *name) -> VelmorModule or null */
    VELMOR_LANG_LIBRARY_BY_NAME_WIDE = 22, /* (const VelmorWideChar *name) -> VelmorModule */
    VELMOR_LANG_RESOURCE_MODULE = 30,      /* (module, VelmorGuid id) -> VelmorModule */
    VELMOR_LANG_UNPACK_DIR = 40,           /* () -> const VelmorWideChar * */
    /* (module, fallBack, int32_t template, VelmorWindow parent, procedure, intptr_t param) */
    VELMOR_LANG_CREATE_DIALOG = 50, /* -> VelmorWindow */
    VELMOR_LANG_DIALOG_BOX = 51,    /* -> intptr_t the dialog's result */
    VELMOR_LANG_LOAD_MENU = 52,     /* (module, fallBack, int32_t menu) -> menu handle */
    VELMOR_LANG_CREATE_DIALOG_WIDE = 53,
    VELMOR_LANG_DIALOG_BOX_WIDE = 54,
    VELMOR_LANG_LOAD_MENU_WIDE = 55,
    /* (int32_t kind) -> const char * the language tag: 0 whole, 1 before the first '-', 2 after
     * it; null when the program has none. */
    VELMOR_LANG_TAG = 60,
    /* (module, fallBack, const char *type, const char *name, uint32_t *size or null) ->
     * const void * the resource's data or null. Names may be integer resource numbers. */
    VELMOR_LANG_RESOURCE = 70,
    VELMOR_LANG_RESOURCE_WIDE = 71 /* as 70 with UTF-16 names */
};

/* "Album Art API". UI thread. path is the media file, type the art type ("cover" when null).
 * Lists are UTF-16 names, each terminated, ended by an empty one, allocated through the
 * "Memory Manager"; the receiver frees them there. */
enum VelmorAlbumArtCode {
    /* (path, type, int32_t *width, int32_t *height, void **pixels) -> int32_t 0 found, 1 not */
    VELMOR_ART_GET = 10,
    VELMOR_ART_TYPES_PRESENT = 20, /* (path, VelmorWideChar **list) -> int32_t 0; 1 when none */
    VELMOR_ART_TYPES_VALID = 30,   /* (path, VelmorWideChar **list) -> int32_t 0 */
    /* (path, type, int32_t width, int32_t height, const void *data, uint32_t size,
     * const VelmorWideChar *extension or null) -> int32_t 0 written, 1 not */
    VELMOR_ART_SET = 40,
    VELMOR_ART_DELETE = 50 /* (path, type) -> int32_t 0 deleted, 1 not */
};

/* A text feed ('txtf'). UI thread. */
enum VelmorTextFeedCode {
    VELMOR_FEED_ADD_VIEWER = 10,    /* (Dispatchable *viewer) -> int32_t 1 when added */
    VELMOR_FEED_REMOVE_VIEWER = 20, /* (Dispatchable *viewer) -> int32_t 1 when it was listed */
    VELMOR_FEED_QUERY = 30,         /* (VelmorGuid) -> Dispatchable * the feed for the viewer-
                                       notification identifier, else null */
    VELMOR_FEED_HAS_ID = 40,        /* (const char *id) -> int32_t 1 when it is this feed's
                                       identifier (without regard to case) */
    VELMOR_FEED_ID = 41,            /* () -> const char * */
    VELMOR_FEED_DESCRIPTION = 50,   /* () -> const char * */
    VELMOR_FEED_TEXT = 60           /* () -> const VelmorWideChar * the current text */
};

/* What a feed sends its viewers when its text changes: code 10 (VelmorGuid notify identifier,
 * int32_t message 1000, int32_t parameter 100, const char *feedId, const VelmorWideChar *text). */
enum VelmorFeedViewerCode {
    VELMOR_VIEWER_NOTIFY = 10,
    VELMOR_VIEWER_TEXT_MESSAGE = 1000,
    VELMOR_VIEWER_TEXT_PARAMETER = 100
};

VELMOR_SDK_END

#endif
