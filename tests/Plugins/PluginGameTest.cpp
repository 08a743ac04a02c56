// Native plugins as a game meets them: the zolvin player runs a bundle whose
// plugins folder holds the sample plugins built by this test build, and the
// game prints what it sees.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace KelTest;
using Kel::Test::Count;

// The sample plugin is driven from main code kept in the archive. The game sets listeners,
// dispatches through Runtime, makes and checks boxes, calls a library by name, and uses the plugin
// as the ads provider. It then forces full collections and checks at frame 2 that the references
// the plugin holds still reach their targets.
TEST(PluginGame, ACPluginLoadsFromTheBundleAndKeepsWorkingAfterAFullCollection)
{
    PluginGame game;
    // The plugins folder entry is named "Zolvin_" plus the module name with its dots turned to
    // underscores. That is the file the plugin loader looks for, as the missing-plugin report in a
    // later test shows with "plugins/Zolvin_plugin_missing.so".
    game.AddPlugin(KEL_PLUGIN_SAMPLE, "Zolvin_plugin_sample.so");
    // The main chunk goes into the archive rather than a plain main.lua, so require first goes
    // through the archive's loader.
    game.SetMainInArchive(R"(
        local sample = require "plugin.sample"
        print( "library", sample.name, sample.publisherId, sample.version, sample.revision,
               sample:instanceOf( require "ZolvinLibrary" ) )
        print( "same module", require "plugin.sample" == sample )

        -- references and dispatch to a listener
        local listener = function( e ) return e.name .. "/" .. e.phase .. "/" .. e.count end
        print( "set", sample.setListener( listener ), sample.setListener( listener ) )
        print( "fire", sample.fire( "first" ) )
        local tableListener = { sample = function( self, e ) return "table " .. e.phase end }
        sample.setListener( tableListener )
        print( "fire", sample.fire( "second" ) )
        print( "bad listener", pcall( sample.setListener, 42 ) )

        -- dispatch through Runtime
        Runtime:addEventListener( "sampleNews", function( e ) print( "runtime got", e.name, e.provider ) return true end )
        print( "broadcast", sample.broadcast( "sampleNews" ) )

        -- pointer boxes with a finalizer, and argument checks
        local box = sample.newBox()
        print( "box", sample.checkBox( box ) )
        print( "not a box", pcall( sample.checkBox, {} ) )
        box = nil

        -- calls into a library by name
        print( "callBack", sample.callBack() )

        -- the plugin as a provider of a built-in library
        local ads = require "ads"
        print( "ads.init", ads.init( "sample", "app-1", function( e )
            print( "adsRequest", e.name, e.provider, e.phase, e.response, e.isError )
        end ) )
        print( "ads.show", ads.show( "interstitial" ) )
        print( "ads provider", ads:getCurrentProvider(), ads.testAppId )
        print( "ads.init again", ads.init( "sample", "app-1" ) )

        -- a full collection: only what Lua references may go
        listener, tableListener = nil, nil
        collectgarbage( "collect" )
        collectgarbage( "collect" )
        print( "finalized", sample.finalized() )

        -- the code stays mapped
        local maps = io.open( "/proc/self/maps" ):read( "*a" )
        print( "mapped", maps:find( "Zolvin_plugin_sample.so", 1, true ) ~= nil )

        Runtime:addEventListener( "enterFrame", function( e )
            if e.frame == 2 then
                collectgarbage( "collect" )
                print( "frame 2", sample.fire( "frame" ) )
                print( "frame 2 ads", ads.show( "banner" ) )
            end
        end )
    )");
    // The run has to get past frame 2, where the enterFrame listener collects once more and fires
    // both the sample event and an ads banner.
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 4);
    EXPECT_EQ(0, r.status) << r.output;
    const std::string& out = r.output;
    // The plugin logs this line from its opener.
    EXPECT_TRUE(Has(out, "sample plugin: opening plugin.sample")) << out;
    // The second require in the game finds the module already loaded, so the opener runs only once
    // and both requires give the same table.
    EXPECT_EQ(1u, Count(out, "sample plugin: opening")) << out;
    EXPECT_TRUE(Has(out, "library\tplugin.sample\tcom.example\t1\t2\ttrue")) << out;
    EXPECT_TRUE(Has(out, "same module\ttrue")) << out;
    // Setting the same function a second time answers false; only the first call answers true.
    EXPECT_TRUE(Has(out, "set\ttrue\tfalse")) << out;
    // The listener builds this from the event's fields: name "sample", phase "first", count 1.
    EXPECT_TRUE(Has(out, "fire\tsample/first/1")) << out;
    // A table listener is reached through its method named after the event, "sample", which is
    // called with the table as self.
    EXPECT_TRUE(Has(out, "fire\ttable second")) << out;
    // The number 42 is refused as a listener; called through pcall, the function has no name in
    // the argument error, hence '?'.
    EXPECT_TRUE(Has(out, "bad listener\tfalse\tbad argument #1 to '?' (listener expected)")) << out;
    // The Runtime listener hears the event under the name the game gave it, with the plugin as
    // provider, and answers true.
    EXPECT_TRUE(Has(out, "runtime got\tsampleNews\tsample")) << out;
    EXPECT_TRUE(Has(out, "broadcast\ttrue")) << out;
    EXPECT_TRUE(Has(out, "box\ttrue")) << out;
    // The error for a table that is no box names the metatable the plugin expects.
    EXPECT_TRUE(Has(out, "(plugin.sample.box expected, got table)")) << out;
    EXPECT_TRUE(Has(out, "callBack\ttext,42,true\t2025.3722")) << out;
    // The init request reaches the game's listener with phase "init", and the app id as its
    // response.
    EXPECT_TRUE(Has(out, "adsRequest\tadsRequest\tsample\tinit\tapp-1\tfalse")) << out;
    EXPECT_TRUE(Has(out, "ads.init\ttrue")) << out;
    // ads.show gives a "shown" event whose response is the ad type.
    EXPECT_TRUE(Has(out, "adsRequest\tadsRequest\tsample\tshown\tinterstitial\tfalse")) << out;
    EXPECT_TRUE(Has(out, "ads.show\ttrue")) << out;
    EXPECT_TRUE(Has(out, "ads provider\tsample\tsample-test-id")) << out;
    // A second init for the same provider warns and answers false, as the next line checks.
    EXPECT_TRUE(Has(out, "WARNING: ads.init() was already called for sample.")) << out;
    EXPECT_TRUE(Has(out, "ads.init again\tfalse")) << out;
    // Only the box, dropped with box = nil, has been finalized. The listeners, though nil in Lua,
    // are still held by the plugin, as the frame-2 lines show.
    EXPECT_TRUE(Has(out, "finalized\t1")) << out;
    // The plugin's shared object is still mapped after the full collections.
    EXPECT_TRUE(Has(out, "mapped\ttrue")) << out;
    // After collections, the listener reference still reaches the table.
    EXPECT_TRUE(Has(out, "frame 2\ttable frame")) << out;
    // The listener given to ads.init still gets events two frames later, after another collection.
    EXPECT_TRUE(Has(out, "adsRequest\tadsRequest\tsample\tshown\tbanner\tfalse")) << out;
    // Nothing in the whole run may be logged as an error.
    EXPECT_FALSE(Has(out, "ERROR")) << out;
}

// The C++ library plugin's exceptions are turned into logged errors or Lua errors, and the game
// goes on. Its object outlives collections and is deleted only when the Lua state closes.
TEST(PluginGame, ACppLibraryIsDeletedOnceWhenTheStateClosesAndItsExceptionsStayInside)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_LIBRARY, "Zolvin_plugin_library.so");
    game.SetMainFile(R"(
        local library = require "plugin.library"
        print( "hello", library.hello() )
        print( "metadata", library.name, library.publisherId, library.version, library.revision )
        print( "answer", library.answer, library.missing )
        print( "explode", library.explode )
        print( "fail", pcall( library.fail ) )
        collectgarbage( "collect" )
        print( "after collection", library.hello() )
    )");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 2);
    EXPECT_EQ(0, r.status) << r.output;
    const std::string& out = r.output;
    EXPECT_TRUE(Has(out, "hello\thello from plugin.library 3")) << out;
    // The metadata fields come through as given, with revision 0.
    EXPECT_TRUE(Has(out, "metadata\tplugin.library\tcom.zolvinworks\t3\t0")) << out;
    // A key the library does not know reads as nil, not as an error.
    EXPECT_TRUE(Has(out, "answer\t42\tnil")) << out;
    // A throwing property read is logged and reads as nil.
    EXPECT_TRUE(Has(out, "explode\tnil")) << out;
    EXPECT_TRUE(Has(out, "ERROR: Zolvin::LuaLibrary::ValueForKey: plugin callback stopped by std::runtime_error: no such property")) << out;
    // An exception from a function becomes a Lua error, whose message is the exception's type name
    // followed by its what() text.
    EXPECT_TRUE(Has(out, "fail\tfalse\tstd::runtime_error: the plugin gave up")) << out;
    // The library still answers after a full collection, so the collection did not delete it.
    EXPECT_TRUE(Has(out, "after collection\thello from plugin.library 3")) << out;
    // Deleted by the box's finalizer when the state closed: exactly once,
    // from code that was still mapped.
    EXPECT_EQ(1u, Count(out, "plugin.library: deleted")) << out;
}

// The last two entries of package.loaders are called directly: the symbol loader that looks for
// openers linked into the program, and the plugins-folder loader.
TEST(PluginGame, LoadersFindLinkedOpenersYieldToPreloadAndReportMissingPluginsExactly)
{
    PluginGame game;
    // The sample plugin under its proper name, so the plugins-folder loader finds something for
    // "plugin.sample".
    game.AddPlugin(KEL_PLUGIN_SAMPLE, "Zolvin_plugin_sample.so");
    // Where a name holding "/" would lead if it were not refused.
    game.AddPlugin(KEL_PLUGIN_SAMPLE, "Zolvin_sub/plugin_sample.so");
    // A plugin file the dynamic loader cannot load.
    game.AddPlugin(KEL_PLUGIN_HEADER, "Zolvin_plugin_broken.so");
    // Main code in the archive puts the archive loader's text first in the missing-module report
    // below.
    game.SetMainInArchive(R"(
        local loaders = package.loaders
        local symbolLoader, pluginLoader = loaders[#loaders - 1], loaders[#loaders]
        print( "loaders", #loaders )
        print( "linked opener", type( symbolLoader( "ads" ) ), type( symbolLoader( "gameNetwork" ) ) )
        -- a plugin's opener is not among the program's own symbols
        print( "plugin opener", symbolLoader( "plugin.sample" ) )
        print( "plugin loader", type( pluginLoader( "plugin.sample" ) ) )
        print( "hyphen", symbolLoader( "my-mod.x" ) )
        for attempt = 1, 2 do
            print( "broken", attempt, select( 2, pcall( require, "plugin.broken" ) ):match( "\n\tno plugin loaded from '[^']*'" ) )
        end

        package.preload.analytics = function( name ) return { from = "preload " .. name } end
        print( "preload wins", require( "analytics" ).from )
        print( "linked", require( "gameNetwork" ).name )

        local ok, message = pcall( require, "plugin.missing" )
        print( "missing<" .. message .. ">" )

        for _, name in ipairs{ "sub/plugin.sample", "plugin sample", "../plugin.sample", "plugin.sample\0x", "" } do
            print( "refused", ( pluginLoader( name ):gsub( "%z", "\\0" ) ) )
        end
        print( "refused require", select( 2, pcall( require, "plugin:sample" ) ):match( "\n\tno plugin for[^\n]*" ) )
        local maps = io.open( "/proc/self/maps" ):read( "*a" )
        print( "loaded from a subfolder", maps:find( "Zolvin_sub", 1, true ) ~= nil )
    )");
    // One frame is enough; every check runs in the main chunk.
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 1);
    EXPECT_EQ(0, r.status) << r.output;
    const std::string& out = r.output;
    const std::string dir = game.Path();
    // ads and gameNetwork have openers linked into the program, so the symbol loader hands back
    // functions.
    EXPECT_TRUE(Has(out, "linked opener\tfunction\tfunction")) << out;
    // On failure a loader answers a string that begins with "\n\t"; printed after the label's tab
    // it reads "\t\n\t".
    EXPECT_TRUE(Has(out, "plugin opener\t\n\tno symbol 'luaopen_plugin_sample' exported by the program")) << out;
    EXPECT_TRUE(Has(out, "plugin loader\tfunction")) << out;
    // Only dots are turned into underscores in the symbol name, so "my-mod.x" becomes
    // luaopen_my-mod_x with its hyphen kept.
    EXPECT_TRUE(Has(out, "hyphen\t\n\tno symbol 'luaopen_my-mod_x' exported by the program")) << out;
    // A file the dynamic loader refuses is tried again on each require rather than remembered. So
    // both attempts give the same text, and the warning is logged twice.
    const std::string broken = dir + "/plugins/Zolvin_plugin_broken.so";
    EXPECT_TRUE(Has(out, "broken\t2\t\n\tno plugin loaded from '" + broken + "'")) << out;
    EXPECT_EQ(2u, Count(out, "WARNING: Could not load code in framework (" + broken + ")")) << out;
    // package.preload comes before the symbol loader, so the game's preload function answers for
    // analytics.
    EXPECT_TRUE(Has(out, "preload wins\tpreload analytics")) << out;
    // With nothing in preload, gameNetwork comes from the opener linked into the program.
    EXPECT_TRUE(Has(out, "linked\tgameNetwork")) << out;
    // Every loader's text, in the order of package.loaders: the archive
    // (which adds its text without a line break of its own), preload, Lua's
    // path and cpath loaders, the symbol loader, the plugins folder.
    // Raised at the game's line (the pcall's), as require reports in a game.
    const std::string missing =
        "missing<main.lu:18: module 'plugin.missing' not found:"
        "resource (plugin.missing.lu) does not exist in archive"
        "\n\tno field package.preload['plugin.missing']"
        "\n\tno file '" + dir + "/zolvin-plugins/plugin/missing.lua'"
        "\n\tno file '" + dir + "/plugin/missing.lua'"
        "\n\tno file '" + dir + "/plugin/missing.lua'"
        "\n\tno file '" + dir + "/zolvin-plugins/plugin/missing.so'"
        "\n\tno file '" + dir + "/plugin/missing.so'"
        "\n\tno file '" + dir + "/zolvin-plugins/plugin.so'"
        "\n\tno file '" + dir + "/plugin.so'"
        "\n\tno symbol 'luaopen_plugin_missing' exported by the program"
        "\n\tno file '" + dir + "/plugins/Zolvin_plugin_missing.so'>";
    EXPECT_TRUE(Has(out, missing)) << out << "\nexpected:\n" << missing;
    // Every refused name gets this text, after the name in quotes.
    const char* const refusal = "(a plugin's module name holds only letters, digits, '.', '_' and '-')";
    // The game prints the zero byte as a backslash and 0 with gsub, so the expected name holds
    // those two characters.
    for (const char* name : { "sub/plugin.sample", "plugin sample", "../plugin.sample", "plugin.sample\\0x" })
    {
        EXPECT_TRUE(Has(out, std::string("refused\t\n\tno plugin for the module name '") + name + "' " + refusal))
            << name << "\n" << out;
    }
    // The empty name is refused the same way.
    EXPECT_TRUE(Has(out, std::string("refused\t\n\tno plugin for the module name '' ") + refusal)) << out;
    // Through require the refusal comes last, after the other loaders' texts, and is cut out by
    // the game's match.
    EXPECT_TRUE(Has(out, std::string("refused require\t\n\tno plugin for the module name 'plugin:sample' ") + refusal)) << out;
    // "sub/plugin.sample" is refused before any file is opened, so the copy under Zolvin_sub is
    // never mapped.
    EXPECT_TRUE(Has(out, "loaded from a subfolder\tfalse")) << out;
}

// With no plugin in the bundle, the built-in provider libraries open as stubs. Calls to them warn,
// and init fails to load its provider.
TEST(PluginGame, BuiltInProviderLibrariesOpenWithStubsAndReportMissingProviders)
{
    PluginGame game;
    game.SetMainFile(R"(
        local ads, analytics, gameNetwork = require "ads", require "analytics", require "gameNetwork"
        local ZolvinLibrary, ZolvinProvider = require "ZolvinLibrary", require "ZolvinProvider"
        for _, lib in ipairs{ ads, analytics, gameNetwork } do
            print( "library", lib.name, lib.publisherId, lib.usesProviders, lib:instanceOf( ZolvinLibrary ),
                   lib:instanceOf( ZolvinProvider ), lib:getCurrentProvider() )
        end
        print( "stub fields", ads.isStub, ads.testAppId, analytics.isStub, gameNetwork.isStub )
        ads.show()
        analytics.logEvent( "x" )
        gameNetwork.request( "y" )
        print( "ads.init", pcall( ads.init, "admob", "app" ) )
        print( "gameNetwork.init", pcall( gameNetwork.init ) )
        print( "gameNetwork.init number", gameNetwork.init( 5 ) )
        print( "analytics.init", pcall( analytics.init, "key" ) )
        print( "same provider", ads:setCurrentProvider( nil ) )
    )");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 1);
    EXPECT_EQ(0, r.status) << r.output;
    const std::string& out = r.output;
    // Each library uses providers and is an instance of ZolvinLibrary but not of ZolvinProvider;
    // no provider is set yet.
    EXPECT_TRUE(Has(out, "library\tads\tcom.zolvinworks\ttrue\ttrue\tfalse\tnil")) << out;
    EXPECT_TRUE(Has(out, "library\tanalytics\tcom.zolvinworks\ttrue\ttrue\tfalse\tnil")) << out;
    EXPECT_TRUE(Has(out, "library\tgameNetwork\tcom.zolvinworks\ttrue\ttrue\tfalse\tnil")) << out;
    // Only ads and analytics have an isStub field; gameNetwork's reads as nil.
    EXPECT_TRUE(Has(out, "stub fields\ttrue\tNo_TestAppId_Exists\ttrue\tnil")) << out;
    // Each stub call in the game logs this warning for its library.
    EXPECT_TRUE(Has(out, "WARNING: The 'ads' library is not available on this platform.")) << out;
    EXPECT_TRUE(Has(out, "WARNING: The 'analytics' library is not available on this platform.")) << out;
    EXPECT_TRUE(Has(out, "WARNING: The 'gameNetwork' library is not available on this platform.")) << out;
    // The provider's report is the class system's own words alone, as
    // raised through assert.
    EXPECT_TRUE(Has(out, "ads.init\tfalse\tERROR: Could not load provider (admob) due to "
                         "the following reason: module 'ZolvinProvider.ads.admob' not found:")) << out;
    // The provider's module name maps to a plugin file name: 'ZolvinProvider.ads.admob' becomes
    // Zolvin_ZolvinProvider_ads_admob.so.
    EXPECT_TRUE(Has(out, "\n\tno file '" + game.Path() + "/plugins/Zolvin_ZolvinProvider_ads_admob.so'.")) << out;
    // gameNetwork.init with no argument tries the provider named zolvin.
    EXPECT_TRUE(Has(out, "gameNetwork.init\tfalse\tERROR: Could not load provider (zolvin) "
                         "due to the following reason: module 'ZolvinProvider.gameNetwork.zolvin' not found:")) << out;
    // A number as the provider name only warns; init answers false and raises nothing.
    EXPECT_TRUE(Has(out, "WARNING: gameNetwork.init() expects first parameter to be a string for the providerName.")) << out;
    EXPECT_TRUE(Has(out, "gameNetwork.init number\tfalse")) << out;
    // analytics.init given only a key tries the provider named flurry.
    EXPECT_TRUE(Has(out, "analytics.init\tfalse\tERROR: Could not load provider (flurry)")) << out;
    // Setting nil while the current provider is already nil answers false.
    EXPECT_TRUE(Has(out, "same provider\tfalse")) << out;
}
