/* The records through which native plugins extend the renderer: custom
   command types recorded into the command stream and state blocks that the
   renderer tracks per draw. Plain C; the layouts are shared with plugins, so
   sizes and offsets are binding.

   Plugins never see engine pointers: every callback receives checked
   handles that are valid only during that call. */
#ifndef KEL_RENDERER_ZOLVINRENDERERTYPES_H
#define KEL_RENDERER_ZOLVINRENDERERTYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An opaque, pointer-sized handle; 0 is no handle. */
typedef uintptr_t ZolvinHandle;

/* Runs while the command stream executes, with the payload recorded for
   this command (payload points at the next byte when size is 0). */
typedef void (*ZolvinCommandExecute)(ZolvinHandle commandBuffer, const uint8_t* payload,
                                     unsigned int size);

/* Runs while the command is recorded; fills the size bytes reserved for the
   payload at destination from data. */
typedef void (*ZolvinCommandIssue)(ZolvinHandle commandBuffer, uint8_t* destination,
                                   const void* data, unsigned int size);

typedef struct ZolvinCommand
{
    ZolvinCommandExecute onExecute; /* required */
    ZolvinCommandIssue onIssue;     /* the plugin interface substitutes a copier when null */
} ZolvinCommand;

/* Told when a block's committed bytes change (restore 0) and when the block
   returns to its defaults at the end of a frame (restore 1). The two byte
   pointers are scratch copies, valid during the call. */
typedef void (*ZolvinStateBlockChanged)(ZolvinHandle commandBuffer, ZolvinHandle renderer,
                                        const void* newContents, const void* oldContents,
                                        unsigned int size, int restore, void* userData);

typedef struct ZolvinStateBlock
{
    uint32_t size;          /* bytes of the block; not 0 */
    const void* defaults;   /* size bytes, or null for zeros */
    void* userData;         /* handed back to the callbacks */
    ZolvinStateBlockChanged onChange;  /* required */
    ZolvinStateBlockChanged onRestore; /* optional: replaces onChange when restoring */
    uint32_t optionFlag;    /* kept with the block as 0 or 1 */
} ZolvinStateBlock;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(ZolvinHandle) == sizeof(void*), "handles are pointer-sized");
static_assert(sizeof(ZolvinCommand) == 16, "command records are 16 bytes");
static_assert(offsetof(ZolvinCommand, onIssue) == 8, "");
static_assert(offsetof(ZolvinStateBlock, defaults) == 8, "");
static_assert(offsetof(ZolvinStateBlock, userData) == 16, "");
static_assert(offsetof(ZolvinStateBlock, onChange) == 24, "");
static_assert(offsetof(ZolvinStateBlock, onRestore) == 32, "");
static_assert(offsetof(ZolvinStateBlock, optionFlag) == 40, "");
#endif

#endif /* KEL_RENDERER_ZOLVINRENDERERTYPES_H */
