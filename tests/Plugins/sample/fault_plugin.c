/* A plugin whose one function writes through a null pointer: a native
** fault inside a game, for the crash reports' tests. */
#include "ZolvinPlugin.h"

static int fault(lua_State* L)
{
    volatile int* nowhere = (volatile int*)(uintptr_t)lua_tointeger(L, 1);
    *nowhere = 1;
    return 0;
}

ZOLVIN_API int luaopen_plugin_fault(lua_State* L)
{
    lua_newtable(L);
    lua_pushcfunction(L, fault);
    lua_setfield(L, -2, "fault");
    return 1;
}
