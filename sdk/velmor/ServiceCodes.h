/* The numbered codes of the service registry: service types and event types (four-character
 * codes), the codes every service factory answers, the registry's own codes, the event
 * service's codes and the events the player raises, and the codes of the random-number service.
 * Argument lists are in order; "->" names what is written to the result place. */
#ifndef VELMOR_SDK_SERVICECODES_H
#define VELMOR_SDK_SERVICECODES_H

#include "velmor/Abi.h"

VELMOR_SDK_BEGIN

/* Service types (a factory's code 100) and event types (an event callback's code 101). */
enum VelmorFourCharCode {
    VELMOR_TYPE_UNIQUE = 0x756E6971,       /* 'uniq': a single-instance API service */
    VELMOR_TYPE_TEXT_FEED = 0x74787466,    /* 'txtf': a text feed */
    VELMOR_TYPE_TAG_PROVIDER = 0x6D747467, /* 'mttg': a tag provider (metadata for titles) */
    VELMOR_EVENT_SERVICE = 0x00737663,     /* 'svc': factories registered and removed */
    VELMOR_EVENT_MEMORY = 0x7379736D,      /* 'sysm': the memory service's blocks */
    VELMOR_EVENT_METADATA = 0x6D657461,    /* 'meta': file information and album art written */
    VELMOR_EVENT_URL = 0x0075726C          /* 'url': a URL is about to be opened */
};

/* Codes of every ServiceFactory. The player's own 'uniq' factories hand out one shared object,
 * ignore the lock flag and answer release with 1. */
enum VelmorFactoryCode {
    VELMOR_FACTORY_TYPE = 100,                /* () -> uint32_t service type */
    VELMOR_FACTORY_NAME = 200,                /* () -> const char * (ANSI), owned by the factory */
    VELMOR_FACTORY_GUID = 210,                /* () -> VelmorGuid (16 bytes) */
    VELMOR_FACTORY_GET_INTERFACE = 300,       /* ([int32_t globalLock]) -> Dispatchable * */
    VELMOR_FACTORY_SUPPORTS_NONLOCKING = 301, /* () -> int32_t 1 */
    VELMOR_FACTORY_RELEASE_INTERFACE = 310,   /* (Dispatchable *interface) -> int32_t */
    VELMOR_FACTORY_TEST_STRING = 500,         /* () -> const char *, null */
    VELMOR_FACTORY_NOTIFY = 600               /* (int32_t message, intptr_t p1, intptr_t p2) -> 0 */
};

/* Messages of VELMOR_FACTORY_NOTIFY sent by the registry (parameters 0). */
enum VelmorFactoryNotify {
    VELMOR_NOTIFY_REGISTERED = 100,  /* the factory was added to the registry */
    VELMOR_NOTIFY_DEREGISTERED = 400 /* the factory was removed; no further calls follow */
};

/* Codes of the ServiceManager (reached through IPC or handed to system components). Any thread.
 * Every code returns 1 from dispatch; an unknown code or missing arguments return 0. */
enum VelmorServiceManagerCode {
    /* (Dispatchable *factory) -> int32_t 1 when added; 0 for null or an already listed
     * factory. Then sends the factory notify 100 and raises 'svc' 10 (type, factory). */
    VELMOR_SM_REGISTER = 10,
    /* (Dispatchable *factory) -> int32_t 1 when removed, 0 when not listed. Then raises
     * 'svc' 20 (type, factory) and sends the factory notify 400. Interfaces still locked from
     * that factory are forgotten: release never calls into a removed factory. */
    VELMOR_SM_DEREGISTER = 20,
    VELMOR_SM_COUNT = 30,     /* (uint32_t type) -> int32_t number of factories of that type */
    VELMOR_SM_ENUMERATE = 40, /* (uint32_t type, int32_t n) -> Dispatchable * n-th or null */
    VELMOR_SM_BY_GUID = 50,   /* (VelmorGuid guid) -> Dispatchable * first match or null */
    /* (Dispatchable *factory, Dispatchable *interface) -> int32_t 1: remembers the pair so
     * code 80 can give the interface back; 0 (nothing remembered) when either is null. */
    VELMOR_SM_LOCK = 60,
    VELMOR_SM_CLIENT_LOCK = 70, /* () -> int32_t 1 */
    /* (Dispatchable *interface) -> int32_t 1 when a pair was found: forgets it and sends its
     * factory code 310 (interface); else 0. */
    VELMOR_SM_RELEASE = 80,
    VELMOR_SM_TYPE_NAME = 90, /* (uint32_t type) -> const char * null */
    VELMOR_SM_UNLOCK = 120,   /* (Dispatchable *interface) -> int32_t 1 when a pair was
                                 forgotten (without release), else 0 */
    /* (uint32_t type, Dispatchable *factory) -> int32_t 1 when the factory is listed (the type
     * is not compared). */
    VELMOR_SM_IS_REGISTERED = 130
};

/* Codes of the event service "System Callback API". Any thread. Delivery holds the service's
 * lock: on the delivering thread a callback may register, deregister (itself or others; the
 * removal waits until the outermost delivery ends, and nobody is skipped) and raise further
 * events; other threads wait until delivery ends. After deregister returns on another thread,
 * the callback is never called again. */
enum VelmorSystemCallbacksCode {
    VELMOR_SCB_DEREGISTER = 10, /* (Dispatchable *callback) -> int32_t 1 when it was listed */
    /* (Dispatchable *callback[, intptr_t parameter]) -> int32_t 1 when added, 0 for null or a
     * callback already listed. The callback's code 101 is asked once, here. A callback added
     * during a delivery receives only later events. */
    VELMOR_SCB_REGISTER = 20,
    /* (uint32_t eventType, int32_t message, intptr_t p1, intptr_t p2): delivers to every
     * listed callback of that event type. */
    VELMOR_SCB_RAISE = 30
};

/* Codes an event callback answers. */
enum VelmorCallbackCode {
    VELMOR_CALLBACK_EVENT_TYPE = 101, /* () -> uint32_t event type it wants */
    VELMOR_CALLBACK_NOTIFY = 200      /* (int32_t message, intptr_t p1, intptr_t p2) */
};

/* Messages of the events the player raises, with their parameters. Texts are UTF-16. */
enum VelmorEventMessage {
    VELMOR_SVC_REGISTERED = 10,    /* 'svc': p1 service type, p2 Dispatchable *factory */
    VELMOR_SVC_DEREGISTERED = 20,  /* 'svc': p1 service type, p2 Dispatchable *factory */
    VELMOR_SYSM_ALLOCATED = 10,    /* 'sysm': p1 void *block, p2 size in bytes */
    VELMOR_SYSM_FREEING = 20,      /* 'sysm': p1 void *block, about to be freed */
    VELMOR_SYSM_REALLOCATED = 30,  /* 'sysm': p1 VelmorReallocation *, p2 new size */
    VELMOR_SYSM_CHANGED = 40,      /* 'sysm': p1 void *block a client reported changed */
    VELMOR_META_FILE_CHANGED = 10, /* 'meta': p1 const VelmorWideChar *path */
    VELMOR_META_ART_WRITTEN = 20,  /* 'meta': p1 const VelmorWideChar *image path */
    /* 'url': p1 const VelmorWideChar *url, p2 uint8_t *handled. A callback that sets *handled
     * to non-zero takes the URL over and the player does not open it. */
    VELMOR_URL_OPENING = 10
};

/* p1 of 'sysm' 30. */
typedef struct VelmorReallocation {
    void *oldBlock;
    void *newBlock;
} VelmorReallocation;

/* Service-side codes of a system component (the object its export returns). */
enum VelmorComponentCode {
    VELMOR_COMPONENT_REGISTER_SERVICES = 10,  /* (Dispatchable *serviceManager) */
    VELMOR_COMPONENT_DEREGISTER_SERVICES = 20 /* (Dispatchable *serviceManager) */
};

/* Codes of the "Random Number API". One MT19937 generator shared by all clients, any thread. */
typedef int32_t(VELMOR_CDECL *VelmorRandomFunction)(void);
enum VelmorRandomCode {
    VELMOR_RANDOM_FUNCTION31 = 10, /* () -> VelmorRandomFunction returning 0..2^31-1 */
    VELMOR_RANDOM_FUNCTION32 = 11, /* () -> VelmorRandomFunction returning all 32 bits */
    VELMOR_RANDOM_UINT32 = 20,     /* () -> uint32_t */
    VELMOR_RANDOM_UINT31 = 30,     /* () -> int32_t 0..2^31-1 */
    VELMOR_RANDOM_FLOAT = 40,      /* () -> float in [0, 1); never 1 */
    VELMOR_RANDOM_FLOAT_TOO = 41,  /* () -> float in [0, 1), as 40 */
    VELMOR_RANDOM_FLOAT_OPEN = 42, /* () -> float in (0, 1); never 0 or 1 */
    VELMOR_RANDOM_DOUBLE53 = 50    /* () -> double in [0, 1) with 53-bit resolution */
};

VELMOR_SDK_END

#endif
