/* Method lists for plugin display objects: which operations of an object a
   plugin hooks, and with which callbacks. A list is a chain of nodes in the
   plugin's memory, one per hooked method: a ZolvinObjectParamsHeader
   followed by the method's parameter block. The engine packs a list into a
   method stream (ZolvinObjectsBuildMethodStream), a sorted copy kept in Lua,
   which many objects may share.

   Plain C; numbers, layouts and sizes are binding. A list may hold at most
   ZOLVIN_OBJECTS_MAX_NODES nodes and must not loop.

   In a stream the blocks lie one after the other without alignment: the
   engine copies them out, and so must anyone reading a stream's bytes. */
#ifndef ZOLVIN_OBJECTS_H
#define ZOLVIN_OBJECTS_H

#include <stddef.h>
#include <stdint.h>

#include "ZolvinRendererTypes.h"

struct lua_State;

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ZolvinObjectMethod
{
    kZolvinObjectMethodNone = 0, /* a node the build skips */
    kZolvinObjectMethodDraw = 1,
    kZolvinObjectMethodCanCull = 2,
    kZolvinObjectMethodCanHitTest = 3,
    kZolvinObjectMethodOnMessage = 4,
    kZolvinObjectMethodSetValue = 5,
    kZolvinObjectMethodValue = 6,
    kZolvinObjectMethodOnFinalize = 7,
    kZolvinObjectMethodAddedToParent = 8,
    kZolvinObjectMethodWillMoveOffscreen = 9,
    kZolvinObjectMethodAdjustTransform = 10,
    kZolvinObjectMethodGetSelfBounds = 11,
    kZolvinObjectMethodGetAnchorBounds = 12,
    kZolvinObjectMethodHitTest = 13,
    kZolvinObjectMethodOnCreate = 14,
    kZolvinObjectMethodPrepare = 15,
    kZolvinObjectMethodRemovedFromParent = 16,
    kZolvinObjectMethodRotate = 17,
    kZolvinObjectMethodScale = 18,
    kZolvinObjectMethodTranslate = 19,
    kZolvinObjectMethodUpdateTransform = 20,
    kZolvinObjectMethodDidMoveOnscreen = 21,
    kZolvinObjectMethodDidInsert = 22,
    kZolvinObjectMethodDidRemove = 23,
    kZolvinObjectMethodCount = 23
} ZolvinObjectMethod;

#define ZOLVIN_OBJECTS_MAX_NODES 1024
/* Bytes of one method's entry in a stream. */
#define ZOLVIN_OBJECTS_ENTRY_SIZE 32

typedef struct ZolvinObjectParamsHeader
{
    struct ZolvinObjectParamsHeader* next; /* null at the end of the list */
    uint16_t method;                       /* a ZolvinObjectMethod */
    uint8_t padding[6];
} ZolvinObjectParamsHeader;

/* The callbacks' own signatures depend on the method; blocks hold them as
   untyped function pointers. */
typedef void (*ZolvinObjectCallback)(void);

/* Draw, AddedToParent, WillMoveOffscreen, AdjustTransform, GetSelfBounds,
   GetAnchorBounds, Prepare, RemovedFromParent, Rotate, Scale, Translate,
   DidMoveOnscreen, DidInsert, DidRemove: 24 bytes. */
typedef struct ZolvinObjectBasicParams
{
    ZolvinObjectCallback before;
    ZolvinObjectCallback after;
    uint32_t skipBase;
    uint32_t closeHandles;
} ZolvinObjectBasicParams;

/* CanCull, CanHitTest, HitTest, UpdateTransform: 32 bytes. */
typedef struct ZolvinObjectBooleanParams
{
    ZolvinObjectCallback before;
    ZolvinObjectCallback after;
    uint32_t skipBase;
    uint32_t earlyResult;
    uint32_t closeHandles;
    uint32_t padding;
} ZolvinObjectBooleanParams;

/* SetValue, Value: 32 bytes. */
typedef struct ZolvinObjectPropertyParams
{
    ZolvinObjectCallback before;
    ZolvinObjectCallback after;
    uint32_t skipBase;
    uint32_t noEarlyReturn;
    uint32_t earlyReturnOnZero; /* read by Value only */
    uint32_t padding;
} ZolvinObjectPropertyParams;

/* OnMessage: 16 bytes. */
typedef struct ZolvinObjectMessageParams
{
    ZolvinObjectCallback callback;
    uint32_t useCallerScope;
    uint32_t padding;
} ZolvinObjectMessageParams;

/* OnFinalize, OnCreate: 8 bytes. */
typedef struct ZolvinObjectCallbackParams
{
    ZolvinObjectCallback callback;
} ZolvinObjectCallbackParams;

/* Pushing a custom object: with useStreamRef 0, methods is the first node of
** a method list, packed into a stream of the object's own; otherwise the
** first four bytes hold a registry reference from
** ZolvinObjectsBuildMethodStream, shared by every object pushed with it. */
typedef struct ZolvinObjectsPushParams
{
    union
    {
        const ZolvinObjectParamsHeader* methods;
        int32_t streamRef;
    } u;
    uint32_t useStreamRef;
    uint32_t padding;
} ZolvinObjectsPushParams;

/* The callbacks, by method. h is the object's handle (a group's handle for
** the group kinds), ud its user data; res points at the result the engine
** reads back. Matrices are six floats: a, b, tx, c, d, ty, with a = +inf
** marking the identity. Handles die when the callback's engine call ends. */
typedef void (*ZolvinObjectDrawCallback)(ZolvinHandle h, void* ud, ZolvinHandle renderer);
typedef void (*ZolvinObjectBooleanCallback)(ZolvinHandle h, void* ud, int* res); /* CanCull, CanHitTest */
typedef void (*ZolvinObjectMessageCallback)(ZolvinHandle h, void* ud, uintptr_t a, uintptr_t b, uintptr_t c);
typedef void (*ZolvinObjectSetValueCallback)(ZolvinHandle h, void* ud, struct lua_State* L, const char* name,
                                             int valueIndex, int* res);
/* *res is the number of values pushed so far; a callback adds what it
** pushes. */
typedef void (*ZolvinObjectValueCallback)(ZolvinHandle h, void* ud, struct lua_State* L, const char* name, int* res);
typedef void (*ZolvinObjectPlainCallback)(ZolvinHandle h, void* ud); /* OnFinalize, Prepare, moves, DidRemove */
typedef void (*ZolvinObjectParentCallback)(ZolvinHandle h, void* ud, struct lua_State* L, ZolvinHandle parent);
typedef void (*ZolvinObjectMatrixCallback)(ZolvinHandle h, void* ud, float* matrix); /* AdjustTransform */
typedef void (*ZolvinObjectBoundsCallback)(ZolvinHandle h, void* ud, float* xMin, float* yMin, float* xMax,
                                           float* yMax);
typedef void (*ZolvinObjectHitTestCallback)(ZolvinHandle h, void* ud, float x, float y, int* res);
typedef void (*ZolvinObjectCreateCallback)(ZolvinHandle h, void** ud);
typedef void (*ZolvinObjectRotateCallback)(ZolvinHandle h, void* ud, float degrees);
typedef void (*ZolvinObjectScaleCallback)(ZolvinHandle h, void* ud, float sx, float sy, int isAbsolute);
typedef void (*ZolvinObjectTranslateCallback)(ZolvinHandle h, void* ud, float dx, float dy);
typedef void (*ZolvinObjectUpdateTransformCallback)(ZolvinHandle h, void* ud, float* parentMatrix, int* res);
typedef void (*ZolvinObjectDidInsertCallback)(ZolvinHandle h, void* ud, int fromOtherParent);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define ZOLVIN_OBJECTS_ASSERT(c, m) static_assert(c, m)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZOLVIN_OBJECTS_ASSERT(c, m) _Static_assert(c, m)
#else
#define ZOLVIN_OBJECTS_ASSERT(c, m)
#endif
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
ZOLVIN_OBJECTS_ASSERT(sizeof(ZolvinObjectParamsHeader) == 16, "node header is 16 bytes");
ZOLVIN_OBJECTS_ASSERT(offsetof(ZolvinObjectParamsHeader, method) == 8, "ZolvinObjectParamsHeader.method");
ZOLVIN_OBJECTS_ASSERT(sizeof(ZolvinObjectBasicParams) == 24, "basic block is 24 bytes");
ZOLVIN_OBJECTS_ASSERT(offsetof(ZolvinObjectBasicParams, closeHandles) == 20, "ZolvinObjectBasicParams.closeHandles");
ZOLVIN_OBJECTS_ASSERT(sizeof(ZolvinObjectBooleanParams) == 32, "boolean block is 32 bytes");
ZOLVIN_OBJECTS_ASSERT(offsetof(ZolvinObjectBooleanParams, closeHandles) == 24, "ZolvinObjectBooleanParams.closeHandles");
ZOLVIN_OBJECTS_ASSERT(sizeof(ZolvinObjectPropertyParams) == 32, "property block is 32 bytes");
ZOLVIN_OBJECTS_ASSERT(offsetof(ZolvinObjectPropertyParams, earlyReturnOnZero) == 24, "ZolvinObjectPropertyParams.earlyReturnOnZero");
ZOLVIN_OBJECTS_ASSERT(sizeof(ZolvinObjectMessageParams) == 16, "message block is 16 bytes");
ZOLVIN_OBJECTS_ASSERT(offsetof(ZolvinObjectMessageParams, useCallerScope) == 8, "ZolvinObjectMessageParams.useCallerScope");
ZOLVIN_OBJECTS_ASSERT(sizeof(ZolvinObjectCallbackParams) == 8, "callback block is 8 bytes");
ZOLVIN_OBJECTS_ASSERT(sizeof(ZolvinObjectsPushParams) == 16, "push parameters are 16 bytes");
ZOLVIN_OBJECTS_ASSERT(offsetof(ZolvinObjectsPushParams, useStreamRef) == 8, "ZolvinObjectsPushParams.useStreamRef");
#endif
#undef ZOLVIN_OBJECTS_ASSERT

#endif /* ZOLVIN_OBJECTS_H */
