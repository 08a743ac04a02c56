// A plugin author's path, as README.md gives it: a plugin in C and one in
// C++ built by the README's own command lines (read from README.md, run by
// the shell with the system compilers, outside CMake) into a game's plugins
// folder, then required by the game through the zolvin player.
#include "PluginTestSupport.h"
#include "tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace KelTest;

namespace {

// The README's command lines that build a plugin with this compiler: the
// indented lines "    <compiler> -shared ...".
std::vector<std::string> ReadmeCommands(const std::string& compiler)
{
    std::ifstream in(std::string(KEL_SOURCE_DIR) + "/README.md");
    std::vector<std::string> commands;
    const std::string prefix = "    " + compiler + " -shared ";
    for (std::string line; std::getline(in, line);)
    {
        if (0 == line.compare(0, prefix.size(), prefix))
        {
            commands.push_back(line.substr(4));
        }
    }
    return commands;
}

// A checkout as the README names it ($ZOLVIN): this source tree's plugin
// headers and the build tree this test was built in.
class Checkout
{
public:
    Checkout()
    {
        ok = 0 == symlink(KEL_SOURCE_DIR "/include", (Path() + "/include").c_str())
             && 0 == symlink(KEL_BINARY_DIR, (Path() + "/build").c_str());
    }
    const std::string& Path() const { return fFolder.Path(); }
    bool ok = false;

private:
    Kel::Test::GameFolder fFolder; // removes the two links, not what they name
};

// Runs a command line with sh in a folder, with ZOLVIN set for it.
Kel::Test::RunResult RunIn(const std::string& folder, const std::string& zolvin, const std::string& line)
{
    return Kel::Test::RunCommand("cd '" + folder + "' && ZOLVIN='" + zolvin + "' && export ZOLVIN && " + line);
}

// Lua errors raised in the plugin's own frames (an argument check) and a
// luaL_Buffer filled with luaL_addchar, a macro that works on the buffer's
// fields inside the plugin: the plugin and the engine must agree on its
// layout, which luaconf.h sets.
const char kPluginC[] = R"(
#include "ZolvinPlugin.h"

static int Greet(lua_State* L)
{
    lua_pushfstring(L, "hello %s from C", luaL_checkstring(L, 1));
    return 1;
}

static int Repeat(lua_State* L)
{
    size_t length, i;
    const char* text = luaL_checklstring(L, 1, &length);
    lua_Integer times = luaL_checkinteger(L, 2);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (; times > 0; --times)
    {
        for (i = 0; i < length; ++i)
        {
            luaL_addchar(&b, text[i]);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

static int Twice(lua_State* L)
{
    lua_pushinteger(L, 2 * luaL_checkinteger(L, 1));
    return 1;
}

ZOLVIN_API int luaopen_plugin_x(lua_State* L)
{
    static const ZolvinLuaFunction kFunctions[] =
    {
        { "greet", Greet },
        { "repeat", Repeat },
        { "twice", Twice },
        { NULL, NULL }
    };
    return ZolvinLibraryNew(L, "plugin.x", "com.example.readme", 1, 0, kFunctions, NULL);
}
)";

const char kMainC[] = R"(
    local x = require "plugin.x"
    print( "library", x.name, x.publisherId, x.version )
    print( "greet", x.greet( "reader" ) )
    print( "no name", pcall( x.greet ) )
    local long = x["repeat"]( "abc", 5000 )
    print( "repeat", #long, long == string.rep( "abc", 5000 ) )
    print( "twice", x.twice( 2^40 ) )
    print( "still there", x.greet( "again" ) )
)";

// A library over Zolvin::LuaLibrary, the class the player exports: a Lua
// error unwinds a frame holding a std::string, and a C++ exception out of a
// library function becomes a Lua error.
const char kPluginCpp[] = R"(
#include "ZolvinLuaLibrary.h"

#include <stdexcept>
#include <string>

namespace {

class ReadmeLibrary : public Zolvin::LuaLibrary
{
public:
    const char* GetName() const override { return "plugin.x"; }
    int GetVersion() const override { return 2; }
    const luaL_Reg* GetFunctions() const override
    {
        static const luaL_Reg kFunctions[] = { { "greet", Greet }, { "refuse", Refuse }, { nullptr, nullptr } };
        return kFunctions;
    }

private:
    static int Greet(lua_State* L)
    {
        const std::string greeting = std::string("hello ") + luaL_checkstring(L, 1);
        lua_pushstring(L, (greeting + " from " + GetLibrary(L)->GetName()).c_str());
        return 1;
    }
    static int Refuse(lua_State*) { throw std::runtime_error("not today"); }
};

} // namespace

ZOLVIN_API int luaopen_plugin_x(lua_State* L)
{
    return (new ReadmeLibrary())->OpenWrapper(L);
}
)";

const char kMainCpp[] = R"(
    local x = require "plugin.x"
    print( "library", x.name, x.version )
    print( "greet", x.greet( "reader" ) )
    print( "no name", pcall( x.greet ) )
    print( "refuse", pcall( x.refuse ) )
    print( "still there", x.greet( "again" ) )
)";

struct Case
{
    const char* compiler;
    const char* source;
    const char* plugin;
    const char* main;
    std::vector<std::string> expected;
};

} // namespace

TEST(ReadmePluginBuild, TheReadmeCommandLinesBuildPluginsThatAGameRequires)
{
    const Case cases[] = {
        { "cc", "x.c", kPluginC, kMainC, {
            "library\tplugin.x\tcom.example.readme\t1",
            "greet\thello reader from C",
            "no name\tfalse\tbad argument #1 to '?' (string expected, got no value)",
            "repeat\t15000\ttrue",
            "twice\t2199023255552",
            "still there\thello again from C" } },
        { "c++", "x.cpp", kPluginCpp, kMainCpp, {
            "library\tplugin.x\t2",
            "greet\thello reader from plugin.x",
            "no name\tfalse\tbad argument #1 to '?' (string expected, got no value)",
            "refuse\tfalse\tstd::runtime_error: not today",
            "still there\thello again from plugin.x" } },
    };
    const Checkout checkout;
    ASSERT_TRUE(checkout.ok);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.compiler);
        const std::vector<std::string> commands = ReadmeCommands(c.compiler);
        ASSERT_EQ(1u, commands.size()) << "README.md should give one line starting with \""
                                       << c.compiler << " -shared\"";
        const std::string& command = commands[0];
        ASSERT_TRUE(Has(command, " " + std::string(c.source))) << command;

        PluginGame game;
        game.SetMainFile(c.main);
        std::ofstream(game.Path() + "/" + c.source) << c.plugin;
        mkdir((game.Path() + "/plugins").c_str(), 0755);

        const Kel::Test::RunResult built = RunIn(game.Path(), checkout.Path(), command);
        ASSERT_EQ(0, built.status) << command << "\n" << built.output;

        const Kel::Test::RunResult r = RunPlayer(game.Path(), 1);
        EXPECT_EQ(0, r.status) << r.output;
        for (const std::string& line : c.expected)
        {
            EXPECT_TRUE(Has(r.output, line + "\n")) << line << "\n---\n" << r.output;
        }
        EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;
    }
}
