/*
** The engine's interface for native plugins, usable from C and C++.
**
** A plugin is a shared object named Zolvin_<module>.so (every "." of the
** Lua module name turned into "_") in the plugins folder of a game, or code
** linked into the player itself. It exports one opener,
**
**     int luaopen_<module>(lua_State* L);
**
** which `require` calls with the module name; the opener pushes the module
** and returns 1. The player exports everything declared here and the Lua
** 5.1 C API of its one Lua core: a plugin links against no Lua library and
** no engine library, it only calls what the player exports.
**
** Conventions:
** - Results are plain values: non-zero for success and 0 for refusal, null
**   for nothing, counts of pushed Lua values. No function throws a C++
**   exception at its caller; misuse is logged through the engine log.
** - A Lua error is a Lua error: the functions documented to raise one (an
**   argument check, a module's chunk that fails in ZolvinLuaOpenModule)
**   unwind to the protected call that runs the caller. Outside any
**   protected call they log the error and return instead.
** - The engine's Lua core is compiled as C++, so a Lua error travels as a
**   C++ exception. Compile C plugins with unwind tables (-funwind-tables or
**   -fexceptions; the default of GCC and Clang on x86-64 and arm64), so that
**   an error raised by the Lua API can pass through their frames.
** - Everything runs on the main thread, the only thread that touches Lua.
*/
#ifndef ZOLVIN_PLUGIN_H
#define ZOLVIN_PLUGIN_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#include "lua.h"
#include "lauxlib.h"
#ifdef __cplusplus
}
#endif

#include "ZolvinObjects.h"
#include "ZolvinRendererTypes.h"
#include "ZolvinTextureSource.h"
#include "ZolvinValue.h"

#ifdef __cplusplus
#define ZOLVIN_EXTERN_C extern "C"
#else
#define ZOLVIN_EXTERN_C extern
#endif

#if defined(__GNUC__)
#define ZOLVIN_API ZOLVIN_EXTERN_C __attribute__((visibility("default")))
#define ZOLVIN_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define ZOLVIN_API ZOLVIN_EXTERN_C
#define ZOLVIN_PRINTF_LIKE(f, a)
#endif

/* Compile-time checks of the record layouts below. */
#if defined(__cplusplus)
#define ZOLVIN_STATIC_ASSERT(condition, message) static_assert(condition, message)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZOLVIN_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#else
#define ZOLVIN_STATIC_ASSERT_JOIN2(a, b) a##b
#define ZOLVIN_STATIC_ASSERT_JOIN(a, b) ZOLVIN_STATIC_ASSERT_JOIN2(a, b)
#define ZOLVIN_STATIC_ASSERT(condition, message) \
    typedef char ZOLVIN_STATIC_ASSERT_JOIN(ZolvinStaticAssert, __LINE__)[(condition) ? 1 : -1]
#endif

/* ========================================================================
** Lua helpers
** ===================================================================== */

/* A heap reference to a Lua value (in the registry). Made by
** ZolvinLuaNewRef, released only by ZolvinLuaDeleteRef, which the holder
** must call before the state closes. */
typedef struct ZolvinLuaRefRecord* ZolvinLuaRef;

/* A null-terminated list of {name, function}: library functions, metatable
** entries, or module loaders (ZolvinLuaRegisterModuleLoaders ends at the
** first entry whose function or name is null). */
typedef luaL_Reg ZolvinLuaFunction;

/* States, the host context and the engine's main thread */
ZOLVIN_API lua_State* ZolvinLuaNew(int flags); /* bit 0: open the standard libraries */
ZOLVIN_API void ZolvinLuaDelete(lua_State* L);
ZOLVIN_API lua_State* ZolvinLuaGetZolvinThread(lua_State* L);
ZOLVIN_API int ZolvinLuaNormalize(lua_State* L, int index);
ZOLVIN_API void ZolvinLuaInitializeContext(lua_State* L, void* context, const char* metatableName);
ZOLVIN_API void* ZolvinLuaGetContext(lua_State* L);

/* References */
ZOLVIN_API ZolvinLuaRef ZolvinLuaNewRef(lua_State* L, int index);
ZOLVIN_API void ZolvinLuaDeleteRef(lua_State* L, ZolvinLuaRef ref);
ZOLVIN_API int ZolvinLuaEqualRef(lua_State* L, ZolvinLuaRef ref, int index);

/* Events: tables with a string field "name".
** ZolvinLuaDispatchEvent calls the listener (a function, or a table's
** method named after the event) with the event on the stack top, consumes
** the event and leaves nresults results (nils when the call failed).
** ZolvinLuaDispatchRuntimeEvent does the same with Runtime:dispatchEvent. */
ZOLVIN_API void ZolvinLuaNewEvent(lua_State* L, const char* eventName);
ZOLVIN_API void ZolvinLuaDispatchEvent(lua_State* L, ZolvinLuaRef listener, int nresults);
ZOLVIN_API void ZolvinLuaDispatchRuntimeEvent(lua_State* L, int nresults);
ZOLVIN_API void ZolvinLuaRuntimeDispatchEvent(lua_State* L, int index); /* deprecated */
ZOLVIN_API int ZolvinLuaIsListener(lua_State* L, int index, const char* eventName);
ZOLVIN_API void ZolvinLuaPushRuntime(lua_State* L);

/* Metatables and pointer boxes (a full userdata holding one pointer) */
ZOLVIN_API void ZolvinLuaNewGCMetatable(lua_State* L, const char* name, lua_CFunction finalizer);
ZOLVIN_API void ZolvinLuaNewMetatable(lua_State* L, const char* name, const ZolvinLuaFunction functions[]);
ZOLVIN_API void ZolvinLuaInitializeGCMetatable(lua_State* L, const char* name, lua_CFunction finalizer);
ZOLVIN_API void ZolvinLuaInitializeMetatable(lua_State* L, const char* name, const ZolvinLuaFunction functions[]);
ZOLVIN_API void ZolvinLuaPushUserdata(lua_State* L, void* pointer, const char* metatableName);
ZOLVIN_API void* ZolvinLuaToUserdata(lua_State* L, int index);
ZOLVIN_API void* ZolvinLuaCheckUserdata(lua_State* L, int index, const char* metatableName);

/* Modules and package loaders */
ZOLVIN_API void ZolvinLuaRegisterModuleLoader(lua_State* L, const char* name, lua_CFunction loader, int nupvalues);
ZOLVIN_API void ZolvinLuaRegisterModuleLoaders(lua_State* L, const ZolvinLuaFunction loaders[], int nupvalues);
ZOLVIN_API int ZolvinLuaOpenModule(lua_State* L, lua_CFunction opener);
ZOLVIN_API void ZolvinLuaInsertPackageLoader(lua_State* L, lua_CFunction loader, int position);
ZOLVIN_API int ZolvinLuaPushModule(lua_State* L, const char* name);

/* Protected calls with the engine's error reporting. The status is Lua's
** (0 success, 2 runtime error, 4 memory error, 5 error in the handler, 6
** a C++ exception with a message, 8 another C++ exception); a failed call
** leaves neither the function, its arguments nor the error value. */
ZOLVIN_API void ZolvinLuaSetErrorHandler(lua_CFunction handler);
ZOLVIN_API lua_CFunction ZolvinLuaGetErrorHandler(void);
ZOLVIN_API int ZolvinLuaDoCall(lua_State* L, int nargs, int nresults);
ZOLVIN_API int ZolvinLuaDoBuffer(lua_State* L, lua_CFunction loader, lua_CFunction pushArguments);
ZOLVIN_API int ZolvinLuaDoFile(lua_State* L, const char* path, int nargs, int clear);

/* One line to the engine log: prefix, the calling Lua code's position
** ("chunk:line: "), then the message. */
ZOLVIN_API void ZolvinLuaLog(lua_State* L, const char* format, ...) ZOLVIN_PRINTF_LIKE(2, 3);
ZOLVIN_API void ZolvinLuaLogV(lua_State* L, const char* format, va_list arguments) ZOLVIN_PRINTF_LIKE(2, 0);
ZOLVIN_API void ZolvinLuaLogPrefix(lua_State* L, const char* prefix, const char* format, ...) ZOLVIN_PRINTF_LIKE(3, 4);
ZOLVIN_API void ZolvinLuaLogPrefixV(lua_State* L, const char* prefix, const char* format, va_list arguments) ZOLVIN_PRINTF_LIKE(3, 0);
ZOLVIN_API void ZolvinLuaWarning(lua_State* L, const char* format, ...) ZOLVIN_PRINTF_LIKE(2, 3);
ZOLVIN_API void ZolvinLuaError(lua_State* L, const char* format, ...) ZOLVIN_PRINTF_LIKE(2, 3);

/* Writes the value at index as one "key": value entry at buffer + position
** (room bytes left there); answers the characters written, 0 for none. */
ZOLVIN_API int ZolvinLuaPropertyToJSON(lua_State* L, int index, const char* key, char* buffer, size_t room, int position);

/* ========================================================================
** Values (ZolvinValue.h) to and from Lua
** ===================================================================== */

/* The value at index as a new value the caller releases; null for nil,
** functions, userdata and threads. */
ZOLVIN_API ZolvinValue ZolvinLuaToValue(lua_State* L, int index);
/* A new dictionary of the table at index, which must be absolute (1 or
** more) and hold a table; null otherwise. */
ZOLVIN_API ZolvinValue ZolvinLuaCreateDictionary(lua_State* L, int index);
/* Pushes the value and returns 1, or pushes nothing and returns 0 (null,
** data, images, and nesting that had to be cut). */
ZOLVIN_API int ZolvinLuaPushValue(lua_State* L, ZolvinValue value);
/* Pushes a new image display object showing the image value, on the
** current stage; 1, or 0 with nothing pushed for another value or a state
** that runs no game. */
ZOLVIN_API int ZolvinLuaPushImage(lua_State* L, ZolvinValue image);
/* Key-value coding on a dictionary value: pushes its value for the string
** key (1) or nothing (0); sets the converted value at index for the key
** (1), or changes nothing when it converts to nothing (0). */
ZOLVIN_API int ZolvinLuaPushValueForKey(lua_State* L, ZolvinValue object, const char* key);
ZOLVIN_API int ZolvinLuaSetValueForKey(lua_State* L, ZolvinValue object, int index, const char* key);

/* ========================================================================
** Libraries, providers, event keys, logging and version
** ===================================================================== */

ZOLVIN_API void ZolvinLibraryInitialize(lua_State* L);
ZOLVIN_API const char* ZolvinLibraryClassName(void);
/* Both leave the library table on the stack and return 1 (NewWithFactory:
** 0 with nothing left when the factory made no library). The functions are
** registered with userData as their light-userdata upvalue 1 when given. */
ZOLVIN_API int ZolvinLibraryNew(lua_State* L, const char* name, const char* publisherId, int version, int revision,
                                const ZolvinLuaFunction functions[], void* userData);
ZOLVIN_API int ZolvinLibraryNewWithFactory(lua_State* L, lua_CFunction factory,
                                           const ZolvinLuaFunction functions[], void* userData);
ZOLVIN_API void ZolvinLibrarySetExtension(lua_State* L, int index);
ZOLVIN_API void ZolvinLibraryProviderDefine(lua_State* L, const char* libraryName);
ZOLVIN_API int ZolvinLibraryProviderNew(lua_State* L, const char* libraryName, const char* providerName,
                                        const char* publisherId);
ZOLVIN_API void ZolvinLibraryPushProperty(lua_State* L, const char* libraryName, const char* key);
/* Signature: one letter per argument (b boolean from int, d integer from
** int, f number from double, l light userdata, p or t a copy of the value at
** a stack index given as int, s string), then optionally ">" and one letter
** per result. The callee is consumed; the result is the number of values
** left (nils when the call failed, none when nothing could be called). */
ZOLVIN_API int ZolvinLibraryCallFunction(lua_State* L, const char* libraryName, const char* functionName,
                                         const char* signature, ...);
ZOLVIN_API int ZolvinLibraryCallFunctionV(lua_State* L, const char* libraryName, const char* functionName,
                                          const char* signature, va_list arguments);
ZOLVIN_API int ZolvinLibraryCallMethod(lua_State* L, const char* libraryName, const char* methodName,
                                       const char* signature, ...);
ZOLVIN_API int ZolvinLibraryCallMethodV(lua_State* L, const char* libraryName, const char* methodName,
                                        const char* signature, va_list arguments);

ZOLVIN_API void ZolvinLog(const char* format, ...) ZOLVIN_PRINTF_LIKE(1, 2);
ZOLVIN_API void ZolvinLogV(const char* format, va_list arguments) ZOLVIN_PRINTF_LIKE(1, 0);
ZOLVIN_API const char* ZolvinVersionBuildString(void);

ZOLVIN_API const char* ZolvinEventNameKey(void);
ZOLVIN_API const char* ZolvinEventProviderKey(void);
ZOLVIN_API const char* ZolvinEventPhaseKey(void);
ZOLVIN_API const char* ZolvinEventTypeKey(void);
ZOLVIN_API const char* ZolvinEventResponseKey(void);
ZOLVIN_API const char* ZolvinEventIsErrorKey(void);
ZOLVIN_API const char* ZolvinEventErrorCodeKey(void);
ZOLVIN_API const char* ZolvinEventDataKey(void);
ZOLVIN_API const char* ZolvinEventAdsRequestName(void);
ZOLVIN_API const char* ZolvinEventGameNetworkName(void);
ZOLVIN_API const char* ZolvinEventPopupName(void);

/* ========================================================================
** Memory interface: the bytes behind a Lua value
** ===================================================================== */

/* The block every provider callback receives. */
typedef struct ZolvinMemoryCallbackInfo
{
    /* Scratch for getObject and the other callbacks. A value found through
    ** a lookup encoding arrives with words[0] = 1, words[1] = the slot id and
    ** words[2] = the context; one found through __memory with words[0] = 0. */
    uintptr_t words[8];
    unsigned char flag;                    /* 0 before getObject runs */
    unsigned char spare[sizeof(void*) - 1];
    /* The proxy's own storage, else the bytes of the userdata it keeps (a
    ** light userdata's pointer; null when it keeps nothing). */
    void* bytes;
    size_t size;                           /* bytes of that storage (0 for a light userdata) */
    int extra;                             /* the proxy's integer (0) */
} ZolvinMemoryCallbackInfo;

/* The record a provider fills for ZolvinMemoryCreateInterface. */
typedef struct ZolvinMemoryInterface
{
    const unsigned char* (*getReadableBytes)(ZolvinMemoryCallbackInfo* info);     /* this or the next is required */
    unsigned char* (*getWriteableBytes)(ZolvinMemoryCallbackInfo* info);
    size_t (*getByteCount)(ZolvinMemoryCallbackInfo* info);                      /* required */
    int (*resize)(ZolvinMemoryCallbackInfo* info, size_t size, int writeable);
    uintptr_t (*auxiliaryA)(ZolvinMemoryCallbackInfo* info, uintptr_t a);
    int (*auxiliaryB)(ZolvinMemoryCallbackInfo* info, uintptr_t a, uintptr_t b);
    int (*auxiliaryC)(ZolvinMemoryCallbackInfo* info, uintptr_t a, uintptr_t b);
    int (*getObject)(lua_State* L, int index, ZolvinMemoryCallbackInfo* info);    /* required */
    /* > 0: the proxy carries that many bytes of its own (zero-filled);
    ** 0: none; < 0: the proxy keeps the userdata on the stack top. */
    int dataSize;
} ZolvinMemoryInterface;

/* What ZolvinMemoryAcquireInterface fills for a reader. Every function
** takes the record itself; after a failed acquisition they are stubs
** (null, 0, nothing copied). */
typedef struct ZolvinMemoryAcquireState ZolvinMemoryAcquireState;
struct ZolvinMemoryAcquireState
{
    const unsigned char* (*getReadableBytes)(ZolvinMemoryAcquireState* state);
    const unsigned char* (*getReadableBytesOfSize)(ZolvinMemoryAcquireState* state, size_t size);
    void (*copyBytesTo)(ZolvinMemoryAcquireState* state, void* destination, size_t size, int noZeroFill);
    unsigned char* (*getWriteableBytes)(ZolvinMemoryAcquireState* state);
    unsigned char* (*getWriteableBytesOfSize)(ZolvinMemoryAcquireState* state, size_t size);
    int (*resize)(ZolvinMemoryAcquireState* state, size_t size, int writeable);
    size_t (*getByteCount)(ZolvinMemoryAcquireState* state);
    uintptr_t (*auxiliaryA)(ZolvinMemoryAcquireState* state, uintptr_t a);
    int (*auxiliaryB)(ZolvinMemoryAcquireState* state, uintptr_t a, uintptr_t b);
    int (*auxiliaryC)(ZolvinMemoryAcquireState* state, uintptr_t a, uintptr_t b);
    const ZolvinMemoryInterface* callbacks;
    ZolvinMemoryCallbackInfo info;
};

/* Lookup slots: up to this many proxies bound at once (ids 0 to 4,094). */
#define ZOLVIN_MEMORY_LOOKUP_SLOTS 4095

ZOLVIN_API int ZolvinMemoryCreateInterface(lua_State* L, const ZolvinMemoryInterface* callbacks);
ZOLVIN_API int ZolvinMemoryBindLookupSlot(lua_State* L, uint16_t* id);
ZOLVIN_API int ZolvinMemoryReleaseLookupSlot(lua_State* L, uint16_t id);
/* The context arrives whole at the reader (words[2]); a context that a
** light userdata cannot carry (above 65,535 where pointers have 32 bits)
** is refused with a warning. */
ZOLVIN_API int ZolvinMemoryPushLookupEncoding(lua_State* L, uint16_t id, uint32_t context);
ZOLVIN_API int ZolvinMemoryAcquireInterface(lua_State* L, int index, ZolvinMemoryAcquireState* state);

/* ========================================================================
** Graphics extensions
**
** Plugin textures, render state blocks and commands, vertex component
** writers, effect data types, shell transforms and vertex formats, and
** matrix helpers. Renderers, command buffers, shaders and render data reach
** plugins only as handles (ZolvinHandle, ZolvinRendererTypes.h) that are
** valid during the callback that received them; every function answers a
** handle that does not resolve with its failure value.
** ===================================================================== */

struct ZolvinShellTransform;
struct ZolvinVertexExtension;
struct ZolvinEffectDataType;

/* Textures (ZolvinTextureSource.h). Pushes the texture's Lua object, named
** "zolvin://exTex_" and a process-wide count from 0; the texture lives until
** its Lua object's releaseSelf (or graphics.releaseTextures) and the last
** paint using it are gone. 0, with an "ERROR: " log line and nothing pushed,
** for a record of another size or without the three required callbacks. */
ZOLVIN_API int ZolvinExternalPushTexture(lua_State* L, const ZolvinTextureSourceCallbacks* callbacks, void* context);
/* The context of the plugin texture whose Lua object is at stack index 1;
** null when that value is not one. */
ZOLVIN_API void* ZolvinExternalGetUserData(lua_State* L);
/* Bytes per pixel of a format code: 1 for 1, 3 for 2, 4 for anything else. */
ZOLVIN_API int ZolvinExternalFormatBPP(int format);

/* The next frame renders even when nothing of the scene changed. */
ZOLVIN_API void ZolvinRendererInvalidate(lua_State* L);

/* State blocks: ids from 1. Read copies min(*size, block size) bytes into
** destination (when given) and sets *size to the block's size. Write copies
** min(size, block size) bytes; the next draw compares the blocks and calls
** onChange for each that changed. */
ZOLVIN_API int ZolvinRendererRegisterStateBlock(lua_State* L, const ZolvinStateBlock* block, unsigned long* blockId);
ZOLVIN_API int ZolvinRendererReadStateBlock(ZolvinHandle renderer, unsigned long blockId, void* destination,
                                            unsigned int* size);
ZOLVIN_API int ZolvinRendererWriteStateBlock(ZolvinHandle renderer, unsigned long blockId, const void* source,
                                             unsigned int size);

/* Commands: ids from 1. Issue records the command with a payload of size
** bytes (filled by onIssue, else copied from data); 0 when nothing was
** recorded. Payloads lie in the stream unaligned: copy fields out with
** memcpy, never cast the payload pointer. */
ZOLVIN_API int ZolvinRendererRegisterCommand(lua_State* L, const ZolvinCommand* command, unsigned long* commandId);
ZOLVIN_API int ZolvinRendererIssueCommand(ZolvinHandle renderer, unsigned long commandId, const void* data,
                                          unsigned int size);

/* While a command executes: the start of the stream's recorded bytes, and
** writing a uniform of the bound program by name. With relative set,
** value is an offset from the base address (a payload's position) and
** offset and size must lie inside the recorded bytes; else value is a
** pointer. The bytes are read as floats of the uniform's type, as many
** whole values as size holds, up to the uniform's array size. */
typedef struct ZolvinCommandBufferWriteData
{
    uint64_t value;
    uint32_t relative;
} ZolvinCommandBufferWriteData;
ZOLVIN_API const uint8_t* ZolvinCommandBufferGetBaseAddress(ZolvinHandle commandBuffer);
ZOLVIN_API int ZolvinCommandBufferWriteNamedUniform(ZolvinHandle commandBuffer, const char* name,
                                                    const ZolvinCommandBufferWriteData* data, unsigned int size);

/* Vertex component writers, during a custom object's or an effect data
** type's draw hook. Components: "x" "y" "z" "u" "v" "q" "r" "g" "b" "a"
** "ux" "uy" "uz" "uw" "position" "texCoord" "color" "userData". The writer
** receives the first component of the first vertex, the context (when
** given) or the source vertex data at that component, the layout, the first
** vertex's index and the vertex count. Vertices are 44 bytes. */
typedef struct ZolvinGeometryWriterLayout
{
    uint32_t componentCount;
    uint32_t sourceStride; /* 0 when a context was given */
    uint32_t destinationStride;
    uint32_t isFloat;
} ZolvinGeometryWriterLayout;
typedef void (*ZolvinGeometryWriter)(void* destination, const void* source, const ZolvinGeometryWriterLayout* layout,
                                     uint32_t firstIndex, uint32_t count);
ZOLVIN_API int ZolvinGeometrySetComponentWriter(ZolvinHandle renderer, const char* component,
                                                ZolvinGeometryWriter writer, void* context, int main);

/* Shader extensions by name, on the display's shader factory. Register
** answers 0 for a taken name or a refused record; a record whose size word
** is not this header's size raises a Lua error in L (the plugin was built
** against another version). Unregister answers 0 when nothing was
** registered. */
ZOLVIN_API int ZolvinShaderRegisterEffectDataType(lua_State* L, const char* name,
                                                  const struct ZolvinEffectDataType* record);
ZOLVIN_API int ZolvinShaderUnregisterEffectDataType(lua_State* L, const char* name);
/* 0 for a null record or one without a transform callback. */
ZOLVIN_API int ZolvinShaderRegisterShellTransform(lua_State* L, const char* name,
                                                  const struct ZolvinShellTransform* record);
ZOLVIN_API int ZolvinShaderUnregisterShellTransform(lua_State* L, const char* name);
/* 0 for a null record or one without attributes. */
ZOLVIN_API int ZolvinGeometryRegisterVertexExtension(lua_State* L, const char* name,
                                                     const struct ZolvinVertexExtension* extension);
ZOLVIN_API int ZolvinGeometryUnregisterVertexExtension(lua_State* L, const char* name);

/* The index-th name and value of the "details" of the shader's effect. */
typedef struct ZolvinEffectDetail
{
    const char* name;
    const char* value;
} ZolvinEffectDetail;
ZOLVIN_API int ZolvinShaderGetEffectDetail(ZolvinHandle shader, int index, ZolvinEffectDetail* detail);
/* The program version a draw uses: 4 in wireframe, else the masks in
** effect (plus the render data's own), -1 past 3; -1 for bad handles. */
ZOLVIN_API int ZolvinShaderGetVersion(ZolvinHandle renderData, ZolvinHandle renderer);
/* Draws the render data with the shader's own draw and the default vertex
** writers; from inside the shader's draw hooks no hook runs again. */
ZOLVIN_API int ZolvinShaderRawDraw(ZolvinHandle shader, ZolvinHandle renderData, ZolvinHandle renderer);

/* Column-major 4 x 4 float matrices. out = a * b (b applied first); out
** must not be a or b. View vectors are three floats each. */
ZOLVIN_API void ZolvinMultiplyMatrix4x4(const float* a, const float* b, float* out);
ZOLVIN_API void ZolvinCreateViewMatrix(const float* eye, const float* center, const float* up, float* out);
ZOLVIN_API void ZolvinCreateOrthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar,
                                        float* out);
ZOLVIN_API void ZolvinCreatePerspectiveMatrix(float fovYRadians, float aspect, float zNear, float zFar, float* out);
/* Answers its argument: a call the compiler cannot remove. */
ZOLVIN_API uintptr_t ZolvinVerify(uintptr_t value);

/* ========================================================================
** Display objects behind handles
**
** Inside a callback that received display-object handles, a plugin walks
** and acts on the display tree. Results that are objects come back as
** handles too: open a slot in the callback's handle scope first, then let
** GetParent or GetChild fill it; the filled handle dies with the callback's
** other handles. Every bad handle (0, stale, foreign, of the wrong type)
** is answered with 0. A group's handle passes where a display object's is
** expected, not the other way round.
** ===================================================================== */

/* Packs a method list (ZolvinObjects.h) into a stream that many plugin
** objects may share: a registry reference to it (release it with
** luaL_unref), or -1 with an "ERROR: " log line for a null or empty list,
** an unknown or repeated id, or a list that loops or holds more than
** ZOLVIN_OBJECTS_MAX_NODES nodes. */
ZOLVIN_API int ZolvinObjectsBuildMethodStream(lua_State* L, const ZolvinObjectParamsHeader* list);

/* Custom display objects: each makes an object of its kind through the
** display library's own constructor, given every value on the Lua stack as
** its arguments, and runs the stream's callbacks around the object's own
** operations. 1 with the new object alone on the stack, or 0 with the stack
** emptied (bad parameters or stream, or the constructor made nothing of
** this call's own). A Lua error of the constructor propagates. */
ZOLVIN_API int ZolvinObjectsPushCircle(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushContainer(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushEmbossedText(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushEmitter(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushGroup(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushImage(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushImageRect(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushLine(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushMesh(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushPolygon(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushRect(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushRoundedRect(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushSnapshot(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushSprite(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);
ZOLVIN_API int ZolvinObjectsPushText(lua_State* L, void* userData, const ZolvinObjectsPushParams* params);

/* The next frame renders again; nothing of the object is marked dirty. */
ZOLVIN_API int ZolvinObjectInvalidate(ZolvinHandle object);
/* An open slot in the innermost live handle scope; 0 outside every callback
** or when the scope's eight slots are used. */
ZOLVIN_API ZolvinHandle ZolvinObjectGetAvailableSlot(void);
/* Fills the slot with the object's parent group (nothing for a root such as
** the stage, or an object in no group: the slot then resolves to nothing). */
ZOLVIN_API int ZolvinObjectGetParent(ZolvinHandle object, ZolvinHandle slot);
/* Fills the slot with the group's child at index (from 0). */
ZOLVIN_API int ZolvinGroupObjectGetChild(ZolvinHandle group, int index, ZolvinHandle slot);
ZOLVIN_API int ZolvinGroupObjectGetNumChildren(ZolvinHandle group);
/* Hands the three values to the object's message callback; objects without
** one ignore them (1 all the same). */
ZOLVIN_API int ZolvinObjectSendMessage(ZolvinHandle object, uintptr_t a, uintptr_t b, uintptr_t c);

/* ------------------------------------------------------------------------
** Layout checks: a plugin and the player must agree on every record. */
#define ZOLVIN_WORD sizeof(void*)
ZOLVIN_STATIC_ASSERT(sizeof(void (*)(void)) == sizeof(void*), "function and data pointers differ in size");
ZOLVIN_STATIC_ASSERT(sizeof(uintptr_t) == ZOLVIN_WORD && sizeof(size_t) == ZOLVIN_WORD, "words are pointer-sized");
ZOLVIN_STATIC_ASSERT(sizeof(luaL_Reg) == 2 * ZOLVIN_WORD, "luaL_Reg layout");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryCallbackInfo, words) == 0, "ZolvinMemoryCallbackInfo.words");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryCallbackInfo, flag) == 8 * ZOLVIN_WORD, "ZolvinMemoryCallbackInfo.flag");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryCallbackInfo, bytes) == 9 * ZOLVIN_WORD, "ZolvinMemoryCallbackInfo.bytes");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryCallbackInfo, size) == 10 * ZOLVIN_WORD, "ZolvinMemoryCallbackInfo.size");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryCallbackInfo, extra) == 11 * ZOLVIN_WORD, "ZolvinMemoryCallbackInfo.extra");
ZOLVIN_STATIC_ASSERT(sizeof(ZolvinMemoryCallbackInfo) == 12 * ZOLVIN_WORD, "ZolvinMemoryCallbackInfo size");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryInterface, getReadableBytes) == 0, "ZolvinMemoryInterface.getReadableBytes");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryInterface, getWriteableBytes) == 1 * ZOLVIN_WORD, "ZolvinMemoryInterface.getWriteableBytes");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryInterface, getByteCount) == 2 * ZOLVIN_WORD, "ZolvinMemoryInterface.getByteCount");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryInterface, resize) == 3 * ZOLVIN_WORD, "ZolvinMemoryInterface.resize");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryInterface, auxiliaryA) == 4 * ZOLVIN_WORD, "ZolvinMemoryInterface.auxiliaryA");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryInterface, auxiliaryB) == 5 * ZOLVIN_WORD, "ZolvinMemoryInterface.auxiliaryB");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryInterface, auxiliaryC) == 6 * ZOLVIN_WORD, "ZolvinMemoryInterface.auxiliaryC");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryInterface, getObject) == 7 * ZOLVIN_WORD, "ZolvinMemoryInterface.getObject");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryInterface, dataSize) == 8 * ZOLVIN_WORD, "ZolvinMemoryInterface.dataSize");
ZOLVIN_STATIC_ASSERT(sizeof(ZolvinMemoryInterface) == 9 * ZOLVIN_WORD, "ZolvinMemoryInterface size");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, getReadableBytes) == 0, "ZolvinMemoryAcquireState.getReadableBytes");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, getReadableBytesOfSize) == 1 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.getReadableBytesOfSize");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, copyBytesTo) == 2 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.copyBytesTo");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, getWriteableBytes) == 3 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.getWriteableBytes");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, getWriteableBytesOfSize) == 4 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.getWriteableBytesOfSize");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, resize) == 5 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.resize");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, getByteCount) == 6 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.getByteCount");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, auxiliaryA) == 7 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.auxiliaryA");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, auxiliaryB) == 8 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.auxiliaryB");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, auxiliaryC) == 9 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.auxiliaryC");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, callbacks) == 10 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.callbacks");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinMemoryAcquireState, info) == 11 * ZOLVIN_WORD, "ZolvinMemoryAcquireState.info");
ZOLVIN_STATIC_ASSERT(sizeof(ZolvinMemoryAcquireState) == 23 * ZOLVIN_WORD, "ZolvinMemoryAcquireState size");
ZOLVIN_STATIC_ASSERT(sizeof(ZolvinCommandBufferWriteData) == 16, "ZolvinCommandBufferWriteData size");
ZOLVIN_STATIC_ASSERT(offsetof(ZolvinCommandBufferWriteData, relative) == 8, "ZolvinCommandBufferWriteData.relative");
ZOLVIN_STATIC_ASSERT(sizeof(ZolvinGeometryWriterLayout) == 16, "ZolvinGeometryWriterLayout size");
ZOLVIN_STATIC_ASSERT(sizeof(ZolvinEffectDetail) == 2 * ZOLVIN_WORD, "ZolvinEffectDetail size");
#undef ZOLVIN_WORD

/* ========================================================================
** Native objects
** ===================================================================== */

/* A view of the plugin's own laid over the scene as a display object, which
** follows the object's position, rotation, scale and visibility. The record
** is copied: size first (sizeof(ZolvinNativeObject), so that later fields
** can be added), then the plugin's data handed to every callback. Any
** callback may be null.
**
** draw fills width x height RGBA pixels (rows top down, stride bytes apart,
** cleared to transparent) and answers non-zero when it drew; it runs when the
** view first shows and when its size in pixels changes.
** valueForKey pushes the values of a property the plugin answers and returns
** how many (0: the engine answers the key). setValueForKey takes the Lua
** value at index and answers non-zero when it took it.
**
** The call takes the plugin's data over (when the record is at least as
** large as its first three fields): release runs exactly once, when the
** object goes, or before the call returns 0 when nothing was made. */
typedef struct ZolvinNativeObject
{
    size_t size;
    void* userData;
    int (*draw)(void* userData, unsigned char* rgba, int width, int height, int stride);
    int (*valueForKey)(void* userData, lua_State* L, const char* key);
    int (*setValueForKey)(void* userData, lua_State* L, const char* key, int index);
    void (*release)(void* userData);
} ZolvinNativeObject;

ZOLVIN_STATIC_ASSERT(offsetof(ZolvinNativeObject, size) == 0, "ZolvinNativeObject.size");
ZOLVIN_STATIC_ASSERT(sizeof(ZolvinNativeObject) == 6 * sizeof(void*), "ZolvinNativeObject size");

/* Makes a native object over the content rectangle (x, y: top left corner)
** in the current stage and pushes it; returns the number of values pushed:
** 0, with nothing made and the stack as it was, when width or height is not
** above 0 (or not a finite number), when the record is null or smaller than
** its first three fields, where the host has no native views, or without a
** running game. */
ZOLVIN_API int ZolvinPushNativeObject(lua_State* L, const ZolvinNativeObject* object, double x, double y,
                                      double width, double height);

#endif
