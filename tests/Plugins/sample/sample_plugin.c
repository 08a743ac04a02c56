/*
** A sample plugin in C, built against the public plugin header only and
** loaded by `require "plugin.sample"` from a game's plugins folder. It keeps
** the game's listener by reference, dispatches events to it and to Runtime,
** boxes a pointer with a finalizer, and supplies a provider "sample" for the
** built-in ads library.
*/
#include "ZolvinPlugin.h"

#include <stdio.h>
#include <string.h>

typedef struct SampleState
{
    int fired;
    int finalized;
    ZolvinLuaRef listener;
    ZolvinLuaRef adsListener;
} SampleState;

static SampleState sState;

static const char kBoxMetatable[] = "plugin.sample.box";

/* Library functions get the state as upvalue 1 (ZolvinLibraryNew's user data). */
static SampleState* GetState(lua_State* L)
{
    return (SampleState*)lua_touserdata(L, lua_upvalueindex(1));
}

/* sample.setListener(listener): a function, or a table with a `sample` method */
static int SetListener(lua_State* L)
{
    SampleState* state = GetState(L);
    if (!ZolvinLuaIsListener(L, 1, "sample"))
    {
        return luaL_argerror(L, 1, "listener expected");
    }
    if (state->listener && ZolvinLuaEqualRef(L, state->listener, 1))
    {
        lua_pushboolean(L, 0); /* the same listener: nothing changes */
        return 1;
    }
    ZolvinLuaDeleteRef(L, state->listener);
    state->listener = ZolvinLuaNewRef(L, 1);
    lua_pushboolean(L, 1);
    return 1;
}

/* sample.fire(phase): { name = "sample", phase = phase, count = n } to the
** listener; answers the listener's first result. */
static int Fire(lua_State* L)
{
    SampleState* state = GetState(L);
    const char* phase = luaL_optstring(L, 1, "none");
    if (!state->listener)
    {
        lua_pushnil(L);
        return 1;
    }
    ++state->fired;
    ZolvinLuaNewEvent(L, "sample");
    lua_pushstring(L, phase);
    lua_setfield(L, -2, ZolvinEventPhaseKey());
    lua_pushinteger(L, state->fired);
    lua_setfield(L, -2, "count");
    ZolvinLuaDispatchEvent(L, state->listener, 1);
    return 1;
}

/* sample.broadcast(name): an event with that name through Runtime; answers
** what Runtime:dispatchEvent answered. */
static int Broadcast(lua_State* L)
{
    ZolvinLuaNewEvent(L, luaL_checkstring(L, 1));
    lua_pushstring(L, "sample");
    lua_setfield(L, -2, ZolvinEventProviderKey());
    ZolvinLuaDispatchRuntimeEvent(L, 1);
    return 1;
}

static int FinalizeBox(lua_State* L)
{
    SampleState* state = (SampleState*)ZolvinLuaToUserdata(L, 1);
    if (state)
    {
        ++state->finalized;
    }
    return 0;
}

static int NewBox(lua_State* L)
{
    ZolvinLuaPushUserdata(L, GetState(L), kBoxMetatable);
    return 1;
}

static int CheckBox(lua_State* L)
{
    lua_pushboolean(L, ZolvinLuaCheckUserdata(L, 1, kBoxMetatable) == GetState(L));
    return 1;
}

static int Finalized(lua_State* L)
{
    lua_pushinteger(L, GetState(L)->finalized);
    return 1;
}

/* sample.callBack(): calls sample.echo through the library call functions,
** as a plugin calls into any library by its module name. */
static int CallBack(lua_State* L)
{
    return ZolvinLibraryCallFunction(L, "plugin.sample", "echo", "sdb>ss", "text", 42, 1);
}

/* sample.echo(...): its arguments as text */
static int Echo(lua_State* L)
{
    int i;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (i = 1; i <= lua_gettop(L); ++i)
    {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        luaL_addvalue(&b);
        if (i < lua_gettop(L))
        {
            luaL_addchar(&b, ',');
        }
    }
    luaL_pushresult(&b);
    lua_pushstring(L, ZolvinVersionBuildString());
    return 2;
}

/* --- the provider "sample" of the ads library ------------------------- */

static void DispatchAdsEvent(lua_State* L, const char* phase, const char* detail)
{
    if (!sState.adsListener)
    {
        return;
    }
    ZolvinLuaNewEvent(L, ZolvinEventAdsRequestName());
    lua_pushstring(L, "sample");
    lua_setfield(L, -2, ZolvinEventProviderKey());
    lua_pushstring(L, phase);
    lua_setfield(L, -2, ZolvinEventPhaseKey());
    lua_pushstring(L, detail);
    lua_setfield(L, -2, ZolvinEventResponseKey());
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, ZolvinEventIsErrorKey());
    ZolvinLuaDispatchEvent(L, sState.adsListener, 0);
}

/* init(providerName, appId, listener) */
static int AdsInit(lua_State* L)
{
    if (ZolvinLuaIsListener(L, 3, ZolvinEventAdsRequestName()))
    {
        ZolvinLuaDeleteRef(L, sState.adsListener);
        sState.adsListener = ZolvinLuaNewRef(L, 3);
    }
    DispatchAdsEvent(L, "init", luaL_checkstring(L, 2));
    lua_pushboolean(L, 1);
    return 1;
}

/* show(kind) */
static int AdsShow(lua_State* L)
{
    DispatchAdsEvent(L, "shown", luaL_optstring(L, 1, "banner"));
    lua_pushboolean(L, 1);
    return 1;
}

/* The module "ZolvinProvider.ads.sample": a new instance of the ads base
** provider with this provider's functions. */
static int LoadAdsProvider(lua_State* L)
{
    if (!ZolvinLibraryProviderNew(L, "ads", "sample", "com.example.sample"))
    {
        return 0;
    }
    lua_pushcfunction(L, AdsInit);
    lua_setfield(L, -2, "init");
    lua_pushcfunction(L, AdsShow);
    lua_setfield(L, -2, "show");
    lua_pushstring(L, "sample-test-id");
    lua_setfield(L, -2, "testAppId");
    return 1;
}

ZOLVIN_API int luaopen_plugin_sample(lua_State* L)
{
    static const ZolvinLuaFunction kFunctions[] =
    {
        { "setListener", SetListener },
        { "fire", Fire },
        { "broadcast", Broadcast },
        { "newBox", NewBox },
        { "checkBox", CheckBox },
        { "finalized", Finalized },
        { "callBack", CallBack },
        { "echo", Echo },
        { NULL, NULL }
    };
    ZolvinLuaInitializeGCMetatable(L, kBoxMetatable, FinalizeBox);
    ZolvinLuaRegisterModuleLoader(L, "ZolvinProvider.ads.sample", LoadAdsProvider, 0);
    ZolvinLog("sample plugin: opening %s\n", lua_tostring(L, 1));
    return ZolvinLibraryNew(L, "plugin.sample", "com.example", 1, 2, kFunctions, &sState);
}
