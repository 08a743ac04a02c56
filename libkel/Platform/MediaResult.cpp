/*
 * Fills the completion event table on top of the Lua stack from a MediaResult, acting as a modal
 * interaction's fill routine.
 */
#include "Platform/MediaResult.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

void MediaResult::Push(lua_State* L, void* data)
{
    const MediaResult* result = static_cast<const MediaResult*>(data);
    // A null result or a null url both give completed false, and then no url field is set.
    const bool completed = result && result->url;
    if (completed)
    {
        lua_pushstring(L, result->url);
        lua_setfield(L, -2, "url");
    }
    if (result && result->duration > 0)
    {
        lua_pushinteger(L, result->duration);
        lua_setfield(L, -2, "duration");
    }
    if (result && result->fileSize > 0)
    {
        lua_pushnumber(L, (lua_Number)result->fileSize);
        lua_setfield(L, -2, "fileSize");
    }
    lua_pushboolean(L, completed);
    lua_setfield(L, -2, "completed");
}

} // namespace Kel
