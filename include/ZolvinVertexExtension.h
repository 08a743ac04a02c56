/* The plugin interface's description of a custom vertex format, as
   FormatExtensionList::Build reads it. Plain C; the layout is shared with
   native plugins, so sizes and offsets are binding. */
#ifndef KEL_RENDERER_ZOLVINVERTEXEXTENSION_H
#define KEL_RENDERER_ZOLVINVERTEXEXTENSION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZolvinVertexExtensionAttributeData
{
    const char* name;
    int32_t type; /* 0 byte, 1 float */
    uint8_t normalized;
    uint8_t componentCount;        /* 1 to 4 */
    uint16_t windowSize;           /* 2 or more exposes a sliding window of instance values */
    uint32_t instancesToReplicate; /* 0 = one value per vertex */
} ZolvinVertexExtensionAttributeData;

typedef struct ZolvinVertexExtension
{
    uint64_t size; /* sizeof(ZolvinVertexExtension): records of another size are refused */
    int32_t instanceByID;
    uint32_t count;
    const ZolvinVertexExtensionAttributeData* attributes;
} ZolvinVertexExtension;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(ZolvinVertexExtensionAttributeData) == 24,
              "attribute description is 24 bytes");
static_assert(offsetof(ZolvinVertexExtensionAttributeData, type) == 8, "");
static_assert(offsetof(ZolvinVertexExtensionAttributeData, normalized) == 12, "");
static_assert(offsetof(ZolvinVertexExtensionAttributeData, componentCount) == 13, "");
static_assert(offsetof(ZolvinVertexExtensionAttributeData, windowSize) == 14, "");
static_assert(offsetof(ZolvinVertexExtensionAttributeData, instancesToReplicate) == 16, "");
static_assert(sizeof(ZolvinVertexExtension) == 24, "extension description is 24 bytes");
static_assert(offsetof(ZolvinVertexExtension, instanceByID) == 8, "");
static_assert(offsetof(ZolvinVertexExtension, count) == 12, "");
static_assert(offsetof(ZolvinVertexExtension, attributes) == 16, "");
#endif

#endif /* KEL_RENDERER_ZOLVINVERTEXEXTENSION_H */
