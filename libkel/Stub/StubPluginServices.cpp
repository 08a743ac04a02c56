/*
 * Registers Lua loaders for the class modules that are embedded in this build, and one provider
 * module per library whose loader derives a class from ZolvinProvider. ZolvinLibraryInitialize
 * pushes each module's name just before registering it with a count of 1. LoadNamedChunk reads
 * that name back from its first upvalue to find the chunk again.
 */
#include "Stub/StubPluginServices.h"

#include "EmbeddedChunks.h"
#include "Log.h"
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

// The loader of a provider base module: derives a class named after the
// module (argument 1) from ZolvinProvider.
static int DefineProviderClass(lua_State* L)
{
    const char* moduleName = lua_tostring(L, 1);
    if (!moduleName || !Kel::Lua::PushModule(L, "ZolvinProvider"))
    {
        return 0;
    }
    // The stack goes from [ZolvinProvider] to [newClass, ZolvinProvider, name], so newClass is
    // called with the module as its first argument, in method form.
    lua_getfield(L, -1, "newClass");
    lua_insert(L, -2);
    lua_pushstring(L, moduleName);
    if (0 != Kel::Lua::DoCall(L, 2, 1))
    {
        Kel_Log("ERROR: Could not define a new provider class (%s).\n", moduleName);
        return 0;
    }
    return 1;
}

void ZolvinLibraryProviderDefine(lua_State* L, const char* libraryName)
{
    if (!libraryName)
    {
        return;
    }
    // The formatted name stays on the stack while it is registered, so that the pointer
    // lua_tostring returns remains valid; it is popped afterwards.
    lua_pushfstring(L, "ZolvinProvider.%s", libraryName);
    Kel::Lua::RegisterModuleLoader(L, lua_tostring(L, -1), DefineProviderClass, 0);
    lua_pop(L, 1);
}
