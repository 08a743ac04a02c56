/* The plugin interface's effect data type: the record a native plugin
   registers under a name (graphics.defineEffect's "dataType") to give an
   effect parameters and drawing hooks of its own. Plain C; the layout is
   shared with native plugins, so its size and offsets are binding: 96 bytes,
   size first.

   Every callback may be null. shader is the engine's handle of the drawing
   effect, extra its zeroed block of extraSpace bytes (null for 0),
   renderer and renderData the engine's handles of the renderer and of the
   draw's render data. */
#ifndef KEL_PLUGINS_ZOLVINEFFECTDATATYPE_H
#define KEL_PLUGINS_ZOLVINEFFECTDATATYPE_H

#include <stddef.h>
#include <stdint.h>

#include "ZolvinRendererTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct lua_State;

/* Run whenever the effect's program is bound anew. */
typedef void (*ZolvinEffectBind)(ZolvinHandle renderer, void* userData);
typedef void (*ZolvinEffectDetach)(uintptr_t shader, void* extra);
/* mod: the program variant about to draw (0 default, 1 with a third texture
   coordinate). */
typedef void (*ZolvinEffectPrepare)(uintptr_t shader, void* extra, uintptr_t renderData, int width,
                                    int height, int mod);
typedef void (*ZolvinEffectDraw)(uintptr_t shader, void* extra, uintptr_t renderer, uintptr_t renderData);
/* The index of a parameter name of the data type's own, or -1. */
typedef int (*ZolvinEffectDataIndex)(const char* name);
typedef int (*ZolvinEffectGetData)(struct lua_State* L, int index, void* extra, int* error);
typedef int (*ZolvinEffectSetData)(struct lua_State* L, int index, int valueIndex, void* extra, int* invalidate,
                                   int* error);

typedef struct ZolvinEffectDataType
{
    uint64_t size;                   /* sizeof(ZolvinEffectDataType): records of another size are refused */
    ZolvinEffectBind bind;
    ZolvinEffectDetach detach;
    ZolvinEffectPrepare prepare;
    uint32_t skip;                   /* non-zero: the effect draws nothing of its own */
    ZolvinEffectDraw beforeDraw;
    ZolvinEffectDraw afterDraw;
    ZolvinEffectDataIndex dataIndex;
    ZolvinEffectGetData getData;
    ZolvinEffectSetData setData;
    uint32_t extraSpace;             /* bytes of the zeroed block each shader lends the callbacks */
    uint8_t reserved[12];
} ZolvinEffectDataType;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(ZolvinEffectDataType) == 96, "effect data-type record is 96 bytes");
static_assert(offsetof(ZolvinEffectDataType, bind) == 8, "");
static_assert(offsetof(ZolvinEffectDataType, detach) == 16, "");
static_assert(offsetof(ZolvinEffectDataType, prepare) == 24, "");
static_assert(offsetof(ZolvinEffectDataType, skip) == 32, "");
static_assert(offsetof(ZolvinEffectDataType, beforeDraw) == 40, "");
static_assert(offsetof(ZolvinEffectDataType, afterDraw) == 48, "");
static_assert(offsetof(ZolvinEffectDataType, dataIndex) == 56, "");
static_assert(offsetof(ZolvinEffectDataType, getData) == 64, "");
static_assert(offsetof(ZolvinEffectDataType, setData) == 72, "");
static_assert(offsetof(ZolvinEffectDataType, extraSpace) == 80, "");
#endif

#endif /* KEL_PLUGINS_ZOLVINEFFECTDATATYPE_H */
