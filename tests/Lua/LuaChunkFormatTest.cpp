// Precompiled chunks carry 4-byte size fields on every platform; the loader
// refuses any other header, such as the one of a stock 64-bit luac.
#include "tests/Support/LuaTestState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// These are the 12 header bytes that chunks from the project's compiler and from `string.dump`
// must start with. The literal contains zero bytes, so the tests always slice it with an explicit
// length of 12.
const char kHeader[] = "\033Lua\x51\0\1\4\4\4\x08\0";

// The chunk appends the length of an 80000-character string and its last three characters to its
// argument, so "hi " gives "hi 80000bab".
const char kSource[] =
    "local greeting = ...\n"
    "local long = string.rep('ab', 40000)\n"
    "return greeting .. #long .. long:sub(-3)\n";

class LuaChunkFormat : public testing::Test
{
protected:
    void SetUp() override
    {
        // `mkdtemp` rewrites the XXXXXX in place, so the template must be a writable array.
        char dir[] = "/tmp/kel-chunks-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        fDir = dir;
        std::ofstream(Path("script.lua")) << kSource;
    }

    void TearDown() override
    {
        // TearDown deletes every file any test may create; unlinking a file that was never made
        // fails quietly, and `rmdir` succeeds only once the folder is empty.
        for (const char* f : { "script.lua", "stock.luac", "ours.lu" })
            unlink(Path(f).c_str());
        rmdir(fDir.c_str());
    }

    std::string Path(const char* name) const { return fDir + "/" + name; }

    // Compiles script.lua with the given compiler into `out`.
    bool Compile(const std::string& luac, const char* out)
    {
        std::string cmd = luac + " -o " + Path(out) + " " + Path("script.lua");
        // `std::system` answers 0 when the compiler succeeds.
        return std::system(cmd.c_str()) == 0;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string fDir;
};

TEST_F(LuaChunkFormat, StockLuacChunkIsRefusedWithBadHeader)
{
    // The test is skipped when no stock compiler is installed.
    if (access("/usr/bin/luac5.1", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/luac5.1 is not installed";
    ASSERT_TRUE(Compile("/usr/bin/luac5.1", "stock.luac"));
    Kel::Test::LuaTestState s(Kel::Test::LuaTestState::kStandardLibraries);
    std::string path = Path("stock.luac");
    ASSERT_EQ(LUA_ERRSYNTAX, luaL_loadfile(s.L, path.c_str()));
    // `luaL_loadfile` puts the file path before the message.
    EXPECT_EQ(path + ": bad header in precompiled chunk", lua_tostring(s.L, -1));
}

TEST_F(LuaChunkFormat, ProjectLuacChunkLoadsAndRuns)
{
    ASSERT_TRUE(Compile(KEL_BINARY_DIR "/bin/zolvin-luac", "ours.lu"));
    std::string bytes = Read(Path("ours.lu"));
    ASSERT_GT(bytes.size(), 12u);
    // The project compiler's chunk must start with exactly the expected header.
    EXPECT_EQ(std::string(kHeader, 12), bytes.substr(0, 12));

    Kel::Test::LuaTestState s(Kel::Test::LuaTestState::kStandardLibraries);
    ASSERT_EQ(0, luaL_loadbuffer(s.L, bytes.data(), bytes.size(), "ours"))
        << lua_tostring(s.L, -1);
    lua_pushstring(s.L, "hi ");
    ASSERT_EQ(0, lua_pcall(s.L, 1, 1, 0)) << lua_tostring(s.L, -1);
    EXPECT_STREQ("hi 80000bab", lua_tostring(s.L, -1));
}

TEST_F(LuaChunkFormat, StringDumpRoundTripsAndForeignHeadersAreRefused)
{
    Kel::Test::LuaTestState s(Kel::Test::LuaTestState::kStandardLibraries);
    ASSERT_EQ(0, luaL_loadstring(s.L, kSource));
    lua_getglobal(s.L, "string");
    lua_getfield(s.L, -1, "dump");
    // The loaded function is copied to the top as `string.dump`'s argument.
    lua_pushvalue(s.L, -3);
    ASSERT_EQ(0, lua_pcall(s.L, 1, 1, 0)) << lua_tostring(s.L, -1);
    size_t n = 0;
    const char* p = lua_tolstring(s.L, -1, &n);
    std::string dumped(p, n);
    lua_settop(s.L, 0);
    EXPECT_EQ(std::string(kHeader, 12), dumped.substr(0, 12));

    // The dumped chunk must load back in the same state and give the same result as the source.
    ASSERT_EQ(0, luaL_loadbuffer(s.L, dumped.data(), dumped.size(), "=dumped"));
    lua_pushstring(s.L, "again ");
    ASSERT_EQ(0, lua_pcall(s.L, 1, 1, 0)) << lua_tostring(s.L, -1);
    EXPECT_STREQ("again 80000bab", lua_tostring(s.L, -1));
    lua_settop(s.L, 0);

    // Only the size-field byte differs: still refused.
    std::string wide = dumped;
    // Only one byte inside the 12-byte header changes, so the loader must check the whole header
    // and not just the leading signature.
    wide[8] = 8;
    EXPECT_EQ(LUA_ERRSYNTAX, luaL_loadbuffer(s.L, wide.data(), wide.size(), "=wide"));
    EXPECT_STREQ("wide: bad header in precompiled chunk", lua_tostring(s.L, -1));
    lua_settop(s.L, 0);

    // A cut chunk fails cleanly too.
    std::string cut = dumped.substr(0, dumped.size() / 2);
    EXPECT_EQ(LUA_ERRSYNTAX, luaL_loadbuffer(s.L, cut.data(), cut.size(), "=cut"));
    EXPECT_STREQ("cut: unexpected end in precompiled chunk", lua_tostring(s.L, -1));
}

} // namespace
