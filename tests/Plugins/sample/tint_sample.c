/*
** A sample plugin in C: rectangles that colour themselves through the
** plugin's own render state and command. Built against the public headers
** only and loaded by `require "plugin.tintc"`.
**
**   tintc.install()                        registers the state block and
**                                          the command; true when both are
**   tintc.newRect(color, [parent,] x, y, w, h)
**                                          a custom rectangle; color is a
**                                          table of four numbers
**
** The game gives the rectangles a fill effect whose kernel returns the
** uniform u_TintC, which the engine never sets. Each rectangle's Draw hook
** writes its colour into the plugin's state block; the renderer sees the
** block change at the draw and calls the block's onChange, which issues
** the plugin's command with the colour as its payload; when the command
** executes, it writes the uniform from the payload, addressed by its
** offset in the recorded stream. Payloads lie unaligned in the stream: the
** plugin only hands their offset on, and copies where it reads.
*/
#include "ZolvinPlugin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct Tint
{
    float color[4];
} Tint;

static unsigned long sBlock = 0;
static unsigned long sCommand = 0;

static void Execute(ZolvinHandle commandBuffer, const uint8_t* payload, unsigned int size)
{
    ZolvinCommandBufferWriteData data;
    data.value = (uint64_t)(payload - ZolvinCommandBufferGetBaseAddress(commandBuffer));
    data.relative = 1;
    if (!ZolvinCommandBufferWriteNamedUniform(commandBuffer, "u_TintC", &data, size))
    {
        printf("tintc: the uniform was not written\n");
    }
}

static void Changed(ZolvinHandle commandBuffer, ZolvinHandle renderer, const void* newContents,
                    const void* oldContents, unsigned int size, int restore, void* userData)
{
    (void)commandBuffer;
    (void)oldContents;
    (void)userData;
    if (!restore)
    {
        ZolvinRendererIssueCommand(renderer, sCommand, newContents, size);
    }
}

static void BeforeDraw(ZolvinHandle object, void* userData, ZolvinHandle renderer)
{
    (void)object;
    ZolvinRendererWriteStateBlock(renderer, sBlock, userData, sizeof(Tint));
}

static void Finalize(ZolvinHandle object, void* userData)
{
    (void)object;
    free(userData);
}

static int Install(lua_State* L)
{
    static const float kDefaults[4] = { 0, 0, 0, 0 };
    ZolvinStateBlock block;
    ZolvinCommand command;
    memset(&block, 0, sizeof block);
    block.size = sizeof(Tint);
    block.defaults = kDefaults;
    block.onChange = Changed;
    command.onExecute = Execute;
    command.onIssue = NULL;
    lua_pushboolean(L, ZolvinRendererRegisterStateBlock(L, &block, &sBlock) &&
                           ZolvinRendererRegisterCommand(L, &command, &sCommand));
    return 1;
}

static int NewRect(lua_State* L)
{
    static ZolvinObjectsPushParams params;
    static struct
    {
        ZolvinObjectParamsHeader header;
        ZolvinObjectBasicParams block;
    } draw;
    static struct
    {
        ZolvinObjectParamsHeader header;
        ZolvinObjectCallbackParams block;
    } finalize;
    Tint* tint;
    int i;

    luaL_checktype(L, 1, LUA_TTABLE);
    tint = (Tint*)malloc(sizeof *tint);
    for (i = 0; i < 4; i++)
    {
        lua_rawgeti(L, 1, i + 1);
        tint->color[i] = (float)luaL_optnumber(L, -1, 1.0);
        lua_pop(L, 1);
    }
    lua_remove(L, 1);

    draw.header.next = &finalize.header;
    draw.header.method = kZolvinObjectMethodDraw;
    draw.block.before = (ZolvinObjectCallback)BeforeDraw;
    finalize.header.method = kZolvinObjectMethodOnFinalize;
    finalize.block.callback = (ZolvinObjectCallback)Finalize;
    params.u.methods = &draw.header;

    if (!ZolvinObjectsPushRect(L, tint, &params))
    {
        free(tint);
        return 0;
    }
    return 1;
}

ZOLVIN_API int luaopen_plugin_tintc(lua_State* L)
{
    static const ZolvinLuaFunction kFunctions[] = {
        { "install", Install },
        { "newRect", NewRect },
        { NULL, NULL },
    };
    return ZolvinLibraryNew(L, "plugin.tintc", "com.example", 1, 0, kFunctions, NULL);
}
