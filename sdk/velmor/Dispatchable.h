/* Dispatchable: the one calling convention of every object the player and plug-ins hand each
 * other (services, service factories, system components, callbacks): a single operation that
 * answers numbered codes, so interfaces grow without breaking older clients. */
#ifndef VELMOR_SDK_DISPATCHABLE_H
#define VELMOR_SDK_DISPATCHABLE_H

#include "velmor/Abi.h"

/*
 * Binary form: the object's first word points to a table whose first (and only required) entry
 * is
 *
 *     int32_t dispatch(object, int32_t code, void *result, void **args, int32_t count)
 *
 * in the 32-bit member-function convention (object address in ECX, callee removes the four
 * stack arguments). C++ objects get this from the class below; C objects from the struct view.
 *
 * - Return value: 1 when the object handled the code, 0 for a code it does not know. Objects of
 *   this program also return 0, and write nothing, when a code arrives with fewer arguments than
 *   it needs, so a caller can never make them read past its array.
 * - args: `count` pointers, one per argument, each pointing to the argument's value: for an
 *   integer argument to an int32_t, for a pointer argument to a variable holding the pointer,
 *   for a GUID argument to the 16 bytes of the GUID. args may be null when count is 0.
 * - result: the place for the result, or null when the caller wants none. The callee writes the
 *   result in its own type (int32_t, uint32_t for four-character codes, a pointer, a float, a
 *   double, a 16-byte GUID) and nothing else. The caller provides a zeroed place of at least
 *   pointer size, and 16 bytes for GUID and double results; the helpers below always use 16.
 * - Pointers in arguments and results are valid in this process only: dispatchables never cross
 *   a process boundary.
 * - Lifetime: there is no destructor in the table. An object is given back through the code its
 *   owner names (a factory's release code, a registry's deregister code), never deleted by the
 *   receiver; the module that allocated it frees it.
 * - Threads: stated by each service; the registry and the event service take any thread.
 */

#ifdef __cplusplus

#include <string.h>
#include <type_traits>

namespace velmor {

class Dispatchable {
public:
    virtual int32_t VELMOR_THISCALL dispatch(int32_t code, void *result, void **args,
                                             int32_t count) = 0;

protected:
    Dispatchable() = default;
    Dispatchable(const Dispatchable &) = default;
    Dispatchable &operator=(const Dispatchable &) = default;
    /* Not virtual on purpose: a virtual destructor would add table entries after dispatch. */
    ~Dispatchable() = default;
};

/* ---- helpers for implementing dispatch ---- */

/* Reads argument `index` into out. False (out untouched) when the caller passed fewer
 * arguments or a null pointer for it. */
template <typename T>
[[nodiscard]] inline bool DispatchArg(void *const *args, int32_t count, int32_t index, T &out) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (args == nullptr || index < 0 || index >= count || args[index] == nullptr)
        return false;
    memcpy(&out, args[index], sizeof(T));
    return true;
}

/* Writes value to the caller's result place unless the caller passed none. */
template <typename T> inline void DispatchResult(void *result, const T &value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (result != nullptr)
        memcpy(result, &value, sizeof(T));
}

/* ---- helpers for calling ---- */

/* Objects from other modules (plug-ins written in C, or built by another compiler) carry tables
 * that this module's type information does not know; the sanitizer's dynamic type check would
 * reject calls that are correct by the binary convention above. */
#if defined(__has_attribute)
#if __has_attribute(no_sanitize)
#define VELMOR_FOREIGN_CALL __attribute__((no_sanitize("vptr")))
#endif
#endif
#ifndef VELMOR_FOREIGN_CALL
#define VELMOR_FOREIGN_CALL
#endif

/* Sends code with the given argument values; on success copies the result to *out (when out is
 * not null). Returns whether the target handled the code; false for a null target. */
template <typename R, typename... A>
[[nodiscard]] VELMOR_FOREIGN_CALL inline bool DispatchInto(Dispatchable *target, int32_t code,
                                                           R *out, A... args) {
    static_assert(std::is_trivially_copyable_v<R> && sizeof(R) <= 16);
    if (target == nullptr)
        return false;
    void *argv[sizeof...(A) + 1] = {static_cast<void *>(&args)...};
    alignas(8) unsigned char place[16] = {};
    const int32_t handled = target->dispatch(code, place, sizeof...(A) ? argv : nullptr,
                                             static_cast<int32_t>(sizeof...(A)));
    if (handled == 0)
        return false;
    if (out != nullptr)
        memcpy(out, place, sizeof(R));
    return true;
}

/* The result of code as R, or fallback when the target is null or does not know the code. */
template <typename R, typename... A>
inline R DispatchValue(Dispatchable *target, int32_t code, R fallback, A... args) {
    R value = fallback;
    if (!DispatchInto(target, code, &value, args...))
        return fallback;
    return value;
}

/* Sends code and ignores its result; returns whether it was handled. */
template <typename... A> inline bool DispatchSend(Dispatchable *target, int32_t code, A... args) {
    return DispatchInto<intptr_t>(target, code, nullptr, args...);
}

} /* namespace velmor */

#else /* C */

typedef struct Dispatchable Dispatchable;

/* GCC applies thiscall to plain C functions too (self in ECX), but warns that it is meant for
 * members; the warning is noise here. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif
typedef struct DispatchableTable {
    int32_t(VELMOR_THISCALL *dispatch)(Dispatchable *self, int32_t code, void *result, void **args,
                                       int32_t count);
} DispatchableTable;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

struct Dispatchable {
    const DispatchableTable *table;
};

#endif

#endif
