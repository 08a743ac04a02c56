#include "Lua/EmbeddedChunks.h"

#include <cstring>

const Kel_EmbeddedChunk* Kel_FindEmbeddedChunk(const char* name)
{
    if (!name)
    {
        return nullptr;
    }
    for (const Kel_EmbeddedChunk* c = Kel_EmbeddedChunks(); c->name; ++c)
    {
        if (0 == strcmp(c->name, name))
        {
            return c;
        }
    }
    return nullptr;
}
