/* The binary conventions shared by the player and every plug-in: calling conventions, handle
 * and text types, GUIDs and four-character codes. C and C++; no platform header needed. */
#ifndef VELMOR_SDK_ABI_H
#define VELMOR_SDK_ABI_H

#include <stddef.h>
#include <stdint.h>

/* Records and objects crossing a library boundary are only binary-stable in the 32-bit Windows
 * build, where every pointer and handle is 4 bytes. Elsewhere the headers still compile (the
 * player's platform-free code is tested natively), but layouts are not an ABI there. */
#if defined(_WIN32) && !defined(_WIN64)
#define VELMOR_ABI_I686 1
#else
#define VELMOR_ABI_I686 0
#endif

/* Plain functions in records: C convention, the caller removes the arguments. */
#if VELMOR_ABI_I686
#define VELMOR_CDECL __cdecl
#else
#define VELMOR_CDECL
#endif

/* Member functions of dispatchables: the object address in ECX, the callee removes the
 * arguments. This is also the default for member functions in the 32-bit Windows compilers;
 * spelling it out keeps a plug-in built with other defaults compatible. */
#if VELMOR_ABI_I686 && defined(__GNUC__)
#define VELMOR_THISCALL __attribute__((thiscall))
#elif VELMOR_ABI_I686 && defined(_MSC_VER)
#define VELMOR_THISCALL __thiscall
#else
#define VELMOR_THISCALL
#endif

/* Exports of a plug-in library (their names are pinned by the plug-in's .def file). */
#if defined(_WIN32)
#define VELMOR_EXPORT_DECL __declspec(dllexport)
#else
#define VELMOR_EXPORT_DECL __attribute__((visibility("default")))
#endif

/* In C++ the SDK's names live in namespace velmor; C sees them at file scope. Either way the
 * records have C layout and the function pointer types have C linkage. */
#ifdef __cplusplus
#define VELMOR_SDK_BEGIN                                                                           \
    namespace velmor {                                                                             \
    extern "C" {
#define VELMOR_SDK_END                                                                             \
    }                                                                                              \
    }
#define VELMOR_SDK_ASSERT(cond, text) static_assert(cond, text)
#else
#define VELMOR_SDK_BEGIN
#define VELMOR_SDK_END
#define VELMOR_SDK_ASSERT(cond, text) _Static_assert(cond, text)
#endif

VELMOR_SDK_BEGIN

/* Opaque Windows handles as they travel in records: a window (HWND) and a loaded library or
 * the program's module (HINSTANCE). Both are 32-bit values in the ABI. */
typedef void *VelmorWindow;
typedef void *VelmorModule;

/* One UTF-16 code unit (wchar_t on Windows). */
#ifdef __cplusplus
typedef char16_t VelmorWideChar;
#else
typedef uint16_t VelmorWideChar;
#endif

/* A 128-bit identifier with the Windows GUID layout (Data1..Data4, little-endian words). */
typedef struct VelmorGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} VelmorGuid;

VELMOR_SDK_ASSERT(sizeof(VelmorGuid) == 16, "VelmorGuid is 16 bytes");
VELMOR_SDK_ASSERT(offsetof(VelmorGuid, data2) == 4, "VelmorGuid.data2 at 4");
VELMOR_SDK_ASSERT(offsetof(VelmorGuid, data3) == 6, "VelmorGuid.data3 at 6");
VELMOR_SDK_ASSERT(offsetof(VelmorGuid, data4) == 8, "VelmorGuid.data4 at 8");

/* A four-character code: the characters of a 32-bit constant from the most significant byte
 * down. Three-character codes have a zero top byte: VELMOR_FOURCC(0, 's', 'v', 'c'). */
#define VELMOR_FOURCC(a, b, c, d)                                                                  \
    ((uint32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) |                  \
                ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

VELMOR_SDK_END

/* Defines a GUID constant: {d1-d2-d3-b0b1-b2b3b4b5b6b7}. */
#ifdef __cplusplus
#define VELMOR_GUID_CONSTANT(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                     \
    inline constexpr VelmorGuid name = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};
#else
#define VELMOR_GUID_CONSTANT(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                     \
    static const VelmorGuid name = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};
#endif

#ifdef __cplusplus
namespace velmor {
constexpr bool operator==(const VelmorGuid &a, const VelmorGuid &b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}
} // namespace velmor
#endif

#endif
