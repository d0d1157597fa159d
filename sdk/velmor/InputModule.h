/* InputModule: the record an input plug-in (in_*.dll) returns from its export
 * velmorGetInModule2. The plug-in decodes files and streams; the player drives it through the
 * plug-in's functions and receives stream information, DSP and visualization data through the
 * host callbacks it writes into the record. */
#ifndef VELMOR_SDK_INPUTMODULE_H
#define VELMOR_SDK_INPUTMODULE_H

#include "velmor/Abi.h"
#include "velmor/OutputModule.h"

VELMOR_SDK_BEGIN

/* version with bits 24-27 cleared must equal this. */
#define VELMOR_INPUT_VERSION 0x100
/* Any of these bits set in version: every path argument is UTF-16 (const VelmorWideChar *);
 * none set: ANSI (const char *) in the system code page, falling back to the 8.3 short path. */
#define VELMOR_INPUT_WIDE_PATHS 0x0F000000

/* Bits of flags. */
#define VELMOR_INPUT_USES_OUTPUT 0x1 /* plug-in: PCM goes to the bound OutputModule */
#define VELMOR_INPUT_OWN_EQ 0x2      /* plug-in, while playing: it applies the equalizer */
#define VELMOR_INPUT_RESERVED_4 0x4  /* cleared by the host before init */
#define VELMOR_INPUT_OWN_GAIN 0x8    /* plug-in, while playing: it applies the playback gain */

/* The window message (WM_USER + 2) a plug-in posts to mainWindow once its output has played
 * the track out; wParam and lParam are 0. */
#define VELMOR_END_OF_TRACK_MESSAGE 0x0402

/*
 * Filled by the plug-in before its export returns, except the fields marked "host", which the
 * player writes after the export returned and before init. The plug-in owns the record and keeps
 * it alive while its library is loaded. Every function uses the C calling convention.
 *
 * Path arguments (getFileInfo, infoBox, claimsFile, play) are typed const void *: they are
 * const VelmorWideChar * or const char * according to version (see VELMOR_INPUT_WIDE_PATHS).
 *
 * Threads: configure, about, init, quit, getFileInfo, infoBox, claimsFile, play, pause, unpause,
 * stop, setOutputTime, setVolume, setPan and eqSet are called on the player's UI thread;
 * getFileInfo and claimsFile also from title-reading and decoding-service threads; getLength and
 * getOutputTime also from the visualization threads. The plug-in calls the host callbacks from
 * its decoding thread.
 */
typedef struct InputModule InputModule;
struct InputModule {
    /* plug-in: VELMOR_INPUT_VERSION, optionally with VELMOR_INPUT_WIDE_PATHS bits. */
    int32_t version;
    /* plug-in: display name, ANSI. */
    const char *description;
    /* host: the player's main window. */
    VelmorWindow mainWindow;
    /* host: this plug-in's library. */
    VelmorModule moduleHandle;
    /* plug-in: pairs of ANSI strings, each NUL-terminated: an extension group ("mp3;mp2", no
     * dots) and its description; the list ends with an empty string. */
    const char *extensionList;
    /* plug-in: non-zero while the current stream can be sought. */
    int32_t seekable;
    /* both: VELMOR_INPUT_* bits. The host clears 2, 4 and 8 before init. */
    int32_t flags;

    /* plug-in: its configuration dialog, owned by parent. */
    void(VELMOR_CDECL *configure)(VelmorWindow parent);
    /* plug-in: its about box, owned by parent. */
    void(VELMOR_CDECL *about)(VelmorWindow parent);
    /* plug-in: called once after loading. */
    void(VELMOR_CDECL *init)(void);
    /* plug-in: called once before the host drops the module. */
    void(VELMOR_CDECL *quit)(void);
    /* plug-in: title and length of path. titleOut holds 2048 characters (2048 bytes for ANSI
     * modules, 2048 UTF-16 units for wide ones) and must be NUL-terminated; *lengthMsOut is
     * preset to -1 (no length). A null path (wide) or an empty text (ANSI) means the file now
     * playing. Either output may be null. */
    void(VELMOR_CDECL *getFileInfo)(const void *path, void *titleOut, int32_t *lengthMsOut);
    /* plug-in: modal information dialog for path; 0 means the file's information changed. */
    int32_t(VELMOR_CDECL *infoBox)(const void *path, VelmorWindow parent);
    /* plug-in: non-zero if the module takes path whatever its extension. */
    int32_t(VELMOR_CDECL *claimsFile)(const void *path);
    /* plug-in: start playing path; 0 on success. */
    int32_t(VELMOR_CDECL *play)(const void *path);
    /* plug-in */
    void(VELMOR_CDECL *pause)(void);
    /* plug-in */
    void(VELMOR_CDECL *unpause)(void);
    /* plug-in: non-zero while paused (the player does not call it). */
    int32_t(VELMOR_CDECL *isPaused)(void);
    /* plug-in: stop playing. */
    void(VELMOR_CDECL *stop)(void);
    /* plug-in: length of the current stream in ms, -1 when unknown. */
    int32_t(VELMOR_CDECL *getLength)(void);
    /* plug-in: playing position in ms. */
    int32_t(VELMOR_CDECL *getOutputTime)(void);
    /* plug-in: seek to ms. */
    void(VELMOR_CDECL *setOutputTime)(int32_t ms);
    /* plug-in: volume 0..255. */
    void(VELMOR_CDECL *setVolume)(int32_t volume);
    /* plug-in: balance -127 (left) .. 127 (right). */
    void(VELMOR_CDECL *setPan)(int32_t pan);

    /* host: prepares the vis buffers for a stream with this output latency and sample rate (Hz);
     * call before the first vis data of a playback. */
    void(VELMOR_CDECL *visOpen)(int32_t maxLatencyMs, int32_t sampleRate);
    /* host: call when the playback's vis data ends. */
    void(VELMOR_CDECL *visClose)(void);
    /* host: 576 interleaved PCM samples per channel for the built-in analyser, stamped with the
     * output time (ms) at which they will be heard. */
    void(VELMOR_CDECL *analyzerAddPcm)(const void *samples, int32_t channels, int32_t bitsPerSample,
                                       int32_t timestampMs);
    /* host: the built-in analyser's mode. */
    int32_t(VELMOR_CDECL *analyzerMode)(void);
    /* host: a ready analyser frame: kind bit 1 = 75 spectrum bytes first, bit 2 = 75
     * oscilloscope bytes. 0 when stored, 1 when the analyser is off. */
    int32_t(VELMOR_CDECL *analyzerAdd)(const uint8_t *data, int32_t timestampMs, int32_t kind);
    /* host: 576 samples per channel for a visualization plug-in (as analyzerAddPcm). */
    void(VELMOR_CDECL *visAddPcm)(const void *samples, int32_t channels, int32_t bitsPerSample,
                                  int32_t timestampMs);
    /* host: the running vis plug-in's spectrum and waveform channel counts; 1 when one runs,
     * else 0 with both counts 0. */
    int32_t(VELMOR_CDECL *visMode)(int32_t *spectrumChannelsOut, int32_t *waveformChannelsOut);
    /* host: a ready vis block (spectrum channels x 576 bytes, then waveform channels x 576).
     * 1 when there is no vis buffer. */
    int32_t(VELMOR_CDECL *visAdd)(const uint8_t *block, int32_t timestampMs);
    /* host: sample rate (Hz) and channels for vis plug-ins; values <= 0 are ignored. */
    void(VELMOR_CDECL *visSetInfo)(int32_t sampleRate, int32_t channels);
    /* host: 0 when the host wants no blocks through dspProcess, else non-zero. */
    int32_t(VELMOR_CDECL *dspActive)(void);
    /* host: processes an interleaved PCM block in place (equalizer, gain, DSP plug-in) and
     * returns the sample count to write; the buffer needs room for what a DSP plug-in adds. */
    int32_t(VELMOR_CDECL *dspProcess)(void *samples, int32_t sampleCount, int32_t bitsPerSample,
                                      int32_t channels, int32_t sampleRate);
    /* plug-in, may be null: equalizer settings pushed by the host for modules that equalize
     * themselves: enabled flag, ten band values (bytes, lowest band first) and the preamp,
     * each 0..63 with 31 meaning 0 dB. */
    void(VELMOR_CDECL *eqSet)(int32_t enabled, const uint8_t *bands, int32_t preamp);
    /* host: stream information; -1 leaves a value unchanged. sampleRateKhz may be the rate in
     * kHz (44 means 44100). synch 0 shows "no synchronization". Before init the host stores
     * null here; during init the module may store a pointer to a short ANSI identification
     * text instead (cast to this type), which the host reads after init and then overwrites
     * with its callback. */
    void(VELMOR_CDECL *setInfo)(int32_t bitrateKbps, int32_t sampleRateKhz, int32_t channels,
                                int32_t synch);
    /* host: the output module bound for the current playback, or null (VELMOR_INPUT_USES_OUTPUT
     * clear). */
    OutputModule *output;
};

/* The export: returns the module's record, or null when it cannot run. */
typedef InputModule *(VELMOR_CDECL *VelmorGetInModule2Function)(void);
#define VELMOR_INPUT_EXPORT_NAME "velmorGetInModule2"

#if VELMOR_ABI_I686
VELMOR_SDK_ASSERT(sizeof(InputModule) == 152, "InputModule is 38 words");
VELMOR_SDK_ASSERT(offsetof(InputModule, version) == 0, "InputModule.version");
VELMOR_SDK_ASSERT(offsetof(InputModule, description) == 4, "InputModule.description");
VELMOR_SDK_ASSERT(offsetof(InputModule, mainWindow) == 8, "InputModule.mainWindow");
VELMOR_SDK_ASSERT(offsetof(InputModule, moduleHandle) == 12, "InputModule.moduleHandle");
VELMOR_SDK_ASSERT(offsetof(InputModule, extensionList) == 16, "InputModule.extensionList");
VELMOR_SDK_ASSERT(offsetof(InputModule, seekable) == 20, "InputModule.seekable");
VELMOR_SDK_ASSERT(offsetof(InputModule, flags) == 24, "InputModule.flags");
VELMOR_SDK_ASSERT(offsetof(InputModule, configure) == 28, "InputModule.configure");
VELMOR_SDK_ASSERT(offsetof(InputModule, about) == 32, "InputModule.about");
VELMOR_SDK_ASSERT(offsetof(InputModule, init) == 36, "InputModule.init");
VELMOR_SDK_ASSERT(offsetof(InputModule, quit) == 40, "InputModule.quit");
VELMOR_SDK_ASSERT(offsetof(InputModule, getFileInfo) == 44, "InputModule.getFileInfo");
VELMOR_SDK_ASSERT(offsetof(InputModule, infoBox) == 48, "InputModule.infoBox");
VELMOR_SDK_ASSERT(offsetof(InputModule, claimsFile) == 52, "InputModule.claimsFile");
VELMOR_SDK_ASSERT(offsetof(InputModule, play) == 56, "InputModule.play");
VELMOR_SDK_ASSERT(offsetof(InputModule, pause) == 60, "InputModule.pause");
VELMOR_SDK_ASSERT(offsetof(InputModule, unpause) == 64, "InputModule.unpause");
VELMOR_SDK_ASSERT(offsetof(InputModule, isPaused) == 68, "InputModule.isPaused");
VELMOR_SDK_ASSERT(offsetof(InputModule, stop) == 72, "InputModule.stop");
VELMOR_SDK_ASSERT(offsetof(InputModule, getLength) == 76, "InputModule.getLength");
VELMOR_SDK_ASSERT(offsetof(InputModule, getOutputTime) == 80, "InputModule.getOutputTime");
VELMOR_SDK_ASSERT(offsetof(InputModule, setOutputTime) == 84, "InputModule.setOutputTime");
VELMOR_SDK_ASSERT(offsetof(InputModule, setVolume) == 88, "InputModule.setVolume");
VELMOR_SDK_ASSERT(offsetof(InputModule, setPan) == 92, "InputModule.setPan");
VELMOR_SDK_ASSERT(offsetof(InputModule, visOpen) == 96, "InputModule.visOpen");
VELMOR_SDK_ASSERT(offsetof(InputModule, visClose) == 100, "InputModule.visClose");
VELMOR_SDK_ASSERT(offsetof(InputModule, analyzerAddPcm) == 104, "InputModule.analyzerAddPcm");
VELMOR_SDK_ASSERT(offsetof(InputModule, analyzerMode) == 108, "InputModule.analyzerMode");
VELMOR_SDK_ASSERT(offsetof(InputModule, analyzerAdd) == 112, "InputModule.analyzerAdd");
VELMOR_SDK_ASSERT(offsetof(InputModule, visAddPcm) == 116, "InputModule.visAddPcm");
VELMOR_SDK_ASSERT(offsetof(InputModule, visMode) == 120, "InputModule.visMode");
VELMOR_SDK_ASSERT(offsetof(InputModule, visAdd) == 124, "InputModule.visAdd");
VELMOR_SDK_ASSERT(offsetof(InputModule, visSetInfo) == 128, "InputModule.visSetInfo");
VELMOR_SDK_ASSERT(offsetof(InputModule, dspActive) == 132, "InputModule.dspActive");
VELMOR_SDK_ASSERT(offsetof(InputModule, dspProcess) == 136, "InputModule.dspProcess");
VELMOR_SDK_ASSERT(offsetof(InputModule, eqSet) == 140, "InputModule.eqSet");
VELMOR_SDK_ASSERT(offsetof(InputModule, setInfo) == 144, "InputModule.setInfo");
VELMOR_SDK_ASSERT(offsetof(InputModule, output) == 148, "InputModule.output");
#endif

VELMOR_SDK_END

#endif
