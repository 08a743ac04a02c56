/* The plugin interface's shell transform: callbacks that rewrite the text of
   a program's shader strings just before they are handed to the GL compiler.
   Plain C; the layouts are shared with native plugins, so sizes and offsets
   are binding.

   For each stage of a program version being compiled (vertex first) the
   engine calls begin with a parameter record describing that stage's
   strings; begin returns count replacement strings, or null to keep the
   engine's own. After the strings are handed to GL, end (when set) is called
   so the transform can free what begin made. Both receive the address of
   the program's cleanup slot: a transform may store a function there, which
   the engine calls with the slot's address when the program's GPU half is
   destroyed. A cleanup set in the record itself is copied into every
   program's slot when the program is created. */
#ifndef KEL_RENDERER_ZOLVINSHELLTRANSFORM_H
#define KEL_RENDERER_ZOLVINSHELLTRANSFORM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called with the address of the slot that holds it (a
   ZolvinShellTransformCleanup*). */
typedef void (*ZolvinShellTransformCleanup)(void* cleanupSlot);

typedef struct ZolvinShellTransformParams
{
    const char* stage;          /* "vertex" or "fragment" */
    const char** sources;       /* count strings, in compile order */
    const char** names;         /* count names of those strings ("header", "vertexSource", ...) */
    const char** details;       /* detailsCount pairs: name, value */
    void* userData;             /* the record's user data */
    uint32_t count;
    uint32_t detailsCount;
} ZolvinShellTransformParams;

typedef const char** (*ZolvinShellTransformBegin)(ZolvinShellTransformParams* params, void* workSpace,
                                                  ZolvinShellTransformCleanup* cleanupSlot);
typedef void (*ZolvinShellTransformEnd)(void* workSpace, ZolvinShellTransformCleanup* cleanupSlot);

typedef struct ZolvinShellTransform
{
    uint64_t size;          /* sizeof(ZolvinShellTransform): records of another size are refused */
    uint32_t workSpaceSize; /* bytes of the zeroed block lent to begin and end; 0 for none */
    ZolvinShellTransformBegin begin;
    ZolvinShellTransformEnd end;
    ZolvinShellTransformCleanup cleanup;
    void* userData;
} ZolvinShellTransform;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(ZolvinShellTransformParams) == 48, "shell-transform parameters are 48 bytes");
static_assert(offsetof(ZolvinShellTransformParams, sources) == 8, "");
static_assert(offsetof(ZolvinShellTransformParams, names) == 16, "");
static_assert(offsetof(ZolvinShellTransformParams, details) == 24, "");
static_assert(offsetof(ZolvinShellTransformParams, userData) == 32, "");
static_assert(offsetof(ZolvinShellTransformParams, count) == 40, "");
static_assert(offsetof(ZolvinShellTransformParams, detailsCount) == 44, "");
static_assert(sizeof(ZolvinShellTransform) == 48, "shell-transform record is 48 bytes");
static_assert(offsetof(ZolvinShellTransform, workSpaceSize) == 8, "");
static_assert(offsetof(ZolvinShellTransform, begin) == 16, "");
static_assert(offsetof(ZolvinShellTransform, end) == 24, "");
static_assert(offsetof(ZolvinShellTransform, cleanup) == 32, "");
static_assert(offsetof(ZolvinShellTransform, userData) == 40, "");
#endif

#endif /* KEL_RENDERER_ZOLVINSHELLTRANSFORM_H */
