// Debian's static Lua C modules run inside the engine's one Lua core.
#include "tests/Support/LuaTestState.h"

#include <gtest/gtest.h>

#include <link.h>

// Declared by hand and linked into the test binary, so require reaches them only through the
// package.preload entries that Preload adds.
extern "C" int luaopen_lpeg(lua_State* L);
extern "C" int luaopen_lfs(lua_State* L);

namespace {

// Stores open in package.preload under name, so a later require(name) calls it. The package and
// preload tables pushed to reach the field are both popped, leaving the stack as it was.
void Preload(lua_State* L, const char* name, lua_CFunction open)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, open);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

TEST(LuaModules, LpegMatchesAndItsErrorsAreCatchable)
{
    Kel::Test::LuaTestState s(Kel::Test::LuaTestState::kStandardLibraries);
    Preload(s.L, "lpeg", luaopen_lpeg);
    std::string msg;
    // The number pattern captures each digit run and converts it with tonumber, so '12,345,6'
    // gives {12, 345, 6} and the sum 363. '1,,2' fails because each item needs one digit or more,
    // and matching a table subject raises an error that pcall catches.
    ASSERT_EQ(0, s.Call("local lpeg = require 'lpeg'\n"
                        "local number = lpeg.C(lpeg.R('09')^1) / tonumber\n"
                        "local list = lpeg.Ct(number * (',' * number)^0) * -1\n"
                        "local t = list:match('12,345,6')\n"
                        "assert(#t == 3 and t[2] == 345 and list:match('1,,2') == nil)\n"
                        "local ok, err = pcall(lpeg.match, lpeg.P(1), {})\n"
                        "assert(not ok)\n"
                        "return t[1] + t[2] + t[3]", &msg)) << msg;
    EXPECT_EQ("363", msg);
}

TEST(LuaModules, LfsReadsTheFileSystem)
{
    Kel::Test::LuaTestState s(Kel::Test::LuaTestState::kStandardLibraries);
    Preload(s.L, "lfs", luaopen_lfs);
    // SOURCE_DIR lets the script probe a file and a directory that exist in the source tree, and a
    // name that does not.
    lua_pushstring(s.L, KEL_SOURCE_DIR);
    lua_setglobal(s.L, "SOURCE_DIR");
    std::string msg;
    ASSERT_EQ(0, s.Call("local lfs = require 'lfs'\n"
                        "assert(type(lfs.currentdir()) == 'string')\n"
                        "local a = lfs.attributes(SOURCE_DIR .. '/CMakeLists.txt')\n"
                        "assert(a.mode == 'file' and a.size > 0)\n"
                        "assert(lfs.attributes(SOURCE_DIR, 'mode') == 'directory')\n"
                        "local none, err = lfs.attributes(SOURCE_DIR .. '/no such file')\n"
                        "assert(none == nil and type(err) == 'string')\n"
                        "return a.mode", &msg)) << msg;
    EXPECT_EQ("file", msg);
}

TEST(LuaModules, NoSecondLuaCoreIsLoaded)
{
    int found = 0;
    // Counts the loaded objects whose name contains liblua; the callback returns 0 so the walk
    // goes on through every object.
    dl_iterate_phdr([](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && strstr(info->dlpi_name, "liblua"))
            ++*static_cast<int*>(data);
        return 0;
    }, &found);
    EXPECT_EQ(0, found);
}

} // namespace
