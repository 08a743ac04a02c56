// What a plugin meets of the library classes and the value bridge, in a game
// run by the zolvin player with a test plugin (sample/edges_plugin.c): calls
// into a library by name that call nothing, the class system's reports, and
// table keys of every kind as plugin values.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace KelTest;

// Each case names a library, a name in it and whether to call it as a method. Only the first two
// find a function to call; the rest leave on the stack whatever the lookup fetched.
TEST(PluginLibraryBridge, ACallThatCallsNothingLeavesWhatItFetched)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
    // The errors of the failed require are reported, not alerted: the
    // headless player's alert would end the run.
    game.Folder().Write("config.lua", "application = { showRuntimeErrors = false }\n");
    // "lib.function" is preloaded as a function, not a table, so a method lookup in it has no
    // table to search.
    game.SetMainFile(R"LUA(
        local edges = require "plugin.edges"
        package.preload["lib.function"] = function() return print end
        local cases = {
            { "a function", "plugin.edges", "heard", false },
            { "a method", "ads", "getCurrentProvider", true },
            { "no method", "ads", "nope", true },
            { "no function", "ads", "nope", false },
            { "a field that is no function", "ads", "name", false },
            { "a library that is no table", "lib.function", "nope", true },
            { "no library", "no.such.library", "nope", false },
        }
        for _, c in ipairs( cases ) do
            print( "CALL", c[1], edges.call( c[2], c[3], c[4] ) )
        end
    )LUA");
    // The main chunk does all the work, so two frames are enough.
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 2);
    const std::string& out = r.output;
    EXPECT_EQ(0, r.status) << out;
    // The count, the values left, the type of the top one.
    for (const char* line : { "CALL\ta function\t1\t1\tstring\n", "CALL\ta method\t1\t1\tnil\n",
                              "CALL\tno method\t0\t1\ttable\n", "CALL\tno function\t0\t1\tnil\n",
                              "CALL\ta field that is no function\t0\t1\tstring\n",
                              "CALL\ta library that is no table\t0\t1\tfunction\n",
                              "CALL\tno library\t0\t0\tnone\n" })
    {
        // For "no method", the count is 0, one value is left, and it is the library table. For "no
        // library", nothing is left, so the top's type is "none".
        EXPECT_TRUE(Has(out, line)) << line << out;
    }
    // The method lookup that finds no such name in the ads table gives this text.
    EXPECT_TRUE(Has(out, "Could not call object method (nope): No method with that name exists in table at top of stack."))
        << out;
    // The method lookup on a library that is a function gives this text.
    EXPECT_TRUE(Has(out, "Could not call object method (nope): Table expected at top of stack.")) << out;
    // This text comes from a fetched value that is nil or a string rather than a function.
    EXPECT_TRUE(Has(out, "Function expected at top of stack.")) << out;
}

// The errors the class system raises for bad constructor arguments and bad library fields must
// reach the game as the class system wrote them.
TEST(PluginLibraryBridge, TheClassSystemReportsInItsOwnWordsAlone)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
    // The failed provider load in the last case is kept from the alert, which would end the
    // headless run.
    game.Folder().Write("config.lua", "application = { showRuntimeErrors = false }\n");
    game.SetMainFile(R"LUA(
        local edges = require "plugin.edges"
        local Prototype, Library = require "ZolvinPrototype", require "ZolvinLibrary"
        local cases = {
            function() return Prototype:new( 5 ) end,
            function() return Prototype:new( nil, "x" ) end,
            function() return Library:new( true ) end,
            function() return Library:new{ name = 7 } end,
            function() return Library:new{ name = "x", version = "1" } end,
            function() return require( "ads" ).init( "nowhere", "app" ) end,
        }
        for i, f in ipairs( cases ) do
            print( "REPORT<" .. select( 2, pcall( f ) ):gsub( "\n.*", "" ) .. ">" )
        end
        -- Through a plugin's call: the engine's report of the protected call.
        print( "plugin", edges.call( "ZolvinLibrary", "new", true, 5 ) )
    )LUA");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 2);
    const std::string& out = r.output;
    EXPECT_EQ(0, r.status) << out;
    // Each expected report is the first line of the error that the case's pcall caught.
    for (const char* report : { "Bad argument #1 to new() (Expected table. Got number.)",
                                "Bad argument #2 to new() (Expected table. Got string.)",
                                "Bad argument #1 to new() (Expected table. Got boolean.)",
                                "Expected string for library property 'name'. Got number instead.",
                                "Expected number for library property 'version'. Got string instead.",
                                "ERROR: Could not load provider (nowhere) due to the following reason: "
                                "module 'ZolvinProvider.ads.nowhere' not found:" })
    {
        // The game's gsub drops everything from the first line break on; the provider case carries
        // each loader's text on later lines.
        EXPECT_TRUE(Has(out, std::string("REPORT<") + report)) << report << "\n" << out;
    }
    // When the plugin calls new with a number, the engine logs the error of its protected call as
    // a runtime error.
    EXPECT_TRUE(Has(out, "ERROR: Runtime error: Bad argument #1 to new() (Expected table. Got number.)")) << out;
    // After the failed call, the plugin's call answers a count of 1, and one nil value is left.
    EXPECT_TRUE(Has(out, "plugin\t1\t1\tnil\n")) << out;
}

// The plugin reads a table's entries and gives back a string of type:key words and a table rebuilt
// from them.
TEST(PluginLibraryBridge, TableEntriesKeepKeysOfEveryKindLuaHasForThem)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_EDGES, "Zolvin_plugin_edges.so");
    game.SetMainFile(R"LUA(
        local edges = require "plugin.edges"
        local keys, back = edges.keys{ [true] = "yes", [false] = "no", [1] = "one", ["1"] = "text one", a = 1,
                                      [print] = "a function is no key" }
        local sorted = {}
        for word in keys:gmatch( "%S+" ) do sorted[#sorted + 1] = word end
        table.sort( sorted )
        print( "KEYS<" .. table.concat( sorted, " " ) .. ">" )
        print( "BACK", back[true], back[false], back[1], back["1"], back.a )
        local count = 0
        for _ in pairs( back ) do count = count + 1 end
        print( "ENTRIES", count )
    )LUA");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 2);
    const std::string& out = r.output;
    EXPECT_EQ(0, r.status) << out;
    // The function key is left out. The number 1 and the string "1" stay two keys, each with its
    // type prefix.
    EXPECT_TRUE(Has(out, "KEYS<boolean:false boolean:true number:1 string:1 string:a>\n")) << out;
    EXPECT_TRUE(Has(out, "BACK\tyes\tno\tone\ttext one\t1\n")) << out;
    // Five of the six entries come back; the one keyed by a function is gone.
    EXPECT_TRUE(Has(out, "ENTRIES\t5\n")) << out;
}
