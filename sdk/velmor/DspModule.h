/* DspHeader and DspModule: what a DSP (effect) plug-in (dsp_*.dll) returns from its export
 * velmorDSPGetHeader2. The player hands every decoded block, after its own equalizer, to the
 * one module the user chose. */
#ifndef VELMOR_SDK_DSPMODULE_H
#define VELMOR_SDK_DSPMODULE_H

#include "velmor/Abi.h"

VELMOR_SDK_BEGIN

/* The host accepts header versions from VELMOR_DSP_VERSION_MIN to VELMOR_DSP_VERSION_MAX. */
#define VELMOR_DSP_VERSION 0x20
#define VELMOR_DSP_VERSION_MIN 0x20
#define VELMOR_DSP_VERSION_MAX 0x2F

typedef struct DspModule DspModule;

/*
 * One effect of the library. The plug-in owns the record; the host fills the "host" fields
 * before init. Every function gets the module's own address and uses the C calling convention.
 * configure, init and quit are called on the player's UI thread; modifySamples on the decoding
 * thread of the playing input module.
 */
struct DspModule {
    /* plug-in: display name, ANSI. */
    const char *description;
    /* host: the player's main window (parent of the configure dialog). */
    VelmorWindow parentWindow;
    /* host: this plug-in's library. */
    VelmorModule moduleHandle;

    /* plug-in: its settings dialog. */
    void(VELMOR_CDECL *configure)(DspModule *module);
    /* plug-in: called once after loading; the host does not read the result. */
    int32_t(VELMOR_CDECL *init)(DspModule *module);
    /* plug-in: processes sampleCount interleaved sample frames in place (PCM as the input
     * module writes it: 8-bit unsigned, wider signed little-endian) and returns the number of
     * frames to write, which may differ. A module that returns more frames than it was given
     * must only do so by agreement with the input module that owns the buffer. */
    int32_t(VELMOR_CDECL *modifySamples)(DspModule *module, void *samples, int32_t sampleCount,
                                         int32_t bitsPerSample, int32_t channels,
                                         int32_t sampleRate);
    /* plug-in: called once before the library is freed. */
    void(VELMOR_CDECL *quit)(DspModule *module);
    /* plug-in: free for the plug-in's own use. */
    void *userData;
};

/* The library's header: its version, description, and its modules by index (0, 1, ...) until
 * getModule answers null. */
typedef struct DspHeader {
    int32_t version;
    const char *description;
    DspModule *(VELMOR_CDECL *getModule)(int32_t index);
} DspHeader;

/* The export. */
typedef DspHeader *(VELMOR_CDECL *VelmorDspGetHeader2Function)(void);
#define VELMOR_DSP_EXPORT_NAME "velmorDSPGetHeader2"

#if VELMOR_ABI_I686
VELMOR_SDK_ASSERT(sizeof(DspModule) == 32, "DspModule is 8 words");
VELMOR_SDK_ASSERT(offsetof(DspModule, description) == 0, "DspModule.description");
VELMOR_SDK_ASSERT(offsetof(DspModule, parentWindow) == 4, "DspModule.parentWindow");
VELMOR_SDK_ASSERT(offsetof(DspModule, moduleHandle) == 8, "DspModule.moduleHandle");
VELMOR_SDK_ASSERT(offsetof(DspModule, configure) == 12, "DspModule.configure");
VELMOR_SDK_ASSERT(offsetof(DspModule, init) == 16, "DspModule.init");
VELMOR_SDK_ASSERT(offsetof(DspModule, modifySamples) == 20, "DspModule.modifySamples");
VELMOR_SDK_ASSERT(offsetof(DspModule, quit) == 24, "DspModule.quit");
VELMOR_SDK_ASSERT(offsetof(DspModule, userData) == 28, "DspModule.userData");
VELMOR_SDK_ASSERT(sizeof(DspHeader) == 12, "DspHeader is 3 words");
VELMOR_SDK_ASSERT(offsetof(DspHeader, version) == 0, "DspHeader.version");
VELMOR_SDK_ASSERT(offsetof(DspHeader, description) == 4, "DspHeader.description");
VELMOR_SDK_ASSERT(offsetof(DspHeader, getModule) == 8, "DspHeader.getModule");
#endif

VELMOR_SDK_END

#endif
