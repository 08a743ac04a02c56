#include "PluginInterface/BuiltInModules.h"

#include "Lua/EmbeddedChunks.h"
#include "Lua/Lua.h"

namespace Kel {

int BuiltInModules::Load(lua_State* L, const char* chunkName, const char* moduleName)
{
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk(chunkName);
    if (!chunk)
    {
        lua_pushfstring(L, "module '%s' is not built into this program", moduleName);
        return LUA_ERRFILE;
    }
    size_t count = 0;
    const unsigned char* bytes = chunk->bytes(&count);
    return Kel_LoadEmbeddedChunk(L, bytes, count, moduleName);
}

// Upvalues: the chunk name and the module name. Runs the chunk with the
// arguments of `require`.
static int OpenChunk(lua_State* L)
{
    if (0 != BuiltInModules::Load(L, lua_tostring(L, lua_upvalueindex(1)), lua_tostring(L, lua_upvalueindex(2))))
    {
        return lua_error(L); // the load error, rather than "attempt to call a string value"
    }
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

void BuiltInModules::RegisterPreload(lua_State* L, const char* moduleName, const char* chunkName)
{
    lua_pushstring(L, chunkName);
    lua_pushstring(L, moduleName);
    Lua::RegisterModuleLoader(L, moduleName, OpenChunk, 2);
}

} // namespace Kel
