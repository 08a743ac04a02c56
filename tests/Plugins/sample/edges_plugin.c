/*
** A test plugin in C that takes the interface to its edges: the mistakes a
** plugin's author makes, calls that call nothing, errors and values of
** unusual kinds. Built against the public header only and loaded by
** `require "plugin.edges"`; each function answers what the plugin saw, for
** the game to print.
**
** - edges.metatables(): metatables made with no function list and with no
**   finalizer, and a box of each; answers the values the calls left and
**   whether the metatables got a __gc;
** - edges.openInOwnState(chunk): ZolvinLuaOpenModule in a state of the
**   plugin's own, outside any protected call, with the chunk's text (one
**   that does not load, or one that fails when it runs); answers its
**   result, the values it left and the plugin's word that it went on;
** - edges.openHere(chunk): the same in the game's state, inside the call
**   of this function;
** - edges.call(library, name, method [, number]): ZolvinLibraryCallMethod
**   (method true) or ZolvinLibraryCallFunction with the number as its one
**   argument, if given, and one result; answers its count, the number of
**   values it left and the type of the top one;
** - edges.hearErrors(): installs the plugin's error handler;
**   edges.heard() answers what it heard, one message a line;
** - edges.doFile(path): ZolvinLuaDoFile, its status;
** - edges.keys(t): the table as a plugin value: the kinds of its keys in
**   the plugin's order ("boolean:true", "string:a", ...), and the value back
**   in Lua;
** - edges.newView(x, y, width, height): a native view whose property
**   callback answers "answer" (42), and "overcount" and "extra" with counts
**   other than what it pushed;
** - edges.holes(): a library and a box under a metatable whose function
**   lists have entries without a function between the others;
** - edges.memory(format, values): a memory object holding the numbers as
**   "float" or "uint16" values; when it is collected its finalizer
**   overwrites its bytes with the float -100 over and over, so that a
**   reader still reading it shows it; edges.collected() counts them.
*/
#include "ZolvinPlugin.h"

#include <stdio.h>
#include <string.h>

static int Metatables(lua_State* L)
{
    const int top = lua_gettop(L);
    int left;
    ZolvinLuaNewMetatable(L, "edges.noFunctions", NULL);
    ZolvinLuaInitializeMetatable(L, "edges.noFunctionsEither", NULL);
    ZolvinLuaNewGCMetatable(L, "edges.noFinalizer", NULL);
    ZolvinLuaInitializeGCMetatable(L, "edges.noFinalizerEither", NULL);
    left = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_pushinteger(L, left);
    luaL_getmetatable(L, "edges.noFinalizer");
    lua_getfield(L, -1, "__gc");
    lua_replace(L, -2);
    luaL_getmetatable(L, "edges.noFinalizerEither");
    lua_getfield(L, -1, "__gc");
    lua_replace(L, -2);
    /* Boxes under each, left to the collector. */
    ZolvinLuaPushUserdata(L, L, "edges.noFunctions");
    ZolvinLuaPushUserdata(L, L, "edges.noFunctionsEither");
    ZolvinLuaPushUserdata(L, L, "edges.noFinalizer");
    ZolvinLuaPushUserdata(L, L, "edges.noFinalizerEither");
    lua_pop(L, 4);
    return 3;
}

static const char* sChunk = "";

static int LoadChunk(lua_State* L)
{
    return luaL_loadstring(L, sChunk);
}

static int OpenInOwnState(lua_State* L)
{
    lua_State* own = ZolvinLuaNew(1);
    int result, left;
    sChunk = luaL_checkstring(L, 1);
    lua_pushstring(own, "module.name");
    result = ZolvinLuaOpenModule(own, LoadChunk);
    left = lua_gettop(own);
    ZolvinLuaDelete(own);
    lua_pushinteger(L, result);
    lua_pushinteger(L, left);
    lua_pushstring(L, "went on");
    return 3;
}

static int OpenHere(lua_State* L)
{
    sChunk = luaL_checkstring(L, 1);
    lua_settop(L, 0);
    lua_pushstring(L, "module.name");
    return ZolvinLuaOpenModule(L, LoadChunk);
}

static int Call(lua_State* L)
{
    const char* library = luaL_checkstring(L, 1);
    const char* name = luaL_checkstring(L, 2);
    const int method = lua_toboolean(L, 3);
    const int withArgument = lua_isnumber(L, 4);
    const int argument = (int)lua_tointeger(L, 4);
    const char* signature = withArgument ? "d>s" : ">s";
    const int top = lua_gettop(L);
    const int n = method ? ZolvinLibraryCallMethod(L, library, name, signature, argument)
                         : ZolvinLibraryCallFunction(L, library, name, signature, argument);
    const int left = lua_gettop(L) - top;
    const char* type = left > 0 ? luaL_typename(L, -1) : "none";
    lua_settop(L, top);
    lua_pushinteger(L, n);
    lua_pushinteger(L, left);
    lua_pushstring(L, type);
    return 3;
}

static char sHeard[4096];

static int Heard(lua_State* L)
{
    lua_pushstring(L, sHeard);
    return 1;
}

/* The plugin's error handler: argument 1 is the error. */
static int Handler(lua_State* L)
{
    size_t used = strlen(sHeard);
    const char* message = lua_tostring(L, 1);
    snprintf(sHeard + used, sizeof sHeard - used, "%s\n", message ? message : "(no message)");
    lua_pushboolean(L, 0);
    return 1;
}

static int HearErrors(lua_State* L)
{
    (void)L;
    ZolvinLuaSetErrorHandler(Handler);
    return 0;
}

static int DoFile(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    lua_pushinteger(L, ZolvinLuaDoFile(L, path, 0, 1));
    return 1;
}

static int Keys(lua_State* L)
{
    ZolvinValue value;
    size_t i, count;
    luaL_Buffer b;
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    value = ZolvinLuaToValue(L, 1);
    count = ZolvinValueGetCount(value);
    luaL_buffinit(L, &b);
    for (i = 0; i < count; i++)
    {
        ZolvinValue key = ZolvinValueDictionaryKeyAt(value, i);
        char text[64];
        switch (ZolvinValueGetKind(key))
        {
        case kZolvinValueBoolean:
            snprintf(text, sizeof text, "boolean:%s", ZolvinValueGetBoolean(key) ? "true" : "false");
            break;
        case kZolvinValueNumber:
            snprintf(text, sizeof text, "number:%g", ZolvinValueGetNumber(key));
            break;
        case kZolvinValueString:
            snprintf(text, sizeof text, "string:%s", ZolvinValueGetString(key, NULL));
            break;
        default:
            snprintf(text, sizeof text, "other");
            break;
        }
        if (i > 0)
        {
            luaL_addchar(&b, ' ');
        }
        luaL_addstring(&b, text);
    }
    luaL_pushresult(&b);
    if (!ZolvinLuaPushValue(L, value))
    {
        lua_pushnil(L);
    }
    ZolvinValueRelease(value);
    return 2;
}

static int ViewDraw(void* userData, unsigned char* rgba, int width, int height, int stride)
{
    (void)userData;
    (void)rgba;
    (void)width;
    (void)height;
    (void)stride;
    return 0;
}

static int ViewValue(void* userData, lua_State* L, const char* key)
{
    (void)userData;
    if (0 == strcmp(key, "answer"))
    {
        lua_pushinteger(L, 42);
        return 1;
    }
    /* Counts that are not what was pushed. */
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

static int NewView(lua_State* L)
{
    ZolvinNativeObject view;
    memset(&view, 0, sizeof view);
    view.size = sizeof view;
    view.draw = ViewDraw;
    view.valueForKey = ViewValue;
    return ZolvinPushNativeObject(L, &view, luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3),
                                  luaL_checknumber(L, 4));
}

static int HoleBefore(lua_State* L)
{
    lua_pushliteral(L, "before");
    return 1;
}

static int HoleAfter(lua_State* L)
{
    lua_pushliteral(L, "after");
    return 1;
}

static int HoleLength(lua_State* L)
{
    lua_pushinteger(L, 3);
    return 1;
}

static int Holes(lua_State* L)
{
    static const ZolvinLuaFunction kLibrary[] = {
        { "before", HoleBefore }, { "missing", NULL }, { "after", HoleAfter }, { NULL, NULL },
    };
    static const ZolvinLuaFunction kMetatable[] = {
        { "__tostring", NULL }, { "__len", HoleLength }, { "__call", NULL }, { NULL, NULL },
    };
    lua_settop(L, 0);
    ZolvinLibraryNew(L, "plugin.edges.holes", "com.example", 1, 0, kLibrary, NULL);
    ZolvinLuaInitializeMetatable(L, "edges.holes", kMetatable);
    ZolvinLuaPushUserdata(L, L, "edges.holes");
    return 2;
}

static const unsigned char* MemoryBytes(ZolvinMemoryCallbackInfo* info)
{
    return (const unsigned char*)info->bytes;
}

static size_t MemoryByteCount(ZolvinMemoryCallbackInfo* info)
{
    return info->size;
}

static int MemoryObject(lua_State* L, int index, ZolvinMemoryCallbackInfo* info)
{
    (void)L;
    (void)index;
    (void)info;
    return 1;
}

static int sCollected = 0;

static int MemoryCollect(lua_State* L)
{
    unsigned char* bytes = (unsigned char*)lua_touserdata(L, 1);
    const size_t size = lua_objlen(L, 1);
    const float poison = -100.0f;
    size_t i;
    for (i = 0; i + sizeof poison <= size; i += sizeof poison)
    {
        memcpy(bytes + i, &poison, sizeof poison);
    }
    sCollected++;
    return 0;
}

static int Memory(lua_State* L)
{
    const int floats = 0 == strcmp(luaL_checkstring(L, 1), "float");
    const size_t width = floats ? sizeof(float) : sizeof(unsigned short);
    size_t n, i;
    unsigned char* bytes;
    ZolvinMemoryInterface memory;
    luaL_checktype(L, 2, LUA_TTABLE);
    n = lua_objlen(L, 2);
    bytes = (unsigned char*)lua_newuserdata(L, n * width);
    for (i = 0; i < n; i++)
    {
        lua_rawgeti(L, 2, (int)i + 1);
        if (floats)
        {
            const float value = (float)lua_tonumber(L, -1);
            memcpy(bytes + i * width, &value, width);
        }
        else
        {
            const unsigned short value = (unsigned short)lua_tointeger(L, -1);
            memcpy(bytes + i * width, &value, width);
        }
        lua_pop(L, 1);
    }
    /* The userdata's metatable: __memory, the proxy that keeps it, and the
    ** finalizer. */
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, MemoryCollect);
    lua_setfield(L, -2, "__gc");
    memset(&memory, 0, sizeof memory);
    memory.getReadableBytes = MemoryBytes;
    memory.getByteCount = MemoryByteCount;
    memory.getObject = MemoryObject;
    memory.dataSize = -1;
    lua_pushvalue(L, -2);
    if (!ZolvinMemoryCreateInterface(L, &memory))
    {
        return luaL_error(L, "no memory proxy");
    }
    lua_setfield(L, -2, "__memory");
    lua_setmetatable(L, -2);
    return 1;
}

static int Collected(lua_State* L)
{
    lua_pushinteger(L, sCollected);
    return 1;
}

ZOLVIN_API int luaopen_plugin_edges(lua_State* L)
{
    static const ZolvinLuaFunction kFunctions[] = {
        { "metatables", Metatables }, { "openInOwnState", OpenInOwnState }, { "openHere", OpenHere },
        { "call", Call },             { "hearErrors", HearErrors },         { "heard", Heard },
        { "doFile", DoFile },         { "keys", Keys },                     { "newView", NewView },
        { "holes", Holes },           { "memory", Memory },                 { "collected", Collected },
        { NULL, NULL },
    };
    return ZolvinLibraryNew(L, "plugin.edges", "com.example", 1, 0, kFunctions, NULL);
}
