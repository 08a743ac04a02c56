// A plugin in C draws through the graphics extensions, run by the zolvin
// player headless on Mesa's GL and checked by the pixels of its screenshot:
// its texture as a fill, and two rectangles coloured from Lua through its
// effect data type, whose draw hook writes its state block, whose change
// issues its command, whose execution writes the kernel's own uniform from
// the command's payload. The callbacks report the interface's edge cases.
#include "PluginTestSupport.h"
#include "tests/Support/PngPixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace KelTest;
using Kel::Test::Count;

namespace {

uint32_t PixelOf(const std::string& path, int x, int y)
{
    return Kel::Test::PngPixel(path, x, y);
}

} // namespace

TEST(PluginDraw, TexturesStateBlocksCommandsAndEffectDataTypesDrawExactPixels)
{
    PluginGame game;
    game.AddPlugin(KEL_PLUGIN_DRAW, "Zolvin_plugin_draw.so");
    game.SetMainFile(R"(
        display.setDefault( "background", 0, 0, 0 )
        local draw = require "plugin.draw"

        -- A 2 x 1 texture of three-byte pixels, blue then yellow, stretched
        -- over 100 x 40 at the top left.
        local tex, own = draw.newTexture( 2, 1, 2, "\0\0\255\255\255\0" )
        print( "texture", tex.filename, own, tex.width, tex.height, tex.requests )
        local filled = display.newRect( 50, 20, 100, 40 )
        filled.fill = { type = "image", filename = tex.filename, baseDir = tex.baseDir }

        -- Another texture, released at once; and a record of the wrong size.
        local spare = draw.newTexture( 1, 1, 1, "\128" )
        print( "spare", spare.filename )
        spare:releaseSelf()
        spare = nil
        print( "size 56", draw.newTexture( 1, 1, 1, "\128", 56 ) )

        print( "install", draw.install() )
        graphics.defineEffect{ category = "filter", name = "tint", dataType = "tint", details = { kind = "plugin" },
            fragment = "uniform P_COLOR vec4 u_PluginColor;\n" ..
                       "P_COLOR vec4 FragmentKernel( P_UV vec2 uv ) { return u_PluginColor; }" }
        local function tinted( x, color )
            local r = display.newRect( x, 80, 40, 40 )
            r.fill.effect = "filter.custom.tint"
            r.fill.effect.color = color
            return r
        end
        local red = tinted( 30, { 1, 0, 0, 1 } )
        local green = tinted( 90, { 0, 1, 0, 1 } )
        print( "read color", red.fill.effect.color )
        print( "bad color", pcall( function() green.fill.effect.color = 5 end ) )

        Runtime:addEventListener( "enterFrame", function( e )
            if e.frame == 2 then
                collectgarbage( "collect" )
            elseif e.frame == 12 then
                -- Released GPU textures go within eight frames.
                print( "finalized at frame 12", draw.finalized() )
                local report, changes, restores = draw.report()
                print( "REPORT\n" .. report .. "END" )
                print( "changes", changes )
                print( "stale renderer", draw.staleRenderer() )
            end
        end )
    )");
    const std::string shot = game.Path() + "/shot.png";
    const Kel::Test::RunResult r =
        Kel::Test::RunZolvin("--headless --frames 14 --size 160x160 --screenshot " + shot + " '" + game.Path() + "'");
    const std::string& out = r.output;
    ASSERT_EQ(0, r.status) << out;

    // Textures: names from 0, the plugin's own context and fields.
    EXPECT_TRUE(Has(out, "texture\tzolvin://exTex_0\ttrue\t2\t1\t")) << out;
    EXPECT_TRUE(Has(out, "spare\tzolvin://exTex_1")) << out;
    EXPECT_TRUE(Has(out, "ERROR: ") && Has(out, "TextureResourceExternal - invalid binary version for callback "
                                                 "structure; size value isn't valid")) << out;
    EXPECT_TRUE(Has(out, "size 56\n")) << "nothing pushed: " << out;
    EXPECT_TRUE(Has(out, "ERROR: Command buffer is full")) << "the huge payload is refused: " << out;
    // The spare one is finalized once, after its release and a collection;
    // the used one once, when the game ends.
    EXPECT_TRUE(Has(out, "finalized at frame 12\t1")) << out;
    EXPECT_EQ(1u, Count(out, "finalize texture 2\n")) << out;
    EXPECT_EQ(1u, Count(out, "finalize texture 1\n")) << out;
    EXPECT_LT(out.find("finalized at frame 12"), out.find("finalize texture 1\n")) << out;

    // Registration and its refusals.
    EXPECT_TRUE(Has(out, "install\ttrue\ttrue\ttrue\tfalse\tfalse")) << out;
    EXPECT_TRUE(Has(out, "read color\t1")) << out;
    EXPECT_TRUE(Has(out, "Error in 'setData()': color needs a table of four numbers")) << out;

    // What the callbacks saw.
    const size_t begin = out.find("REPORT\n"), end = out.find("END", begin);
    ASSERT_NE(std::string::npos, end) << out;
    const std::string report = out.substr(begin, end - begin);
    for (const char* line : { "readSmall=1", "readSize=16", "readMatches=1", "writeEmpty=1", "readBlock0=0",
                              "readNoSize=0", "writerUw=1", "writerW=0", "writerUv=0", "issue0=0", "issueUnknown=0", "issueHuge=0", "version=0",
                              "versionSwapped=-1", "detail0=1", "detailText=kind:plugin", "detailNegative=0",
                              "detailPast=0", "shaderAsRenderer=0", "written=1", "issued=1", "farOffset=0",
                              "tooLong=0", "staleBuffer=0" })
    {
        EXPECT_TRUE(Has(report, std::string(line) + "\n")) << line << "\n" << report;
    }
    EXPECT_FALSE(Has(report, "written=0")) << report;
    EXPECT_TRUE(Has(out, "stale renderer\t0")) << out;

    // The pixels: the texture exactly, and each rectangle in its own colour.
    EXPECT_EQ(0x0000ffu, PixelOf(shot, 10, 20));
    EXPECT_EQ(0xffff00u, PixelOf(shot, 90, 20));
    EXPECT_EQ(0xff0000u, PixelOf(shot, 30, 80));
    EXPECT_EQ(0x00ff00u, PixelOf(shot, 90, 80));
    EXPECT_EQ(0x000000u, PixelOf(shot, 150, 150));
}
