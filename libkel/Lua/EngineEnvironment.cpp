#include "Lua/EngineEnvironment.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

// The registry slot of the environment: the address of this key.
const char kEnvironmentKey = 0;

// Pushes the state's environment, or nil.
void PushEnvironment(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kEnvironmentKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

} // namespace

void EngineEnvironment::Create(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&kEnvironmentKey));
    lua_newtable(L);
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void EngineEnvironment::TakeGlobals(lua_State* L)
{
    PushEnvironment(L);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    // Empty it first (clearing a field during a traversal is allowed), so
    // that a global removed since the last copy is gone from it too.
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, -4);
    }
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX))
    {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
    lua_pop(L, 1);
}

void EngineEnvironment::Apply(lua_State* L)
{
    PushEnvironment(L);
    if (lua_istable(L, -1))
    {
        lua_setfenv(L, -2);
    }
    else
    {
        lua_pop(L, 1);
    }
}

} // namespace Kel
