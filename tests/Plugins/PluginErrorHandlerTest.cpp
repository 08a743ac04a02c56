// A plugin's custom Lua error handler (a crash reporter's) in a game run by
// the zolvin player: it hears every error of the engine's protected calls,
// also those the game keeps from the alert (showRuntimeErrors = false, an
// unhandledError listener that answers true), and the engine's own report
// stays. Failures of the plugin's protected calls other than runtime errors
// are logged with their kind on one line and the message on the next.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace KelTest;
using Kel::Test::Count;

TEST(PluginErrorHandler, TheHandlerHearsEveryErrorWhateverTheGameSaysOfTheAlert)
{
    // Without the setting an error at the game's line would be alerted: the
    // handler takes the alert's place, and an error the game's listener
    // handles is heard too. With the setting false no error is alerted, and
    // the handler hears them all the same.
    for (const char* config : { "", "application = { showRuntimeErrors = false }\n" })
    {
        SCOPED_TRACE(config);
        PluginGame game;
        game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
        game.Folder().Write("config.lua", config);
        game.SetMainFile(R"LUA(
            local edges = require "plugin.edges"
            edges.hearErrors()
            Runtime:addEventListener( "unhandledError", function( e )
                print( "listener heard", e.errorMessage )
                return e.errorMessage:find( "handled" ) ~= nil
            end )
            timer.performWithDelay( 1, function() error( "first, left to the engine" ) end )
            timer.performWithDelay( 40, function() error( "second, handled by the game" ) end )
            Runtime:addEventListener( "enterFrame", function( e )
                if e.frame == 10 then print( "HEARD<" .. edges.heard() .. ">" ) end
            end )
        )LUA");
        const Kel::Test::RunResult r = RunPlayer(game.Path(), 12);
        const std::string& out = r.output;
        EXPECT_EQ(0, r.status) << "no alert ends the run: " << out;
        const std::string at = game.Path() + "/main.lua:";
        EXPECT_TRUE(Has(out, "HEARD<" + at + "8: first, left to the engine\n" + at + "9: second, handled by the game\n>"))
            << out;
        // The engine's report and the game's event, once each.
        EXPECT_EQ(1u, Count(out, "ERROR: Runtime error: " + at + "8: first, left to the engine")) << out;
        EXPECT_EQ(1u, Count(out, "ERROR: Runtime error: " + at + "9: second, handled by the game")) << out;
        EXPECT_EQ(2u, Count(out, "listener heard\t")) << out;
    }
}

TEST(PluginErrorHandler, FailuresOtherThanRuntimeErrorsAreLoggedWithTheirKindAbove)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
    game.Folder().Write("broken.lua", "x = = 1\n");
    game.SetMainFile(R"LUA(
        local edges = require "plugin.edges"
        print( "missing", edges.doFile( "/nonexistent/chunk.lua" ) )
        print( "broken", edges.doFile( system.pathForFile( "broken.lua", system.ResourceDirectory ) ) )
    )LUA");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 2);
    const std::string& out = r.output;
    EXPECT_EQ(0, r.status) << out;
    // The log writes a message's inner line break as a carriage return when
    // its output is no terminal.
    const struct { const char* line; const char* logged; } cases[] = {
        { "missing\t6\n", "ERROR: Generic error\rcannot open /nonexistent/chunk.lua" },
        { "broken\t3\n", "ERROR: Syntax error\r" },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Has(out, c.line)) << c.line << "\n" << out;
        EXPECT_TRUE(Has(out, c.logged)) << c.logged << "\n" << out;
    }
    EXPECT_TRUE(Has(out, "/broken.lua:1: unexpected symbol near '='\n")) << out;
}
