// The two sample plugins (sample/tint_sample.c and sample/tint_sample.cpp),
// each its own shared object built against the public headers only, in one
// game run by the zolvin player headless and checked by the pixels of its
// screenshot. Each draws custom rectangles with its own state block,
// command and kernel uniform, which only the plugin's command writes; the
// C++ one adds a native property, an AdjustTransform move, a "color"
// vertex writer, an effect data type and a group that walks its children.
#include "PluginTestSupport.h"
#include "tests/Support/PngPixels.h"

#include <gtest/gtest.h>

#include <string>

using namespace KelTest;

TEST(PluginSamples, CustomObjectsDrawThroughTheirPluginsCommandsAndShaders)
{
    PluginGame game;
    // Each built plugin is copied into the game's plugins folder under the name that require
    // finds.
    game.AddPlugin(KEL_PLUGIN_TINTC, "Zolvin_plugin_tintc.so");
    game.AddPlugin(KEL_PLUGIN_TINTCPP, "Zolvin_plugin_tintcpp.so");
    // Each kernel returns its uniform unchanged, so a pixel's colour is exactly what the plugin's
    // command wrote. The third kernel shares u_TintCpp but is bound to the "tintcpp" data type.
    game.SetMainFile(R"LUA(
        display.setDefault( "background", 0, 0, 0 )
        local tintc = require "plugin.tintc"
        local tintcpp = require "plugin.tintcpp"
        print( "installed", tintc.install(), tintcpp.install() )

        -- Kernels that return a uniform of their own; the engine never sets
        -- it, the plugins' commands do.
        local function kernel( name, uniform, dataType )
            graphics.defineEffect{ category = "filter", name = name, dataType = dataType,
                fragment = "uniform P_COLOR vec4 " .. uniform .. ";\n" ..
                           "P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return " .. uniform .. "; }" }
        end
        kernel( "tintc", "u_TintC" )
        kernel( "tintcpp", "u_TintCpp" )
        kernel( "tintcppData", "u_TintCpp", "tintcpp" )

        -- C: two rectangles coloured from Lua.
        local red = tintc.newRect( { 1, 0, 0, 1 }, 20, 20, 20, 20 )
        local green = tintc.newRect( { 0, 1, 0, 1 }, 60, 20, 20, 20 )
        red.fill.effect = "filter.custom.tintc"
        green.fill.effect = "filter.custom.tintc"

        -- C++: a rectangle recoloured through its native property, one
        -- moved by its AdjustTransform hook.
        local recoloured = tintcpp.newRect( { 0, 0, 1, 1 }, 20, 60, 20, 20 )
        recoloured.fill.effect = "filter.custom.tintcpp"
        recoloured.tint = { 1, 1, 0, 1 }
        local t = recoloured.tint
        print( "tint", t[1], t[2], t[3], t[4], recoloured.width )
        local moved = tintcpp.newRect( { 1, 0, 1, 1 }, 60, 60, 20, 20 )
        moved.fill.effect = "filter.custom.tintcpp"
        moved.shift = 40
        print( "shift", moved.shift, moved.x )

        -- C++: a plain rectangle coloured through the effect data type, and
        -- a white one painted blue by its vertex writer.
        local data = display.newRect( 20, 100, 20, 20 )
        data.fill.effect = "filter.custom.tintcppData"
        data.fill.effect.color = { 0, 1, 1, 1 }
        print( "data color", data.fill.effect.color )
        print( "bad data", pcall( function() data.fill.effect.color = 1 end ) )
        tintcpp.newPainted( 0, 0, 255, 60, 100, 20, 20 )

        -- C++: a group that walks its children when one arrives.
        local group = tintcpp.newGroup()
        group:insert( display.newRect( 140, 140, 4, 4 ) )
        group:insert( display.newRect( 150, 150, 4, 4 ) )
    )LUA");
    const std::string shot = game.Path() + "/shot.png";
    // The player runs for six frames at 160x160 and writes a screenshot. The game path is
    // single-quoted for the shell.
    const Kel::Test::RunResult r =
        Kel::Test::RunZolvin("--headless --frames 6 --size 160x160 --screenshot " + shot + " '" + game.Path() + "'");
    const std::string& out = r.output;
    // This is an assert rather than an expect, so no output or pixel checks run after a failed
    // player run.
    ASSERT_EQ(0, r.status) << out;

    // Lua's print puts tabs between its values, hence the tabs in every expected line.
    EXPECT_TRUE(Has(out, "installed\ttrue\ttrue\n")) << out;
    // The tint reads back as the value that was set, and the width of 20 is unchanged.
    EXPECT_TRUE(Has(out, "tint\t1\t1\t0\t1\t20\n")) << out;
    // The rectangle was created at x 60 and given a shift of 40, yet x still reads 60. The drawn
    // position is the one that moves: 60 + 40 puts it at 100, which the pixel checks confirm.
    EXPECT_TRUE(Has(out, "shift\t40\t60\n")) << "the move is the hook's alone: " << out;
    // The color was set to { 0, 1, 1, 1 }, and reading it back gives only its first value, 0.
    EXPECT_TRUE(Has(out, "data color\t0\n")) << "a property read gives the first value: " << out;
    EXPECT_TRUE(Has(out, "color takes a table of four numbers")) << out;
    // The group prints one line per insert: one child after the first insert and two after the
    // second.
    EXPECT_TRUE(Has(out, "tintcpp group: 1 children, 1 walked back, from other parent 1, past the end 0\n")) << out;
    EXPECT_TRUE(Has(out, "tintcpp group: 2 children, 2 walked back, from other parent 1, past the end 0\n")) << out;
    EXPECT_FALSE(Has(out, "was not written")) << out;

    // PngPixel returns the colour as 0xRRGGBB. Each sample is taken at a position given when a
    // rectangle was created.
    const auto pixel = [&](int x, int y) { return Kel::Test::PngPixel(shot, x, y); };
    EXPECT_EQ(0xff0000u, pixel(20, 20)) << "C, red";
    EXPECT_EQ(0x00ff00u, pixel(60, 20)) << "C, green";
    EXPECT_EQ(0xffff00u, pixel(20, 60)) << "C++, recoloured through its property";
    // Only the black background is left where the moved rectangle started.
    EXPECT_EQ(0x000000u, pixel(60, 60)) << "C++, moved away";
    EXPECT_EQ(0xff00ffu, pixel(100, 60)) << "C++, moved here";
    EXPECT_EQ(0x00ffffu, pixel(20, 100)) << "C++, effect data type";
    // newPainted was given 0, 0, 255, so the rectangle is drawn blue.
    EXPECT_EQ(0x0000ffu, pixel(60, 100)) << "C++, vertex writer";
    // No object covers this point, so the background shows.
    EXPECT_EQ(0x000000u, pixel(100, 100));
}
