/* VisHeader and VisModule: what a visualization plug-in (vis_*.dll) returns from its export
 * velmorVisGetHeader. The player runs one module on a thread of its own and hands it, frame by
 * frame, the spectrum and waveform of the audio being heard. */
#ifndef VELMOR_SDK_VISMODULE_H
#define VELMOR_SDK_VISMODULE_H

#include "velmor/Abi.h"

VELMOR_SDK_BEGIN

/* Bytes per channel of spectrumData and waveformData, and of each channel in a vis block. */
#define VELMOR_VIS_POINTS 576

typedef struct VisModule VisModule;

/*
 * One visualization of the library. The plug-in owns the record; fields marked "host" are
 * written by the player. configure is called on the UI thread; init, render and quit on the
 * player's vis thread, which also fills the data fields before each render.
 */
struct VisModule {
    /* plug-in: display name, ANSI. */
    const char *description;
    /* host: the player's main window. */
    VelmorWindow parentWindow;
    /* host: this plug-in's library. */
    VelmorModule moduleHandle;
    /* host: the playing stream's sample rate in Hz (44100 before any) and channel count (2). */
    int32_t sampleRate;
    int32_t channels;
    /* plug-in: ms added to the output time when the host picks the data of a frame. */
    int32_t latencyMs;
    /* plug-in: ms the host sleeps between two frames. */
    int32_t delayMs;
    /* plug-in: how many channels of spectrum and of waveform it wants (0, 1 or 2). */
    int32_t spectrumChannels;
    int32_t waveformChannels;
    /* host: per channel, 576 spectrum bytes (0..255, lowest frequency first). */
    uint8_t spectrumData[2][VELMOR_VIS_POINTS];
    /* host: per channel, 576 waveform samples (signed). */
    int8_t waveformData[2][VELMOR_VIS_POINTS];
    /* plug-in: its settings dialog. */
    void(VELMOR_CDECL *configure)(VisModule *module);
    /* plug-in: 0 when ready to render. */
    int32_t(VELMOR_CDECL *init)(VisModule *module);
    /* plug-in: draws one frame; non-zero asks the host to stop the module. */
    int32_t(VELMOR_CDECL *render)(VisModule *module);
    /* plug-in: called once when the module stops. */
    void(VELMOR_CDECL *quit)(VisModule *module);
    /* plug-in: free for the plug-in's own use. */
    void *userData;
};

/* The library's header: version (the host accepts any), description, modules by index until
 * getModule answers null. */
typedef struct VisHeader {
    int32_t version;
    const char *description;
    VisModule *(VELMOR_CDECL *getModule)(int32_t index);
} VisHeader;

/* The routines whose addresses message code 800 (wParam 0, 1, 2) and 801 (wParam 0) answer.
 * They may be called on any thread while the player runs.
 *   VelmorVisDataFunction: the 150-byte frame (75 spectrum bytes, then 75 oscilloscope bytes)
 *     for the current output time, in a buffer of the player's that the next call overwrites;
 *     all zeros when none lies near that time.
 *   VelmorVisExportFunction: on non-zero, the analyser computes both halves of every frame for
 *     the callers of the data routines (the export mode); 0 switches it back off.
 *   VelmorVisFillFunction: the same 150 bytes into the caller's buffer.
 *   VelmorLevelFunction: the level 0..255 of channel 0 or 1 at the current output time, or -1
 *     when none lies within 200 ms. */
#define VELMOR_VIS_FRAME_BYTES 150
typedef const uint8_t *(VELMOR_CDECL *VelmorVisDataFunction)(void);
typedef void(VELMOR_CDECL *VelmorVisExportFunction)(int32_t on);
typedef void(VELMOR_CDECL *VelmorVisFillFunction)(uint8_t *frame);
typedef int32_t(VELMOR_CDECL *VelmorLevelFunction)(int32_t channel);

/* The export; the host passes its main window. */
typedef VisHeader *(VELMOR_CDECL *VelmorVisGetHeaderFunction)(VelmorWindow mainWindow);
#define VELMOR_VIS_EXPORT_NAME "velmorVisGetHeader"

#if VELMOR_ABI_I686
VELMOR_SDK_ASSERT(sizeof(VisModule) == 2360, "VisModule layout");
VELMOR_SDK_ASSERT(offsetof(VisModule, description) == 0, "VisModule.description");
VELMOR_SDK_ASSERT(offsetof(VisModule, parentWindow) == 4, "VisModule.parentWindow");
VELMOR_SDK_ASSERT(offsetof(VisModule, moduleHandle) == 8, "VisModule.moduleHandle");
VELMOR_SDK_ASSERT(offsetof(VisModule, sampleRate) == 12, "VisModule.sampleRate");
VELMOR_SDK_ASSERT(offsetof(VisModule, channels) == 16, "VisModule.channels");
VELMOR_SDK_ASSERT(offsetof(VisModule, latencyMs) == 20, "VisModule.latencyMs");
VELMOR_SDK_ASSERT(offsetof(VisModule, delayMs) == 24, "VisModule.delayMs");
VELMOR_SDK_ASSERT(offsetof(VisModule, spectrumChannels) == 28, "VisModule.spectrumChannels");
VELMOR_SDK_ASSERT(offsetof(VisModule, waveformChannels) == 32, "VisModule.waveformChannels");
VELMOR_SDK_ASSERT(offsetof(VisModule, spectrumData) == 36, "VisModule.spectrumData");
VELMOR_SDK_ASSERT(offsetof(VisModule, waveformData) == 1188, "VisModule.waveformData");
VELMOR_SDK_ASSERT(offsetof(VisModule, configure) == 2340, "VisModule.configure");
VELMOR_SDK_ASSERT(offsetof(VisModule, init) == 2344, "VisModule.init");
VELMOR_SDK_ASSERT(offsetof(VisModule, render) == 2348, "VisModule.render");
VELMOR_SDK_ASSERT(offsetof(VisModule, quit) == 2352, "VisModule.quit");
VELMOR_SDK_ASSERT(offsetof(VisModule, userData) == 2356, "VisModule.userData");
VELMOR_SDK_ASSERT(sizeof(VisHeader) == 12, "VisHeader is 3 words");
VELMOR_SDK_ASSERT(offsetof(VisHeader, getModule) == 8, "VisHeader.getModule");
#endif

VELMOR_SDK_END

#endif
