// A plugin's mistakes that the engine catches cheaply, made by test plugins
// (sample/edges_plugin.c, sample/library_plugin.cpp, sample/draw_plugin.c)
// in a game run by the zolvin player: the game goes on and sees sound
// values. Run again with the plugins built with the address sanitizer
// (Plugins.address_sanitized), where a mistake let through stops the run.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace KelTest;

TEST(PluginMistakes, MetatablesWithoutFunctionsOrFinalizerAreMadeAndTheirBoxesCollected)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
    game.SetMainFile(R"LUA(
        local edges = require "plugin.edges"
        -- The two New... calls leave their metatables; no __gc either way.
        print( "metatables", edges.metatables() )
        collectgarbage( "collect" )
        collectgarbage( "collect" )
        print( "collected" )
    )LUA");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 2);
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_TRUE(Has(r.output, "metatables\t2\tnil\tnil\n")) << r.output;
    EXPECT_TRUE(Has(r.output, "collected\n")) << r.output;
}

TEST(PluginMistakes, AModuleThatFailsOutsideAProtectedCallIsLoggedAndNothingIsLeft)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
    game.SetMainFile(R"LUA(
        local edges = require "plugin.edges"
        -- In a state of the plugin's own: the result, what is left, and
        -- whether the plugin went on.
        print( "own unloadable", edges.openInOwnState( "x = = 1" ) )
        print( "own failing", edges.openInOwnState( "error( 'the chunk gave up', 0 )" ) )
        print( "own working", edges.openInOwnState( "return 'opened ' .. ..." ) )
        -- Inside a protected call the failure is a Lua error, as ever.
        print( "here unloadable", pcall( edges.openHere, "x = = 1" ) )
        print( "here working", edges.openHere( "return 'opened ' .. ..." ) )
    )LUA");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 2);
    const std::string& out = r.output;
    EXPECT_EQ(0, r.status) << out;
    EXPECT_TRUE(Has(out, "ERROR: [string \"x = = 1\"]:1: unexpected symbol near '='\n")) << out;
    EXPECT_TRUE(Has(out, "own unloadable\t0\t0\twent on\n")) << out;
    EXPECT_TRUE(Has(out, "ERROR: Runtime error: the chunk gave up")) << out;
    EXPECT_TRUE(Has(out, "own failing\t0\t0\twent on\n")) << out;
    EXPECT_TRUE(Has(out, "own working\t1\t1\twent on\n")) << out;
    EXPECT_TRUE(Has(out, "here unloadable\tfalse\t")) << out;
    EXPECT_TRUE(Has(out, "attempt to call a string value\n")) << out;
    EXPECT_TRUE(Has(out, "here working\topened module.name\n")) << out;
}

// An entry of a plugin's function list, a library's or a metatable's,
// whose function is null: the engine leaves it out and says so, and Lua
// finds nothing there to call. The entries after it are there.
TEST(PluginMistakes, AnEntryWithoutAFunctionIsSkippedWithAnErrorAndNeverCalled)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
    game.SetMainFile(std::string(Kel::Test::kCaseRunnerLua) + R"LUA(
        local edges = require "plugin.edges"
        local library, box = edges.holes()
        answer( 1, type( library.before ), type( library.missing ), library.after() )
        answer( 2, ( tostring( box ):match( "^userdata" ) ), #box )
        answer( 3, pcall( box ) )
    )LUA");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 2);
    const std::string& out = r.output;
    EXPECT_EQ(0, r.status) << out;
    EXPECT_EQ("function nil after", Kel::Test::CaseAnswer(out, 1)) << out;
    EXPECT_EQ("userdata 3", Kel::Test::CaseAnswer(out, 2)) << out;
    EXPECT_EQ("false attempt to call a userdata value", Kel::Test::CaseAnswer(out, 3)) << out;
    for (const char* line :
         { "ERROR: The function list of library \"plugin.edges.holes\" gives no function for \"missing\"; it is skipped\n",
           "ERROR: The function list of metatable \"edges.holes\" gives no function for \"__tostring\"; it is skipped\n",
           "ERROR: The function list of metatable \"edges.holes\" gives no function for \"__call\"; it is skipped\n" })
    {
        EXPECT_EQ(1u, Kel::Test::Count(out, line)) << line << out;
    }
}

// A property callback answers how many values it pushed; Lua takes that
// count from the top of the stack. Counts other than what was pushed, by a
// texture, a library and a native view.
TEST(PluginMistakes, PropertyCountsAnswerNoMoreThanThePluginPushed)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_LIBRARY, "Zolvin_plugin_library.so");
    game.AddPlugin(KEL_PLUGIN_DRAW, "Zolvin_plugin_draw.so");
    game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
    game.SetMainFile(R"LUA(
        local library = require "plugin.library"
        local draw = require "plugin.draw"
        local edges = require "plugin.edges"
        local texture = draw.newTexture( 1, 1, 1, "\128" )
        local view = edges.newView( 0, 0, 8, 8 )
        local before, after = "before", "after"
        local function read( label, object, key )
            local values = { object[key] }
            print( "READ", label, key, #values, tostring( values[1] ), before, after )
        end
        for _, key in ipairs{ "negative", "nothing", "overcount", "extra", "requests" } do
            read( "texture", texture, key )
        end
        for _, key in ipairs{ "negative", "overcount", "answer" } do
            read( "library", library, key )
        end
        for _, key in ipairs{ "overcount", "extra", "answer" } do
            read( "view", view, key )
        end
        print( "went on" )
    )LUA");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 2);
    const std::string& out = r.output;
    EXPECT_EQ(0, r.status) << out;
    // A count below 0 takes what was pushed; one above takes no more; values
    // beyond the count go. The reading frame's own values stay as they were.
    for (const char* line : { "READ\ttexture\tnegative\t1\tpushed", "READ\ttexture\tnothing\t0\tnil",
                              "READ\ttexture\tovercount\t1\tone", "READ\ttexture\textra\t1\tcounted",
                              "READ\ttexture\trequests\t1\t", "READ\tlibrary\tnegative\t1\tpushed",
                              "READ\tlibrary\tovercount\t1\tone", "READ\tlibrary\tanswer\t1\t42",
                              "READ\tview\tovercount\t1\tone", "READ\tview\textra\t1\tcounted",
                              "READ\tview\tanswer\t1\t42" })
    {
        EXPECT_TRUE(Has(out, std::string(line))) << line << "\n" << out;
    }
    EXPECT_EQ(11u, Kel::Test::Count(out, "\tbefore\tafter\n")) << out;
    EXPECT_TRUE(Has(out, "went on\n")) << out;
}
