#include "Stub/StubPluginServices.h"

#include "EmbeddedChunks.h"
#include "Lua.h"

#include <string>

static int LoadNamedChunk(lua_State* L)
{
    const Kel_EmbeddedChunk* chunk = Kel_FindEmbeddedChunk(lua_tostring(L, lua_upvalueindex(1)));
    return chunk->load(L);
}

static int OpenClassModule(lua_State* L)
{
    return Kel::Lua::OpenModule(L, LoadNamedChunk);
}

void ZolvinLibraryInitialize(lua_State* L, void*)
{
    static const char* const kModules[] = { "ZolvinPrototype", "ZolvinLibrary", "ZolvinProvider" };
    for (const char* name : kModules)
    {
        if (Kel_FindEmbeddedChunk(name))
        {
            lua_pushstring(L, name);
            Kel::Lua::RegisterModuleLoader(L, name, OpenClassModule, 1);
        }
    }
}

void ZolvinLibraryProviderDefine(lua_State*, const char*)
{
    // The provider base classes need ZolvinProvider, which is not embedded yet.
}
