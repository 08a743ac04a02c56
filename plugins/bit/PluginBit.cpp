// The bit library (`require "plugin.bit"`): LuaBitOp's functions (tobit,
// tohex, bnot, band, bor, bxor, lshift, rshift, arshift, rol, ror, bswap),
// from Debian's static LuaBitOp, in a table of their own. LuaBitOp's opener
// registers the global `bit`; that global and package.loaded.bit are left
// as they were, so requiring the plugin changes nothing else.
#include "ZolvinPlugin.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
int luaopen_bit(lua_State* L);
}

ZOLVIN_API int luaopen_plugin_bit(lua_State* L)
{
    lua_getglobal(L, "bit");
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "bit");
    const int previousGlobal = lua_gettop(L) - 2;
    const int loaded = previousGlobal + 1;
    const int previousLoaded = previousGlobal + 2;
    // A fresh table for LuaBitOp to fill, whatever "bit" was before.
    lua_newtable(L);
    lua_setfield(L, loaded, "bit");
    lua_pushcfunction(L, luaopen_bit);
    lua_call(L, 0, 1);
    lua_pushvalue(L, previousLoaded);
    lua_setfield(L, loaded, "bit");
    lua_pushvalue(L, previousGlobal);
    lua_setglobal(L, "bit");
    // The module in the first slot, the rest dropped.
    lua_replace(L, previousGlobal);
    lua_settop(L, previousGlobal);
    return 1;
}
