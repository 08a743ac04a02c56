#include "platform/ios/LibraryPreloadRuntimeDelegate.h"

#include "Runtime.h"

extern "C" {
#include "lua.h"
int luaopen_lfs(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace Kel {

void LibraryPreloadRuntimeDelegate::DidInitializeLuaLibraries(Runtime& runtime)
{
    if (lua_State* L = runtime.L())
    {
        PreloadLibraries(L);
    }
}

void LibraryPreloadRuntimeDelegate::PreloadLibraries(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1))
        {
            lua_pushcfunction(L, luaopen_lfs);
            lua_setfield(L, -2, "lfs");
            lua_pushcfunction(L, luaopen_socket_core);
            lua_setfield(L, -2, "socket.core");
            lua_pushcfunction(L, luaopen_mime_core);
            lua_setfield(L, -2, "mime.core");
        }
    }
    lua_settop(L, top);
}

} // namespace Kel
