# Turns one compiled chunk into a C++ source with its getter and loader.
# NAME is the module (and chunk) name, IDENT its form usable in a C++
# identifier, SOURCE the Lua file it was compiled from.
if(NOT DEFINED IDENT)
  set(IDENT "${NAME}")
endif()
if(NOT DEFINED SOURCE)
  set(SOURCE "resources/lua/${NAME}.lua")
endif()
file(READ "${CHUNK}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR count "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n  " body "${body}")
file(WRITE "${OUT}" "// Generated from ${SOURCE}: do not edit.
#include \"Lua/EmbeddedChunks.h\"

static const unsigned char kBytes[${count}] = {
  ${body}
};

const unsigned char* Kel_ChunkBytes_${IDENT}(size_t* count)
{
    *count = sizeof(kBytes);
    return kBytes;
}

int Kel_ChunkLoad_${IDENT}(lua_State* L)
{
    return Kel_LoadEmbeddedChunk(L, kBytes, sizeof(kBytes), \"${NAME}\");
}
")
