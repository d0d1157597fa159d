/* Title formatting: the codes of the title-format service (a system component registers it
 * under VELMOR_GUID_TITLE_FORMAT), of the tag providers and parameter objects it asks, and the
 * records of the player's title messages (WM_USER codes 297, 298, 850 and 851). */
#ifndef VELMOR_SDK_TITLEFORMATAPI_H
#define VELMOR_SDK_TITLEFORMATAPI_H

#include "velmor/Abi.h"

#ifdef __cplusplus
namespace velmor {
#endif
/* The parameter query for the file a formatting request is about
 * {7CF804EA-8882-4D45-A4AC-52983815D82C}: answered with a const VelmorWideChar * path. */
VELMOR_GUID_CONSTANT(VELMOR_GUID_TITLE_PARAM_FILE, 0x7CF804EA, 0x8882, 0x4D45, 0xA4, 0xAC, 0x52,
                     0x98, 0x38, 0x15, 0xD8, 0x2C)
#ifdef __cplusplus
} /* namespace velmor */
#endif

VELMOR_SDK_BEGIN

/* The title-format service's interface (its factory's code 300). Any thread; it keeps no state
 * between calls that a caller could observe. */
enum VelmorTitleFormatCode {
    /* (const VelmorWideChar *format, VelmorWideChar *output, int32_t outputSize in characters,
     * Dispatchable *tagProvider, Dispatchable *parameters) -> int32_t characters written.
     * The output is cut to outputSize - 1 and always terminated when outputSize > 0; a null
     * format formats nothing. tagProvider and parameters may be null (no field has a value).
     * Carriage returns and line feeds in the result become blanks. */
    VELMOR_TITLE_FORMAT = 10
};

/* A tag provider handed to VELMOR_TITLE_FORMAT. */
enum VelmorTitleTagCode {
    /* (const VelmorWideChar *field, Dispatchable *parameters) -> const VelmorWideChar * value,
     * or null when the field has none. A non-null value stays valid until it is given back. */
    VELMOR_TITLE_TAG_VALUE = 10,
    /* (const VelmorWideChar *value): gives back a value of code 10. */
    VELMOR_TITLE_TAG_RELEASE = 20
};

/* A parameter object handed to VELMOR_TITLE_FORMAT. */
enum VelmorTitleParamCode {
    /* (VelmorGuid what) -> void * answer, or null when the object does not know it. */
    VELMOR_TITLE_PARAM_QUERY = 10
};

/* Value and release functions of the callers of codes 297 (ANSI) and 298 (UTF-16). A value
 * function returns null when it does not know the field, (pointer)-1 for "no value", anything
 * else is a value that goes back through the release function. */
typedef char *(VELMOR_CDECL *VelmorTitleValueFunctionA)(const char *field, void *user);
typedef void(VELMOR_CDECL *VelmorTitleReleaseFunctionA)(char *value, void *user);
typedef VelmorWideChar *(VELMOR_CDECL *VelmorTitleValueFunctionW)(const VelmorWideChar *field,
                                                                   void *user);
typedef void(VELMOR_CDECL *VelmorTitleReleaseFunctionW)(VelmorWideChar *value, void *user);

/* Code 297: format a title, ANSI. */
typedef struct VelmorTitleRequestA {
    const char *format;      /* null: the player's title format */
    const void *fileOrUser;  /* ANSI file name, or the value function's user pointer */
    char *output;            /* nothing happens when null */
    int32_t outputSize;      /* bytes; nothing happens when 0 */
    VelmorTitleValueFunctionA value;     /* null: fields come from the file */
    VelmorTitleReleaseFunctionA release; /* may be null */
} VelmorTitleRequestA;

/* Code 298: format a title, UTF-16. */
typedef struct VelmorTitleRequestW {
    const VelmorWideChar *file;
    int32_t useExtendedInfo; /* non-zero: fields the value function leaves open come from file */
    const VelmorWideChar *format; /* null: the player's title format */
    void *user;
    VelmorWideChar *output;
    int32_t outputSize; /* characters */
    VelmorTitleValueFunctionW value;
    VelmorTitleReleaseFunctionW release;
} VelmorTitleRequestW;

/* Title hooks: code 850 (ANSI, only plug-ins answer) and 851 (UTF-16, the player answers last).
 * A non-zero answer means the title was written. */
#define VELMOR_TITLE_HOOK_CHARS 2048
typedef struct VelmorTitleHookA {
    const char *file;
    char *title;        /* VELMOR_TITLE_HOOK_CHARS bytes */
    int32_t lengthSec;  /* preset -1 */
    int32_t stream;     /* non-zero: the file is a stream playing now, with metadata */
} VelmorTitleHookA;
typedef struct VelmorTitleHookW {
    const VelmorWideChar *file;
    VelmorWideChar *title; /* VELMOR_TITLE_HOOK_CHARS characters */
    int32_t lengthSec;
    int32_t stream;
} VelmorTitleHookW;

#if VELMOR_ABI_I686
VELMOR_SDK_ASSERT(sizeof(VelmorTitleRequestA) == 24, "VelmorTitleRequestA is 24 bytes");
VELMOR_SDK_ASSERT(offsetof(VelmorTitleRequestA, value) == 16, "value function at 16");
VELMOR_SDK_ASSERT(sizeof(VelmorTitleRequestW) == 32, "VelmorTitleRequestW is 32 bytes");
VELMOR_SDK_ASSERT(offsetof(VelmorTitleRequestW, output) == 16, "output at 16");
VELMOR_SDK_ASSERT(offsetof(VelmorTitleRequestW, release) == 28, "release function at 28");
VELMOR_SDK_ASSERT(sizeof(VelmorTitleHookA) == 16, "VelmorTitleHookA is 16 bytes");
VELMOR_SDK_ASSERT(sizeof(VelmorTitleHookW) == 16, "VelmorTitleHookW is 16 bytes");
VELMOR_SDK_ASSERT(offsetof(VelmorTitleHookW, stream) == 12, "stream flag at 12");
#endif

VELMOR_SDK_END

#endif
