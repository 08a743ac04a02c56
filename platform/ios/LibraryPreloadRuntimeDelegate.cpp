/*
 * After the runtime opens its Lua libraries, fills package.preload with the C openers of lfs,
 * socket.core and mime.core and with closures that load embedded Lua chunks, so require finds
 * these modules without files.
 */
#include "platform/ios/LibraryPreloadRuntimeDelegate.h"

#include "Lua/EmbeddedChunks.h"
#include "Lua/Lua.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
int luaopen_lfs(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace Kel {

namespace {

// LuaSocket's modules written in Lua, embedded: each preload entry opens the
// chunk named by its upvalue.
const char* const kSocketLuaModules[] = {
    "socket", "socket.ftp", "socket.headers", "socket.http", "socket.mbox",
    "socket.smtp", "socket.tp", "socket.url",
};

int LoadChunk(lua_State* L)
{
    // The upvalue holds the module name; PreloadChunk registers only names whose chunk exists, so
    // the lookup finds it.
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk(lua_tostring(L, lua_upvalueindex(1)));
    // A failed load raises the error value the load left on the stack; otherwise the loaded value
    // is returned.
    if (0 != chunk->load(L))
    {
        return lua_error(L);
    }
    return 1;
}

int OpenChunk(lua_State* L)
{
    return Lua::OpenModule(L, LoadChunk);
}

void PreloadChunk(lua_State* L, const char* name)
{
    // A name without an embedded chunk gets no preload entry, so require falls back to its other
    // searchers.
    if (Kel_FindEmbeddedChunk(name))
    {
        lua_pushstring(L, name);
        // The module name becomes the closure's single upvalue, read back by LoadChunk.
        lua_pushcclosure(L, OpenChunk, 1);
        lua_setfield(L, -2, name);
    }
}

} // namespace

void LibraryPreloadRuntimeDelegate::DidInitializeLuaLibraries(Runtime& runtime)
{
    if (lua_State* L = runtime.L())
    {
        PreloadLibraries(L);
    }
}

void LibraryPreloadRuntimeDelegate::PreloadLibraries(lua_State* L)
{
    // Whatever is pushed below, including when package or preload is not a table, the stack is put
    // back to this height.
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
            for (const char* name : kSocketLuaModules)
            {
                PreloadChunk(L, name);
            }
            lua_pushcfunction(L, luaopen_mime_core);
            lua_setfield(L, -2, "mime.core");
            PreloadChunk(L, "mime");
            PreloadChunk(L, "ltn12");
        }
    }
    lua_settop(L, top);
}

} // namespace Kel
