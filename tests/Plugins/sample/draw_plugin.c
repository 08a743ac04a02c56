/*
** A test plugin in C that draws through the graphics extensions, built
** against the public headers only and loaded by `require "plugin.draw"`:
**
** - draw.newTexture(width, height, format, bytes [, recordSize]) pushes a
**   texture whose pixels are the string's bytes; its field "requests"
**   counts the pixel requests, and "negative", "nothing", "overcount" and
**   "extra" answer counts other than what the field callback pushed;
**   draw.finalized() counts the textures finalized;
** - draw.install() registers a state block, a command and the effect data
**   type "tint": an effect naming it takes `color` (four numbers) through
**   setData; its before-draw hook writes the colour into the state block,
**   whose change issues the command, whose execution writes the colour into
**   the uniform u_PluginColor that only the plugin sets, from its payload;
** - draw.report() answers what the callbacks saw of the interface's edge
**   cases, one "name=value" per line; draw.staleRenderer() tries the
**   renderer handle of an ended callback.
**
** Payloads and state lie unaligned in the engine's stream: they are copied
** with memcpy, never cast.
*/
#include "ZolvinEffectDataType.h"
#include "ZolvinPlugin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ------------------------------------------------------------------------
** Textures */

typedef struct Texture
{
    unsigned id;
    unsigned width, height;
    int format;
    unsigned requests, releases;
    unsigned char* pixels;
} Texture;

static int sFinalized = 0;
static unsigned sTextures = 0;

static unsigned TextureWidth(void* context) { return ((Texture*)context)->width; }
static unsigned TextureHeight(void* context) { return ((Texture*)context)->height; }
static int TextureFormat(void* context) { return ((Texture*)context)->format; }

static const void* TextureRequest(void* context)
{
    Texture* t = (Texture*)context;
    t->requests++;
    return t->pixels;
}

static void TextureRelease(void* context)
{
    ((Texture*)context)->releases++;
}

static void TextureFinalize(void* context)
{
    Texture* t = (Texture*)context;
    sFinalized++;
    printf("finalize texture %u\n", t->id);
    fflush(stdout);
    free(t->pixels);
    free(t);
}

static int TextureField(lua_State* L, const char* key, void* context)
{
    if (0 == strcmp(key, "requests"))
    {
        lua_pushinteger(L, (lua_Integer)((Texture*)context)->requests);
        return 1;
    }
    /* Counts that are not what was pushed. */
    if (0 == strcmp(key, "negative"))
    {
        lua_pushstring(L, "pushed");
        return -2;
    }
    if (0 == strcmp(key, "nothing"))
    {
        return -1;
    }
    if (0 == strcmp(key, "overcount"))
    {
        lua_pushstring(L, "one");
        return 3;
    }
    if (0 == strcmp(key, "extra"))
    {
        lua_pushstring(L, "below");
        lua_pushstring(L, "counted");
        return 1;
    }
    return 0;
}

static int NewTexture(lua_State* L)
{
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 4, &length);
    ZolvinTextureSourceCallbacks callbacks;
    Texture* t = (Texture*)calloc(1, sizeof(Texture));
    int pushed;
    t->width = (unsigned)luaL_checkinteger(L, 1);
    t->height = (unsigned)luaL_checkinteger(L, 2);
    t->format = (int)luaL_checkinteger(L, 3);
    if (length != (size_t)t->width * t->height * (size_t)ZolvinExternalFormatBPP(t->format))
    {
        free(t);
        return luaL_argerror(L, 4, "wrong number of bytes");
    }
    t->id = ++sTextures;
    t->pixels = (unsigned char*)malloc(length);
    memcpy(t->pixels, bytes, length);
    memset(&callbacks, 0, sizeof callbacks);
    callbacks.size = (uint64_t)luaL_optinteger(L, 5, (lua_Integer)sizeof callbacks);
    callbacks.getWidth = TextureWidth;
    callbacks.getHeight = TextureHeight;
    callbacks.requestBitmap = TextureRequest;
    callbacks.releaseBitmap = TextureRelease;
    callbacks.getFormat = TextureFormat;
    callbacks.finalize = TextureFinalize;
    callbacks.getField = TextureField;
    pushed = ZolvinExternalPushTexture(L, &callbacks, t);
    if (!pushed)
    {
        free(t->pixels);
        free(t);
        return 0;
    }
    /* The texture's own context comes back from its Lua object. */
    lua_pushvalue(L, -1);
    lua_insert(L, 1);
    lua_pushboolean(L, ZolvinExternalGetUserData(L) == t);
    return 2;
}

static int Finalized(lua_State* L)
{
    lua_pushinteger(L, sFinalized);
    return 1;
}

/* ------------------------------------------------------------------------
** State block, command and effect data type */

typedef struct Tint
{
    float color[4];
} Tint;

static unsigned long sBlock = 0;
static unsigned long sCommand = 0;
static char sReport[4096];
static ZolvinHandle sLastRenderer = 0;
static int sRestores = 0;
static int sChanges = 0;

static void Note(const char* name, long value)
{
    size_t used = strlen(sReport);
    snprintf(sReport + used, sizeof sReport - used, "%s=%ld\n", name, value);
}

static void NoteOnce(const char* name, long value)
{
    if (!strstr(sReport, name))
    {
        Note(name, value);
    }
}

/* The payload is the colour; the uniform is written from the stream's own
** copy (relative to the base address). */
static void Execute(ZolvinHandle commandBuffer, const uint8_t* payload, unsigned int size)
{
    const uint8_t* base = ZolvinCommandBufferGetBaseAddress(commandBuffer);
    ZolvinCommandBufferWriteData data;
    data.value = (uint64_t)(payload - base);
    data.relative = 1;
    Note("written", ZolvinCommandBufferWriteNamedUniform(commandBuffer, "u_PluginColor", &data, size));
    /* Past the recorded bytes: refused, nothing read. */
    data.value = 1u << 30;
    NoteOnce("farOffset", ZolvinCommandBufferWriteNamedUniform(commandBuffer, "u_PluginColor", &data, size));
    data.value = (uint64_t)(payload - base);
    NoteOnce("tooLong", ZolvinCommandBufferWriteNamedUniform(commandBuffer, "u_PluginColor", &data, 1u << 30));
    NoteOnce("staleBuffer", ZolvinCommandBufferWriteNamedUniform((ZolvinHandle)0x1234, "u_PluginColor", &data, size));
}

static void Changed(ZolvinHandle commandBuffer, ZolvinHandle renderer, const void* newContents, const void* oldContents,
                    unsigned int size, int restore, void* userData)
{
    (void)commandBuffer;
    (void)oldContents;
    (void)userData;
    if (restore)
    {
        sRestores++;
    }
    else
    {
        sChanges++;
    }
    /* Restoring to the defaults (transparent) needs no command: every tinted
    ** draw writes its own colour first. */
    if (!restore)
    {
        Note("issued", ZolvinRendererIssueCommand(renderer, sCommand, newContents, size));
    }
}

/* Leaves the user-data component as the engine wrote it. */
static void KeepUserData(void* destination, const void* source, const ZolvinGeometryWriterLayout* layout,
                         uint32_t firstIndex, uint32_t count)
{
    (void)destination;
    (void)source;
    (void)layout;
    (void)firstIndex;
    (void)count;
}

static void BeforeDraw(uintptr_t shader, void* extra, uintptr_t renderer, uintptr_t renderData)
{
    Tint tint;
    unsigned char big[16];
    unsigned int size = 8;
    ZolvinEffectDetail detail;
    memcpy(&tint, extra, sizeof tint);
    sLastRenderer = renderer;
    Note("write", ZolvinRendererWriteStateBlock(renderer, sBlock, &tint, sizeof tint));

    /* Edge cases, once. */
    memset(big, 0, sizeof big);
    NoteOnce("readSmall", ZolvinRendererReadStateBlock(renderer, sBlock, big, &size));
    NoteOnce("readSize", (long)size);
    NoteOnce("readMatches", 0 == memcmp(big, &tint, 8) && 0 == big[8]);
    NoteOnce("writeEmpty", ZolvinRendererWriteStateBlock(renderer, sBlock, NULL, 0));
    NoteOnce("readBlock0", ZolvinRendererReadStateBlock(renderer, 0, NULL, &size));
    NoteOnce("readNoSize", ZolvinRendererReadStateBlock(renderer, sBlock, NULL, NULL));
    NoteOnce("issue0", ZolvinRendererIssueCommand(renderer, 0, NULL, 0));
    NoteOnce("issueUnknown", ZolvinRendererIssueCommand(renderer, 999, NULL, 0));
    NoteOnce("issueHuge", ZolvinRendererIssueCommand(renderer, sCommand, NULL, 0xFFFFFFF0u));
    NoteOnce("writerUw", ZolvinGeometrySetComponentWriter(renderer, "uw", KeepUserData, NULL, 0));
    NoteOnce("writerW", ZolvinGeometrySetComponentWriter(renderer, "w", KeepUserData, NULL, 0));
    NoteOnce("writerUv", ZolvinGeometrySetComponentWriter(renderer, "uv", KeepUserData, NULL, 0));
    NoteOnce("version", ZolvinShaderGetVersion(renderData, renderer));
    NoteOnce("versionSwapped", ZolvinShaderGetVersion(renderer, renderData));
    NoteOnce("detail0", ZolvinShaderGetEffectDetail(shader, 0, &detail));
    if (!strstr(sReport, "detailText"))
    {
        size_t used = strlen(sReport);
        snprintf(sReport + used, sizeof sReport - used, "detailText=%s:%s\n", detail.name, detail.value);
    }
    NoteOnce("detailNegative", ZolvinShaderGetEffectDetail(shader, -1, &detail));
    NoteOnce("detailPast", ZolvinShaderGetEffectDetail(shader, 1, &detail));
    NoteOnce("shaderAsRenderer", ZolvinRendererWriteStateBlock(shader, sBlock, &tint, sizeof tint));
}

static int DataIndex(const char* name)
{
    return 0 == strcmp(name, "color") ? 0 : -1;
}

static int GetData(lua_State* L, int index, void* extra, int* error)
{
    Tint tint;
    int i;
    (void)index;
    (void)error;
    memcpy(&tint, extra, sizeof tint);
    for (i = 0; i < 4; i++)
    {
        lua_pushnumber(L, tint.color[i]);
    }
    return 4;
}

static int SetData(lua_State* L, int index, int valueIndex, void* extra, int* invalidate, int* error)
{
    Tint tint;
    int i;
    (void)index;
    (void)invalidate;
    if (!lua_istable(L, valueIndex))
    {
        *error = 1;
        lua_pushstring(L, "color needs a table of four numbers");
        return 1;
    }
    for (i = 0; i < 4; i++)
    {
        lua_rawgeti(L, valueIndex, i + 1);
        tint.color[i] = (float)lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    memcpy(extra, &tint, sizeof tint);
    return 1;
}

static int Install(lua_State* L)
{
    static const float kDefaults[4] = { 0, 0, 0, 0 };
    ZolvinStateBlock block;
    ZolvinCommand command;
    ZolvinEffectDataType type;
    unsigned long unused = 0;

    memset(&block, 0, sizeof block);
    block.size = sizeof(Tint);
    block.defaults = kDefaults;
    block.onChange = Changed;
    lua_pushboolean(L, ZolvinRendererRegisterStateBlock(L, &block, &sBlock));

    command.onExecute = Execute;
    command.onIssue = NULL;
    lua_pushboolean(L, ZolvinRendererRegisterCommand(L, &command, &sCommand));

    memset(&type, 0, sizeof type);
    type.size = sizeof type;
    type.beforeDraw = BeforeDraw;
    type.dataIndex = DataIndex;
    type.getData = GetData;
    type.setData = SetData;
    type.extraSpace = sizeof(Tint);
    lua_pushboolean(L, ZolvinShaderRegisterEffectDataType(L, "tint", &type));

    /* Refusals: a second registration, records missing their callbacks. */
    lua_pushboolean(L, ZolvinShaderRegisterEffectDataType(L, "tint", &type));
    block.onChange = NULL;
    command.onExecute = NULL;
    lua_pushboolean(L, ZolvinRendererRegisterStateBlock(L, &block, &unused) ||
                           ZolvinRendererRegisterCommand(L, &command, &unused));
    return 5;
}

static int Report(lua_State* L)
{
    lua_pushstring(L, sReport);
    lua_pushinteger(L, sChanges);
    lua_pushinteger(L, sRestores);
    sReport[0] = 0;
    return 3;
}

static int StaleRenderer(lua_State* L)
{
    unsigned int size = 0;
    lua_pushinteger(L, ZolvinRendererReadStateBlock(sLastRenderer, sBlock, NULL, &size));
    return 1;
}

ZOLVIN_API int luaopen_plugin_draw(lua_State* L)
{
    static const ZolvinLuaFunction kFunctions[] = {
        { "newTexture", NewTexture }, { "finalized", Finalized }, { "install", Install },
        { "report", Report },         { "staleRenderer", StaleRenderer }, { NULL, NULL },
    };
    return ZolvinLibraryNew(L, "plugin.draw", "com.example", 1, 0, kFunctions, NULL);
}
