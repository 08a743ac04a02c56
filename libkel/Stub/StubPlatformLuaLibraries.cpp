#include "Stub/StubPlatformLuaLibraries.h"

#include "LuaContext.h"
#include "Runtime.h"

#include <cstring>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

static int GetTimer(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    lua_pushnumber(L, runtime ? runtime->GetElapsedMS() : 0.0);
    return 1;
}

static int BeginOrEndListener(lua_State*)
{
    return 0;
}

static int HasEventSource(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

static int GetInfo(lua_State* L)
{
    const char* key = lua_tostring(L, 1);
    if (key && 0 == strcmp(key, "environment"))
    {
        lua_pushstring(L, "device");
    }
    else if (key && 0 == strcmp(key, "platform"))
    {
        lua_pushstring(L, "linux");
    }
    else
    {
        lua_pushnil(L);
    }
    return 1;
}

int LuaLibSystem::Open(lua_State* L)
{
    static const luaL_Reg kFunctions[] =
    {
        { "getTimer", GetTimer },
        { "beginListener", BeginOrEndListener },
        { "endListener", BeginOrEndListener },
        { "hasEventSource", HasEventSource },
        { "getInfo", GetInfo },
        { "__proxyregister", BeginOrEndListener },
        { nullptr, nullptr }
    };
    luaL_register(L, "system", kFunctions);
    lua_pop(L, 1);
    return 0;
}

int LuaLibNative::Open(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "native");
    return 0;
}

int LuaLibMedia::Open(lua_State* L)
{
    lua_newtable(L);
    lua_setglobal(L, "media");
    return 0;
}

void PlatformData::InitializeMetatable(lua_State* L)
{
    luaL_newmetatable(L, "PlatformData");
    lua_pop(L, 1);
}

} // namespace Kel
