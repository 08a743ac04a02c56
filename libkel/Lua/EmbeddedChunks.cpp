/*
 * Finds an embedded Lua module by name and loads chunk bytes, giving each chunk that loads the
 * engine's environment.
 */
#include "Lua/EmbeddedChunks.h"

#include "Lua/EngineEnvironment.h"

#include <cstring>

const Kel_EmbeddedChunk* Kel_FindEmbeddedChunk(const char* name)
{
    if (!name)
    {
        return nullptr;
    }
    // A linear scan that stops at the entry with the null name; the first exact match is returned.
    for (const Kel_EmbeddedChunk* c = Kel_EmbeddedChunks(); c->name; ++c)
    {
        if (0 == strcmp(c->name, name))
        {
            return c;
        }
    }
    return nullptr;
}

int Kel_LoadEmbeddedChunk(lua_State* L, const unsigned char* bytes, size_t count, const char* name)
{
    const int status = luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes), count, name);
    // A failed load leaves its message where the function would be, so the environment is applied
    // only on success.
    if (0 == status)
    {
        Kel::EngineEnvironment::Apply(L);
    }
    return status;
}
