/*
 * Keeps a weak registry link from a wrapper's address to its Lua userdata. The constructor stores
 * it, Push fetches it and the destructor erases it; each does nothing once the state handle is
 * invalid.
 */
#include "Lua/UserdataWrapper.h"

#include "Lua/Lua.h"

namespace Kel {

const char UserdataWrapper::kTableName[] = "userdataWrapper";

UserdataWrapper::UserdataWrapper(const LuaStateHandle& handle, void* object, const char* metatableName)
:   fHandle(handle),
    fObject(object)
{
    lua_State* L = fHandle.state;
    if (!fHandle.IsValid())
    {
        return;
    }
    PushTable(L);
    lua_pushlightuserdata(L, this);
    Lua::PushUserdata(L, this, metatableName);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

UserdataWrapper::~UserdataWrapper()
{
    if (!fHandle.IsValid())
    {
        return;
    }
    lua_State* L = fHandle.state;
    PushTable(L);
    lua_pushlightuserdata(L, this);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int UserdataWrapper::Push() const
{
    if (!fHandle.IsValid())
    {
        return 0;
    }
    lua_State* L = fHandle.state;
    PushTable(L);
    lua_pushlightuserdata(L, const_cast<UserdataWrapper*>(this));
    // rawget skips metamethods; a collected userdata reads back as nil.
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return 1;
}

void* UserdataWrapper::GetFinalizedValue()
{
    // Only the static's address is used: it is unique and stable for the program's life.
    static char sFinalized;
    return &sFinalized;
}

void UserdataWrapper::PushTable(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kTableName);
    if (lua_istable(L, -1))
    {
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    // A __mode of "v" makes the values weak, so this table alone never keeps a userdata alive.
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    // One copy stays pushed for the caller.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kTableName);
}

} // namespace Kel
