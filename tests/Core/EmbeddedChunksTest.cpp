/*
 * Loads every embedded Lua chunk into a fresh state with the standard libraries open, checking
 * that each one begins with the same fixed header. It then runs the chunk named runtime and calls
 * a function that chunk defines, to check how it sorts and filters its input.
 */
#include "Lua/EmbeddedChunks.h"

#include <gtest/gtest.h>

extern "C" {
#include "lualib.h"
}

namespace {

struct LuaState
{
    lua_State* L = luaL_newstate();
    LuaState() { luaL_openlibs(L); }
    ~LuaState() { lua_close(L); }
};

TEST(EmbeddedChunks, EveryModuleLoadsUnderItsOwnName)
{
    LuaState s;
    int n = 0;
    // The list ends at an entry with a null name, and n counts the entries seen.
    for (const Kel_EmbeddedChunk* c = Kel_EmbeddedChunks(); c->name; ++c, ++n)
    {
        size_t count = 0;
        const unsigned char* bytes = c->bytes(&count);
        ASSERT_GT(count, 12u) << c->name;
        // Requiring more than 12 bytes first keeps this fixed 12-byte comparison inside each
        // chunk.
        EXPECT_EQ(0, memcmp(bytes, "\033Lua\x51\0\1\4\4\4\x08\0", 12)) << c->name;
        ASSERT_EQ(0, c->load(s.L)) << c->name << ": " << lua_tostring(s.L, -1);
        // A successful load pushes the compiled function, which is popped so the stack does not
        // grow across entries.
        lua_pop(s.L, 1);
    }
    EXPECT_GT(n, 0);
    EXPECT_EQ(nullptr, Kel_FindEmbeddedChunk("no_such_module"));
}

TEST(EmbeddedChunks, ImageSuffixTableSortsByScale)
{
    LuaState s;
    ASSERT_EQ(0, Kel_FindEmbeddedChunk("runtime")->load(s.L));
    // Running the chunk defines its globals, including _createImageSuffixTable.
    ASSERT_EQ(0, lua_pcall(s.L, 0, 0, 0));
    // Entries whose value is not a number are dropped and the rest are sorted by scale ascending;
    // an empty table gives nil.
    const char* script =
        "local t = _createImageSuffixTable{ ['@4x'] = 4, ['@2x'] = 2, bad = 'x' }\n"
        "assert(#t == 2 and t[1].scale == 2 and t[1].suffix == '@2x' and t[2].scale == 4)\n"
        "assert(_createImageSuffixTable{} == nil)\n";
    ASSERT_EQ(0, luaL_dostring(s.L, script)) << lua_tostring(s.L, -1);
}

} // namespace
