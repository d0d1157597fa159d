/* GeneralModule: the record a general-purpose plug-in (gen_*.dll) returns from its export
 * velmorGetGeneralPurposePlugin. Such a plug-in usually subclasses the main window and drives
 * the player through its window messages. */
#ifndef VELMOR_SDK_GENERALMODULE_H
#define VELMOR_SDK_GENERALMODULE_H

#include "velmor/Abi.h"

VELMOR_SDK_BEGIN

/* version must equal this exactly. */
#define VELMOR_GENERAL_VERSION 0x10

/* Filled by the plug-in before its export returns, except the "host" fields, which the player
 * writes before init. All calls come on the UI thread, C calling convention. */
typedef struct GeneralModule GeneralModule;
struct GeneralModule {
    /* plug-in: VELMOR_GENERAL_VERSION. */
    int32_t version;
    /* plug-in: display name, ANSI. */
    const char *description;
    /* plug-in: 0 means loaded successfully; any other value unloads the library again. */
    int32_t(VELMOR_CDECL *init)(void);
    /* plug-in: show its settings. */
    void(VELMOR_CDECL *configure)(void);
    /* plug-in: called once before the library is freed (or the process ends). */
    void(VELMOR_CDECL *quit)(void);
    /* host: the player's main window. */
    VelmorWindow mainWindow;
    /* host: this plug-in's library. */
    VelmorModule moduleHandle;
};

/* The export: returns the module's record, or null. */
typedef GeneralModule *(VELMOR_CDECL *VelmorGetGeneralPurposePluginFunction)(void);
#define VELMOR_GENERAL_EXPORT_NAME "velmorGetGeneralPurposePlugin"

#if VELMOR_ABI_I686
VELMOR_SDK_ASSERT(sizeof(GeneralModule) == 28, "GeneralModule is 7 words");
VELMOR_SDK_ASSERT(offsetof(GeneralModule, version) == 0, "GeneralModule.version");
VELMOR_SDK_ASSERT(offsetof(GeneralModule, description) == 4, "GeneralModule.description");
VELMOR_SDK_ASSERT(offsetof(GeneralModule, init) == 8, "GeneralModule.init");
VELMOR_SDK_ASSERT(offsetof(GeneralModule, configure) == 12, "GeneralModule.configure");
VELMOR_SDK_ASSERT(offsetof(GeneralModule, quit) == 16, "GeneralModule.quit");
VELMOR_SDK_ASSERT(offsetof(GeneralModule, mainWindow) == 20, "GeneralModule.mainWindow");
VELMOR_SDK_ASSERT(offsetof(GeneralModule, moduleHandle) == 24, "GeneralModule.moduleHandle");
#endif

VELMOR_SDK_END

#endif
