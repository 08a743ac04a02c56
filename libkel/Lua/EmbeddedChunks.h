// The Lua modules compiled into the executable. Each module NAME from
// resources/lua/NAME.lua has a getter of its precompiled, stripped chunk and
// a loader that loads it into a Lua state under the chunk name NAME, with
// the engine's environment (Lua/EngineEnvironment.h).
#ifndef KEL_EMBEDDED_CHUNKS_H
#define KEL_EMBEDDED_CHUNKS_H

#include <cstddef>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

struct Kel_EmbeddedChunk
{
    const char* name;
    const unsigned char* (*bytes)(size_t* count);
    int (*load)(lua_State* L);
};

// Every embedded module, in name order, ended by an entry with a null name.
const Kel_EmbeddedChunk* Kel_EmbeddedChunks();

// The module called name, or null.
const Kel_EmbeddedChunk* Kel_FindEmbeddedChunk(const char* name);

// Loads an engine chunk's bytes under the chunk name as luaL_loadbuffer
// does, and gives the loaded function the engine's environment when the
// state has one. Every embedded chunk's loader loads through it.
int Kel_LoadEmbeddedChunk(lua_State* L, const unsigned char* bytes, size_t count, const char* name);

#endif
