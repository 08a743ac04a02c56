/*
 * Exposes host data to Lua as a "PlatformData" userdata whose collection deletes the object, plus
 * a closure that reads it in chunks of at most kChunkSize bytes.
 */
#include "Platform/PlatformData.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

static const char kMetatableName[] = "PlatformData";

static int Finalize(lua_State* L)
{
    PlatformData** p = static_cast<PlatformData**>(luaL_checkudata(L, 1, kMetatableName));
    // Nulling the slot makes a later call of the reader return nothing.
    delete *p;
    *p = nullptr;
    return 0;
}

static int ReadChunk(lua_State* L)
{
    PlatformData** p = static_cast<PlatformData**>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!p || !*p)
    {
        return 0;
    }
    size_t length = 0;
    const void* bytes = (*p)->Read(PlatformData::kChunkSize, length);
    if (!bytes)
    {
        return 0;
    }
    const size_t chunk = PlatformData::kChunkSize;
    // Clamps to the chunk size in case Read answers more than was asked.
    lua_pushlstring(L, static_cast<const char*>(bytes), length > chunk ? chunk : length);
    return 1;
}

void PlatformData::InitializeMetatable(lua_State* L)
{
    // luaL_newmetatable answers 0 when the metatable already exists, so __gc is set only once; the
    // metatable is popped either way.
    if (luaL_newmetatable(L, kMetatableName))
    {
        lua_pushcfunction(L, Finalize);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
}

void PlatformData::PushReader(lua_State* L, PlatformData* data)
{
    PlatformData** p = static_cast<PlatformData**>(lua_newuserdata(L, sizeof(PlatformData*)));
    *p = data;
    InitializeMetatable(L);
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
    // The copy of the userdata becomes the closure's upvalue, leaving the userdata and then the
    // closure on the stack.
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, ReadChunk, 1);
}

} // namespace Kel
