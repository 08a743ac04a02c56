// A plugin built against headers of another version hands shader-extension
// records of another size: the game that called the plugin gets a Lua error
// naming the record, and the game, the plugin and the registry go on as if
// the call had not been made.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace KelTest;
using Kel::Test::Count;

TEST(PluginShaderExtensionRecords, ARecordOfAnotherSizeRaisesInTheCallingGame)
{
    struct Case
    {
        const char* kind;
        int size;
        const char* message;
    } const cases[] = {
        { "dataType", 88, "Data Type - invalid binary version for callback structure; size value isn't valid" },
        { "shellTransform", 40,
          "Shell transform - invalid binary version for callback structure; size value isn't valid" },
        { "vertexExtension", 32,
          "Data Type - invalid binary version for extension structure; size value isn't valid" },
    };
    std::string table;
    for (const Case& c : cases)
    {
        table += "{ '" + std::string(c.kind) + "', " + std::to_string(c.size) + " }, ";
    }

    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_EXTENSIONS, "Zolvin_plugin_extensions.so");
    game.SetMainFile(R"(
        local extensions = require "plugin.extensions"
        for _, c in ipairs{ )" + table + R"( } do
            print( "wrong", c[1], pcall( extensions.register, c[1], "old", c[2] ) )
            -- Nothing was kept under the name: a record of the right size
            -- takes it.
            print( "right", c[1], extensions.register( c[1], "old" ), extensions.register( c[1], "old" ) )
        end
        print( "went on" )
    )");
    const Kel::Test::RunResult r = RunPlayer(game.Path(), 1);
    const std::string& out = r.output;
    EXPECT_EQ(0, r.status) << out;
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Has(out, std::string("wrong\t") + c.kind + "\tfalse\t" + c.message + "\n"))
            << c.kind << "\n" << out;
        EXPECT_TRUE(Has(out, std::string("right\t") + c.kind + "\ttrue\tfalse\n")) << c.kind << "\n" << out;
        EXPECT_EQ(1u, Count(out, c.message)) << "raised, not logged too: " << out;
    }
    EXPECT_TRUE(Has(out, "went on\n")) << out;
}
