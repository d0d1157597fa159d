/* The SDK seen from a plug-in written in C: a dispatchable built from the C struct view, a C
 * caller of dispatch, and the record layouts as the C compiler lays them out. The C++ side of
 * the test compares them with its own view. */

#include "velmor/Velmor.h"

enum { kCodeAdd = 1, kCodeSelf = 2 };

/* Code 1 (int32_t a, int32_t b) -> int32_t a + b; code 2 () -> the object's own address. */
static int32_t VELMOR_THISCALL CObjectDispatch(Dispatchable *self, int32_t code, void *result,
                                               void **args, int32_t count) {
    if (code == kCodeAdd) {
        if (count < 2 || args == 0 || args[0] == 0 || args[1] == 0)
            return 0;
        if (result != 0)
            *(int32_t *)result = *(const int32_t *)args[0] + *(const int32_t *)args[1];
        return 1;
    }
    if (code == kCodeSelf) {
        if (result != 0)
            *(Dispatchable **)result = self;
        return 1;
    }
    return 0;
}

static const DispatchableTable kCObjectTable = {CObjectDispatch};
static Dispatchable gCObject = {&kCObjectTable};

Dispatchable *SdkTestCObject(void) {
    return &gCObject;
}

int32_t SdkTestCallFromC(Dispatchable *target, int32_t code, int32_t a, int32_t b, int32_t *out) {
    void *args[2] = {&a, &b};
    int32_t place[4] = {0, 0, 0, 0};
    const int32_t handled = target->table->dispatch(target, code, place, args, 2);
    *out = place[0];
    return handled;
}

void SdkTestSetComponentHandle(SystemComponent *component, VelmorModule handle) {
    component->moduleHandle = handle;
}

/* Sizes and a few offsets, as the C compiler sees them; -1 for an unknown question. */
long long SdkTestCLayout(int question) {
    switch (question) {
    case 0:
        return (long long)sizeof(InputModule);
    case 1:
        return (long long)offsetof(InputModule, flags);
    case 2:
        return (long long)offsetof(InputModule, eqSet);
    case 3:
        return (long long)offsetof(InputModule, output);
    case 4:
        return (long long)sizeof(OutputModule);
    case 5:
        return (long long)offsetof(OutputModule, identity);
    case 6:
        return (long long)offsetof(OutputModule, getWrittenTime);
    case 7:
        return (long long)sizeof(GeneralModule);
    case 8:
        return (long long)offsetof(GeneralModule, moduleHandle);
    case 9:
        return (long long)sizeof(SystemComponent);
    case 10:
        return (long long)sizeof(VelmorGuid);
    default:
        return -1;
    }
}
