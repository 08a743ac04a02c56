/* The record through which a native plugin supplies the pixels of a texture
   (ZolvinExternalPushTexture). Plain C; the layout is shared with plugins,
   so its size and offsets are binding: 64 bytes, size first. Records of any
   other size are refused.

   Every callback receives the context given with the record. getWidth,
   getHeight and requestBitmap are required; requestBitmap answers the
   pixels, tightly packed in the format getFormat names (1 one byte per
   pixel, 2 three bytes R G B, 3 four bytes R G B A; 3 when getFormat is
   missing or answers another code), valid until releaseBitmap. finalize
   runs once, when the engine lets go of the texture; no callback runs after
   it. getField answers reads of Lua keys the texture object does not know
   itself: it pushes values and returns their count (a count below 0 or
   above what it pushed answers what it pushed; values beyond the count go). */
#ifndef ZOLVIN_TEXTURESOURCE_H
#define ZOLVIN_TEXTURESOURCE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct lua_State;

typedef struct ZolvinTextureSourceCallbacks
{
    uint64_t size; /* sizeof(ZolvinTextureSourceCallbacks): 64 */
    unsigned int (*getWidth)(void* context);
    unsigned int (*getHeight)(void* context);
    const void* (*requestBitmap)(void* context);
    void (*releaseBitmap)(void* context);
    int (*getFormat)(void* context);
    void (*finalize)(void* context);
    int (*getField)(struct lua_State* L, const char* key, void* context);
} ZolvinTextureSourceCallbacks;

#define ZOLVIN_TEXTURE_ALPHA 1
#define ZOLVIN_TEXTURE_RGB 2
#define ZOLVIN_TEXTURE_RGBA 3

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
static_assert(sizeof(ZolvinTextureSourceCallbacks) == 64, "texture source record is 64 bytes");
static_assert(offsetof(ZolvinTextureSourceCallbacks, getWidth) == 8, "");
static_assert(offsetof(ZolvinTextureSourceCallbacks, getHeight) == 16, "");
static_assert(offsetof(ZolvinTextureSourceCallbacks, requestBitmap) == 24, "");
static_assert(offsetof(ZolvinTextureSourceCallbacks, releaseBitmap) == 32, "");
static_assert(offsetof(ZolvinTextureSourceCallbacks, getFormat) == 40, "");
static_assert(offsetof(ZolvinTextureSourceCallbacks, finalize) == 48, "");
static_assert(offsetof(ZolvinTextureSourceCallbacks, getField) == 56, "");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(ZolvinTextureSourceCallbacks) == 64, "texture source record is 64 bytes");
_Static_assert(offsetof(ZolvinTextureSourceCallbacks, getField) == 56, "");
#endif

#endif /* ZOLVIN_TEXTURESOURCE_H */
