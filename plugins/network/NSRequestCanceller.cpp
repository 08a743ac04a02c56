/*
 * Counts references to one request's canceller. The creator holds the first, each Lua userdata
 * made by PushToLuaState holds one more, and __gc gives it back; the canceller deletes itself when
 * the count reaches zero.
 */
#include "NSRequestCanceller.h"

#include "ZolvinURLConnection.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Zolvin {

const char NSRequestCanceller::kMetatableName[] = "luaL_RequestCanceller";

namespace {

NSRequestCanceller** Box(lua_State* L, int index)
{
    return (NSRequestCanceller**)luaL_checkudata(L, index, NSRequestCanceller::kMetatableName);
}

int Collect(lua_State* L)
{
    NSRequestCanceller** box = Box(L, 1);
    // The box is nulled after its release, so collecting it again releases nothing.
    if (*box)
    {
        (*box)->Release();
        *box = nullptr;
    }
    return 0;
}

int Equal(lua_State* L)
{
    NSRequestCanceller* a = NSRequestCanceller::CheckWithLuaState(L, 1);
    NSRequestCanceller* b = NSRequestCanceller::CheckWithLuaState(L, 2);
    // Two values that are not requestIds give false, since both check as null.
    lua_pushboolean(L, a && a == b);
    return 1;
}

} // namespace

void NSRequestCanceller::RegisterClassWithLuaState(lua_State* L)
{
    // The metatable is filled only when it is new; the pop leaves the stack as it was either way.
    if (luaL_newmetatable(L, kMetatableName))
    {
        lua_pushcfunction(L, Collect);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, Equal);
        lua_setfield(L, -2, "__eq");
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
    }
    lua_pop(L, 1);
}

NSRequestCanceller* NSRequestCanceller::CheckWithLuaState(lua_State* L, int index)
{
    void* p = lua_touserdata(L, index);
    // lua_touserdata also answers for light userdata, so the type and the exact metatable are
    // checked too.
    if (!p || LUA_TUSERDATA != lua_type(L, index) || !lua_getmetatable(L, index))
    {
        return nullptr;
    }
    luaL_getmetatable(L, kMetatableName);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same ? *(NSRequestCanceller**)p : nullptr;
}

NSRequestCanceller::NSRequestCanceller(ZolvinURLConnection* connection)
:   fReferences(1),
    fIsCancelled(false),
    fConnection(connection)
{
}

void NSRequestCanceller::Release()
{
    if (0 == --fReferences)
    {
        delete this;
    }
}

void NSRequestCanceller::PushToLuaState(lua_State* L)
{
    NSRequestCanceller** box = (NSRequestCanceller**)lua_newuserdata(L, sizeof(NSRequestCanceller*));
    *box = this;
    Retain();
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
}

void NSRequestCanceller::Cancel()
{
    if (fConnection && !fIsCancelled)
    {
        // The flag is set once, so a second Cancel, or one after ClearConnection, does nothing.
        fIsCancelled = true;
        ZolvinURLConnection* connection = fConnection;
        connection->Cancel();
    }
}

} // namespace Zolvin
