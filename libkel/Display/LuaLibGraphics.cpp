/*
 * Opens the graphics library by storing a fresh empty table in the Lua global `graphics`.
 */
#include "Display/LuaLibGraphics.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

void LuaLibGraphics::Initialize(lua_State* L, Display*)
{
    lua_newtable(L);
    lua_setglobal(L, "graphics");
}

} // namespace Kel
