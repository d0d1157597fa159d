/* OutputModule: the record an output plug-in (out_*.dll) returns from its export
 * velmorGetOutModule. Input modules hand it their decoded PCM; the player itself only calls the
 * administrative functions and flush. */
#ifndef VELMOR_SDK_OUTPUTMODULE_H
#define VELMOR_SDK_OUTPUTMODULE_H

#include "velmor/Abi.h"

VELMOR_SDK_BEGIN

/* version must equal this exactly. */
#define VELMOR_OUTPUT_VERSION 0x10

/* identity: the plug-in's number until the host loads it; from then on a host-owned copy of
 * the library's file name (for example "out_mixer.dll"), which the setting "outname" names.
 * The player's own PCM sink for the decoding service keeps the number 14000. */
typedef union VelmorOutputIdentity {
    int32_t number;
    const char *fileName;
} VelmorOutputIdentity;

/*
 * Filled by the plug-in before its export returns, except the "host" fields. The plug-in owns
 * the record. Every function uses the C calling convention. The input module calls open,
 * close, write, canWrite, isPlaying, pause, setVolume, setPan, getOutputTime and
 * getWrittenTime from its decoding thread (setVolume and setPan also from the UI thread); the
 * player calls configure, about, init, quit and flush on the UI thread.
 *
 * PCM is interleaved, little-endian, signed for 16 bits and wider, unsigned for 8 bits.
 */
typedef struct OutputModule OutputModule;
struct OutputModule {
    /* plug-in: VELMOR_OUTPUT_VERSION. */
    int32_t version;
    /* plug-in: display name, ANSI. */
    const char *description;
    /* plug-in, then host: see VelmorOutputIdentity. */
    VelmorOutputIdentity identity;
    /* host: the player's main window; written at load and again once the window exists. */
    VelmorWindow mainWindow;
    /* host: this plug-in's library. */
    VelmorModule moduleHandle;

    /* plug-in: configuration dialog owned by parent. */
    void(VELMOR_CDECL *configure)(VelmorWindow parent);
    /* plug-in: about box owned by parent. */
    void(VELMOR_CDECL *about)(VelmorWindow parent);
    /* plug-in: called once at load. */
    void(VELMOR_CDECL *init)(void);
    /* plug-in: called once at shutdown. */
    void(VELMOR_CDECL *quit)(void);
    /* plug-in: prepares the device for a stream (rate in Hz, channels, bits per sample, buffer
     * and pre-buffer lengths in ms). Returns the
     * output latency in ms (>= 0) on success, which the input module passes to visOpen as the
     * maximum latency; a negative value means the device could not be opened. */
    int32_t(VELMOR_CDECL *open)(int32_t sampleRate, int32_t channels, int32_t bitsPerSample,
                                int32_t bufferLenMs, int32_t preBufferMs);
    /* plug-in: ends the stream opened by open; safe to call when nothing is open. */
    void(VELMOR_CDECL *close)(void);
    /* plug-in: queues byteCount bytes of PCM; 0 when they were taken, non-zero when not. Callers
     * write no more than canWrite answered. */
    int32_t(VELMOR_CDECL *write)(const void *buffer, int32_t byteCount);
    /* plug-in: how many bytes write would take now. */
    int32_t(VELMOR_CDECL *canWrite)(void);
    /* plug-in: non-zero while buffered audio is still being played. */
    int32_t(VELMOR_CDECL *isPlaying)(void);
    /* plug-in, may be null: pause non-zero pauses, 0 resumes; returns the previous state
     * (non-zero when it was paused). */
    int32_t(VELMOR_CDECL *pause)(int32_t pause);
    /* plug-in: volume 0..255. */
    void(VELMOR_CDECL *setVolume)(int32_t volume);
    /* plug-in: balance -127 (left) .. 127 (right). */
    void(VELMOR_CDECL *setPan)(int32_t pan);
    /* plug-in: drops buffered audio and continues counting from timeMs. */
    void(VELMOR_CDECL *flush)(int32_t timeMs);
    /* plug-in: ms actually played since open (or the last flush time). */
    int32_t(VELMOR_CDECL *getOutputTime)(void);
    /* plug-in: ms written since open (or the last flush time). */
    int32_t(VELMOR_CDECL *getWrittenTime)(void);
};

/* The export: returns the module's record, or null when it cannot run. */
typedef OutputModule *(VELMOR_CDECL *VelmorGetOutModuleFunction)(void);
#define VELMOR_OUTPUT_EXPORT_NAME "velmorGetOutModule"

#if VELMOR_ABI_I686
VELMOR_SDK_ASSERT(sizeof(OutputModule) == 80, "OutputModule is 20 words");
VELMOR_SDK_ASSERT(offsetof(OutputModule, version) == 0, "OutputModule.version");
VELMOR_SDK_ASSERT(offsetof(OutputModule, description) == 4, "OutputModule.description");
VELMOR_SDK_ASSERT(offsetof(OutputModule, identity) == 8, "OutputModule.identity");
VELMOR_SDK_ASSERT(offsetof(OutputModule, mainWindow) == 12, "OutputModule.mainWindow");
VELMOR_SDK_ASSERT(offsetof(OutputModule, moduleHandle) == 16, "OutputModule.moduleHandle");
VELMOR_SDK_ASSERT(offsetof(OutputModule, configure) == 20, "OutputModule.configure");
VELMOR_SDK_ASSERT(offsetof(OutputModule, about) == 24, "OutputModule.about");
VELMOR_SDK_ASSERT(offsetof(OutputModule, init) == 28, "OutputModule.init");
VELMOR_SDK_ASSERT(offsetof(OutputModule, quit) == 32, "OutputModule.quit");
VELMOR_SDK_ASSERT(offsetof(OutputModule, open) == 36, "OutputModule.open");
VELMOR_SDK_ASSERT(offsetof(OutputModule, close) == 40, "OutputModule.close");
VELMOR_SDK_ASSERT(offsetof(OutputModule, write) == 44, "OutputModule.write");
VELMOR_SDK_ASSERT(offsetof(OutputModule, canWrite) == 48, "OutputModule.canWrite");
VELMOR_SDK_ASSERT(offsetof(OutputModule, isPlaying) == 52, "OutputModule.isPlaying");
VELMOR_SDK_ASSERT(offsetof(OutputModule, pause) == 56, "OutputModule.pause");
VELMOR_SDK_ASSERT(offsetof(OutputModule, setVolume) == 60, "OutputModule.setVolume");
VELMOR_SDK_ASSERT(offsetof(OutputModule, setPan) == 64, "OutputModule.setPan");
VELMOR_SDK_ASSERT(offsetof(OutputModule, flush) == 68, "OutputModule.flush");
VELMOR_SDK_ASSERT(offsetof(OutputModule, getOutputTime) == 72, "OutputModule.getOutputTime");
VELMOR_SDK_ASSERT(offsetof(OutputModule, getWrittenTime) == 76, "OutputModule.getWrittenTime");
#endif

VELMOR_SDK_END

#endif
