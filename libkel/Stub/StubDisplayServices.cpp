/*
 * Installs the display and graphics Lua libraries with next to nothing in them, and adds the frame
 * profiler's functions to display when a display is given. It also keeps one plain table per Lua
 * state in the registry as the stage's proxy.
 */
#include "Stub/StubDisplayServices.h"

#include "Profiling.h"
#include "Stub/StubDisplay.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

// Only this array's address matters: pushed as a light userdata, it is the registry key of the
// stage table.
static const char kStageKey[] = "stage stand-in";

static int Nothing(lua_State*)
{
    return 0;
}

void LuaLibDisplay::Initialize(lua_State* L, Display* display)
{
    static const luaL_Reg kFunctions[] =
    {
        { "_collectOrphans", Nothing },
        { nullptr, nullptr }
    };
    luaL_register(L, "display", kFunctions);
    if (display)
    {
        Profiling::RegisterLuaFunctions(L, &display->GetProfiling());
    }
    // Pops the library table that luaL_register left on the stack.
    lua_pop(L, 1);
}

void LuaLibDisplay::PushStage(lua_State* L, Display*)
{
    // One plain table per state stands in for the stage proxy.
    lua_pushlightuserdata(L, const_cast<char*>(kStageKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The first call creates and stores the table, and later calls push the same one; either way
    // exactly one table is left on the stack.
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(kStageKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

void LuaLibGraphics::Initialize(lua_State* L, Display*)
{
    lua_newtable(L);
    lua_setglobal(L, "graphics");
}

} // namespace Kel
