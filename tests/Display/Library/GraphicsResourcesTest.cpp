// graphics.newMask, newGradient, newImageSheet, newOutline, newTexture,
// releaseTextures and getFontMetrics run from Lua on a real display.
#include "tests/Support/HeadlessGame.h"

#include "Display/Scene/Display.h"
#include "Display/Textures/TextureFactory.h"
#include "Lua/FilePath.h"
#include "Renderer/Renderer.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using Kel::Test::Color;
using Kel::Test::HeadlessGame;
using Kel::Test::Outcome;
using Kel::Test::PixelContent;
using Kel::Test::Pixels;
using Kel::Test::kBlack;
using Kel::Test::kGreen;
using Kel::Test::kRed;
using Kel::Test::kWhite;

namespace
{

// A game on a 64 x 64 display whose content units are its pixels.
class GraphicsResources : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    // Content is 64 x 64 on a 64 x 64 display, so content coordinates in the Lua below are the
    // same numbers as the pixel coordinates read back with ReadPixels.
    HeadlessGame d{64, 64, PixelContent(64, 64)};
};

TEST_F(GraphicsResources, AMaskPathFromLuaCutsTheObjectItIsSetOn)
{
    // The mask's left half (x < 16) is white and its right half black. Spread over the 32 x 32
    // rect centred at (32, 32), which covers x 16 to 48, the cut falls at x 32. Pixel 22 keeps the
    // rect's white fill and pixel 42 shows the black background.
    d.WritePNG("mask.png", 32, 32, [](int x, int) { return x < 16 ? 0xffffffffu : 0x000000ffu; });
    ASSERT_TRUE(d.Run("m = graphics.newMask('mask.png'); r = display.newRect(32, 32, 32, 32); r:setMask(m)"));
    // The mask is read back as a Kel::FilePath userdata so its stored name and base directory can
    // be checked. The pointer stays usable after the pop because the global m still holds the
    // userdata, and popping first keeps the stack balanced if an assertion returns early.
    lua_getglobal(d.L(), "m");
    const Kel::FilePath* path = Kel::FilePath::ToFilePath(d.L(), -1);
    lua_pop(d.L(), 1);
    ASSERT_NE(nullptr, path);
    EXPECT_STREQ("mask.png", path->GetFileName());
    EXPECT_EQ(0, path->GetBaseDirectory()) << "the resource directory";
    // Nothing is drawn until frames run, so the pixels are read only after RunFrames.
    d.RunFrames();
    Pixels px = d.ReadPixels();
    EXPECT_EQ(kWhite, px.At(22, 32));
    EXPECT_EQ(kBlack, px.At(42, 32));
}

TEST_F(GraphicsResources, AGradientIsAPaintTableThatDrawsFromColor1ToColor2)
{
    // The asserts check that the gradient table keeps the very colour tables it was given
    // (compared by identity, not by value) and sets no graphicsCompatibility key.
    ASSERT_TRUE(d.Run(R"(
        c1, c2 = { 1, 0, 0 }, { 0, 0, 1 }
        g = graphics.newGradient(c1, c2, 'down')
        assert(g.type == 'gradient' and g.color1 == c1 and g.color2 == c2 and g.direction == 'down')
        assert(g.graphicsCompatibility == nil)
        r = display.newRect(32, 32, 64, 64)
        r.fill = g
    )"));
    d.RunFrames();
    Pixels px = d.ReadPixels();
    // With 'down', color1 (red) is at the top and color2 (blue) at the bottom. Rows 1 and 62 sit
    // near the ends, so loose bounds leave room for interpolation instead of demanding pure red or
    // blue.
    const Color top = px.At(32, 1), bottom = px.At(32, 62);
    EXPECT_TRUE(top.r > 230 && top.b < 25) << top;
    EXPECT_TRUE(bottom.b > 230 && bottom.r < 25) << bottom;
}

TEST_F(GraphicsResources, ImageSheetFramesDrawAndTraceTheirOwnPixels)
{
    // Frame 1 solid red; frame 2 green only in its top-left 2 x 2 corner.
    d.WritePNG("sheet.png", 8, 4, [](int x, int y) {
        // Sheet columns 0 to 3 are frame 1 and columns 4 to 7 are frame 2. Frame 2's green corner
        // is sheet x 4 to 5 and y 0 to 1.
        if (x < 4) return 0xff0000ffu;
        return (x < 6 && y < 2) ? 0x00ff00ffu : 0x00000000u;
    });
    ASSERT_TRUE(d.Run(R"(
        s = graphics.newImageSheet('sheet.png', { width = 4, height = 4, numFrames = 2 })
        r = display.newRect(32, 32, 32, 32)
        r.fill = { type = 'image', sheet = s, frame = 2 }
        o2 = graphics.newOutline(1, s, 2)
        o1 = graphics.newOutline(1, s, 0)
        whole = graphics.newOutline(0.5, 'sheet.png')
    )"));
    d.RunFrames();
    Pixels px = d.ReadPixels();
    // Frame 2 is stretched from 4 x 4 pixels onto the 32 x 32 rect spanning 16 to 48, which is 8
    // content units a pixel. Its 2 x 2 corner covers 16 to 32, so (20, 20) is green and (44, 44)
    // falls on transparent pixels over the black background.
    EXPECT_EQ(kGreen, px.At(20, 20)) << "frame 2's opaque corner";
    EXPECT_EQ(kBlack, px.At(44, 44)) << "frame 2's clear part";

    // Outlines: flat {x1, y1, x2, y2, ...} in the frame's pixels. Frame 2's
    // blob is the 2 x 2 corner (four corners); frame 0 counts as frame 1
    // (all 4 x 4); the file form traces the whole sheet, where frame 1's
    // square and frame 2's corner touch.
    const char* bounds = R"(
        local function box(o)
            local x0, y0, x1, y1 = math.huge, math.huge, -math.huge, -math.huge
            for i = 1, #o, 2 do
                x0, x1 = math.min(x0, o[i]), math.max(x1, o[i])
                y0, y1 = math.min(y0, o[i + 1]), math.max(y1, o[i + 1])
            end
            return x0 .. ',' .. y0 .. ',' .. x1 .. ',' .. y1
        end
        return #o2 .. ' ' .. box(o2) .. ' ' .. box(o1) .. ' ' .. box(whole)
    )";
    // Frame 2's corner is reported in frame-local pixels as 0 to 2, giving 8 numbers for its four
    // corners. The whole-sheet trace reaches x 6 because the green corner starts at x 4, where the
    // red square ends, and the two join into one shape.
    ASSERT_EQ(0, luaL_dostring(d.L(), bounds)) << lua_tostring(d.L(), -1);
    EXPECT_STREQ("8 0,0,2,2 0,0,4,4 0,0,6,4", lua_tostring(d.L(), -1));
    // Clears the string left by luaL_dostring so later Lua calls start from an empty stack.
    lua_settop(d.L(), 0);

    // A frame past the sheet is an argument error, never a read past the
    // frame list.
    const Outcome past = d.TryExpression("graphics.newOutline(1, s, 3)");
    // find matches a substring, so the chunk-name prefix that Lua puts in front of the message
    // does not matter.
    EXPECT_NE(std::string::npos, past.error.find("bad argument #3 to 'newOutline' (frame 3 is past the sheet's 2 frames)"))
        << past.error;
}

TEST_F(GraphicsResources, NewTexturesLiveWithoutLuaReferencesAndDraw)
{
    // Every texture below is a local, so only the filenames and baseDirs copied into the global
    // names can reach them after the chunk returns.
    d.WritePNG("red.png", 4, 4, [](int, int) { return 0xff0000ffu; });
    ASSERT_TRUE(d.Run(R"(
        local img = graphics.newTexture{ type = 'image', filename = 'red.png' }
        local canvas = graphics.newTexture{ type = 'canvas', width = 16, height = 16 }
        local mask = graphics.newTexture{ type = 'maskCanvas', pixelWidth = 256, pixelHeight = 128 }
        local cap = graphics.newTexture{ type = 'capture', width = 16, height = 16 }
        local big = graphics.newTexture{ type = 'canvas', width = 100000, height = 8 }
        local cap2 = graphics.newTexture{ type = 'capture', width = 8, height = 8 }
        assert(img.type == 'image' and canvas.type == 'canvas' and mask.type == 'canvas' and cap.type == 'capture')

        -- Each kind counts its own names.
        local function number(t) return tonumber(t.filename:match('_(%d+)$')) end
        assert(canvas.filename:match('^zolvin://FBOgo_%d+$') and cap.filename:match('^zolvin://FBOcap_%d+$'))
        assert(number(mask) == number(canvas) + 1 and number(big) == number(canvas) + 2)
        assert(number(cap2) == number(cap) + 1)

        -- Pixel sizes alone give the content size; a size past the largest
        -- texture is clamped in pixels only.
        assert(mask.width == 256 and mask.height == 128 and mask.pixelWidth == 256 and mask.pixelHeight == 128)
        assert(canvas.pixelWidth == 16 and big.width == 100000)
        bigPixels = big.pixelWidth

        -- Only names are kept: the textures live on without Lua's references.
        names = { img = { img.filename, img.baseDir }, canvas = { canvas.filename, canvas.baseDir },
                  cap = { cap.filename, cap.baseDir } }
        canvas:draw(display.newRect(0, 0, 16, 16))
        canvas:invalidate()
        top = display.newRect(16, 44, 16, 8); top.fill = { 1, 0, 0 }
        bottom = display.newRect(16, 52, 16, 8); bottom.fill = { 0, 1, 0 }
        cap:newCaptureEvent(16, 48)
    )"));
    // big asked for 100000 content units on this 1:1 display. Its pixelWidth must equal the
    // renderer's largest texture size, while its width stays at 100000.
    EXPECT_EQ(std::to_string(d.Display().GetRenderer()->GetMaxTextureSize()), d.Eval("bigPixels"));
    // Collecting now, with the Lua locals out of scope, proves the textures are kept by the
    // factory and not by Lua's references.
    ASSERT_TRUE(d.Run("collectgarbage(); collectgarbage()"));
    // These frames carry out the queued canvas draw and the capture, which the second chunk then
    // shows by name.
    d.RunFrames();

    // Draw: the image as it is, the square rendered into the canvas, and
    // the screen under the capture marker (red over green).
    ASSERT_TRUE(d.Run(R"(
        local function paint(n) return { type = 'image', filename = n[1], baseDir = n[2] } end
        display.newRect(8, 8, 16, 16).fill = paint(names.img)
        display.newRect(24, 8, 16, 16).fill = paint(names.canvas)
        display.newRect(48, 48, 16, 16).fill = paint(names.cap)
    )"));
    d.RunFrames();
    Pixels px = d.ReadPixels();
    EXPECT_EQ(kRed, px.At(8, 8));
    // The canvas drew a default white 16 x 16 rect that fills all of it, so its paint shows white
    // at (24, 8).
    EXPECT_EQ(kWhite, px.At(24, 8));
    // The capture is 16 x 16 around (16, 48) and covers y 40 to 56. Its top half is the red rect
    // (y 40 to 48) and its bottom half is the green one (y 48 to 56). Shown at (48, 48), y 44
    // lands in the red part and y 53 in the green part.
    EXPECT_EQ(kRed, px.At(48, 44));
    EXPECT_EQ(kGreen, px.At(48, 53));
}

TEST_F(GraphicsResources, ReleaseTexturesDropsOnlyTheNamedTypeAndShownTexturesKeepDrawing)
{
    d.WritePNG("red.png", 4, 4, [](int, int) { return 0xff0000ffu; });
    ASSERT_TRUE(d.Run(R"(
        local img = graphics.newTexture{ type = 'image', filename = 'red.png' }
        local textures = { img, graphics.newTexture{ type = 'canvas', width = 8, height = 8 },
                           graphics.newTexture{ type = 'capture', width = 8, height = 8 },
                           graphics.newTexture{ type = 'capture', width = 8, height = 8 } }
        names = {}
        for i, t in ipairs(textures) do names[i] = t.filename end
        display.newRect(32, 32, 16, 16).fill = { type = 'image', filename = img.filename, baseDir = img.baseDir }
    )"));
    Kel::TextureFactory& factory = d.Display().GetTextureFactory();
    // Builds one digit per name, in the order image, canvas, capture, capture, with 1 where the
    // factory still retains that texture.
    auto retained = [&] {
        std::string text;
        for (int i = 1; i <= 4; ++i)
        {
            text += factory.IsRetained(d.Eval(("names[" + std::to_string(i) + "]").c_str()).c_str()) ? "1" : "0";
        }
        return text;
    };
    EXPECT_EQ("1111", retained());
    // Only the two captures, entries 3 and 4, are dropped.
    ASSERT_TRUE(d.Run("graphics.releaseTextures('capture')"));
    EXPECT_EQ("1100", retained());
    ASSERT_TRUE(d.Run("graphics.releaseTextures({ type = 'canvas' })"));
    EXPECT_EQ("1000", retained());
    // A type field that is not a string releases every kind, including the image.
    ASSERT_TRUE(d.Run("graphics.releaseTextures({ type = 42 })")) << "no string type: everything";
    EXPECT_EQ("0000", retained());

    ASSERT_TRUE(d.Run("collectgarbage(); collectgarbage()"));
    d.Invalidate();
    d.RunFrames();
    // The rect's paint was built from the image's name while the image was still retained, so
    // releasing the name does not take the texture from the paint.
    EXPECT_EQ(kRed, d.ReadPixels().At(32, 32)) << "the shown image lives on in its paint";
}

TEST_F(GraphicsResources, FontMetricsAreInContentUnits)
{
    // An unknown font name still gives a full metrics table, the same as nil with a size.
    ASSERT_TRUE(d.Run(R"(
        m = graphics.getFontMetrics('no such font', 20)
        big = graphics.getFontMetrics(nil, 40)
        names = {}
        for k in pairs(m) do names[#names + 1] = k end
        table.sort(names)
        names = table.concat(names, ' ')
    )"));
    EXPECT_EQ("ascent descent height leading", d.Eval("names"));
    // Eval returns the Lua result as text, hence "true". Descent is negative, so ascent minus
    // descent is the full height.
    EXPECT_EQ("true", d.Eval("m.ascent > 0 and m.descent < 0 and math.abs(m.height - (m.ascent - m.descent)) < 1e-3"));
    EXPECT_EQ("true", d.Eval("math.abs(big.ascent / m.ascent - 2) < 0.15")) << "twice the size, twice as tall";
}

// A game on a 128 x 128 display of 64 x 64 content: two pixels a content
// unit, content scale 0.5.
class GraphicsResourcesAtHalfScale : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    // 64 content units on 128 pixels: each content size doubles when it becomes pixels.
    HeadlessGame d{128, 128, PixelContent(64, 64)};
};

TEST_F(GraphicsResourcesAtHalfScale, TextureSizesInContentUnitsBecomePixels)
{
    // The canvas's 100 x 100 becomes 200 x 200 pixels. wide keeps its given pixelWidth of 64 but
    // its height of 10 doubles to 20. The capture's 16 x 8 becomes 32 x 16.
    ASSERT_TRUE(d.Run(R"(
        local canvas = graphics.newTexture{ type = 'canvas', width = 100, height = 100 }
        local wide = graphics.newTexture{ type = 'canvas', width = 10, height = 10, pixelWidth = 64 }
        local cap = graphics.newTexture{ type = 'capture', width = 16, height = 8 }
        sizes = table.concat({ canvas.pixelWidth, canvas.pixelHeight, wide.pixelWidth, wide.pixelHeight,
                               cap.pixelWidth, cap.pixelHeight }, ' ')
    )"));
    // A given pixel width wins over the content width's pixels.
    EXPECT_EQ("200 200 64 20 32 16", d.Eval("sizes"));
}

// Every function's arguments: results, raised errors and logged lines.
TEST_F(GraphicsResources, ArgumentsOfTheResourceFunctions)
{
    d.WritePNG("red.png", 4, 4, [](int, int) { return 0xff0000ffu; });
    // The 4 x 4 image split into 2 x 2 frames gives exactly 4 frames, which the frame-range cases
    // below test against.
    ASSERT_TRUE(d.Run("s = graphics.newImageSheet('red.png', { width = 2, height = 2, numFrames = 4 })"));
    struct Case
    {
        // "userdata", "table" or "nil" is what lua_typename names the first result.
        const char* call;
        const char* result; // type of the first result, "" when it raises
        const char* message; // part of the error or of the log, "" for none
    } cases[] = {
        {"graphics.newMask('a.png')", "userdata", ""},
        {"graphics.newMask(12)", "userdata", ""},
        {"graphics.newMask(nil)", "nil", ""},
        {"graphics.newMask({})", "nil", ""},
        {"graphics.newGradient('x', {}, 'down')", "", "bad argument #1 to 'newGradient' (table expected, got string)"},
        {"graphics.newGradient({}, nil, 'down')", "", "bad argument #2 to 'newGradient' (table expected, got nil)"},
        {"graphics.newGradient({}, {}, {})", "", "bad argument #3 to 'newGradient' (string expected, got table)"},
        {"graphics.newOutline('x', 'red.png')", "", "bad argument #1 to 'newOutline' (number expected, got string)"},
        {"graphics.newOutline(1, 'missing.png')", "nil", "Failed to find image"},
        {"graphics.newOutline(1, {}, 1)", "nil", ""},
        {"graphics.newOutline(1, s, 4)", "table", ""},
        {"graphics.newOutline(1, s, -1e300)", "table", ""},
        {"graphics.newOutline(0/0, s, 1)", "", "bad argument #1 to 'newOutline' (finite number expected, got nan)"},
        {"graphics.newOutline(1, s, 1e300)", "", "bad argument #3 to 'newOutline' (frame 2147483647 is past"},
        {"graphics.newOutline(1, s, 5)", "", "bad argument #3 to 'newOutline' (frame 5 is past the sheet's 4 frames)"},
        {"graphics.newTexture(5)", "nil", "ERROR: [string \"return graphics.newTexture(5)\"]:1: display.newTexture() requires a table\n"},
        {"graphics.newTexture({})", "nil", "display.newTexture() requires type field in parameters table\n"},
        {"graphics.newTexture({ type = 'video' })", "nil", "display.newTexture() unrecognized type\n"},
        {"graphics.newTexture({ type = 'canvas' })", "nil", "display.newTexture() requires valid width and height\n"},
        {"graphics.newTexture({ type = 'maskCanvas', width = 8, height = -1 })", "nil", "requires valid width and height"},
        {"graphics.newTexture({ type = 'capture', width = 0, height = 8 })", "nil", "requires valid width and height"},
        {"graphics.newTexture({ type = 'capture', pixelWidth = 8, pixelHeight = 8 })", "nil", "requires valid width and height"},
        {"graphics.newTexture({ type = 'canvas', width = 1e300, height = 0/0 })", "nil", "requires valid width and height"},
        {"graphics.newTexture({ type = 'capture', width = 1/0, height = 4 })", "userdata", ""},
        {"graphics.newTexture({ type = 'canvas', width = 4, height = 4, pixelWidth = -1e300, pixelHeight = 1e300 })",
         "userdata", ""},
        {"graphics.newTexture({ type = 'image' })", "", "bad 'filename' to 'newTexture' (string expected, got nil)"},
        {"graphics.newTexture({ type = 'image', filename = 'missing.png' })", "nil", "Failed to find image"},
        {"graphics.newTexture({ type = 'image', filename = 'red.png', isMask = 1 })", "userdata", ""},
        {"graphics.releaseTextures('nonsense')", "nil", ""},
        {"graphics.getFontMetrics({})", "table", ""},
    };
    // Each call runs in its own pcall, with standard output captured as the log.
    for (const Case& c : cases)
    {
        const Outcome outcome = d.TryExpression(c.call);
        // A case that expects a result returns normally, so its message is searched for in the
        // log. A case that raises is matched against the error text.
        const std::string& text = *c.result ? outcome.log : outcome.error;
        EXPECT_EQ(c.result, outcome.result) << c.call << ": " << outcome.error;
        EXPECT_NE(std::string::npos, text.find(c.message)) << c.call << " gave: " << text;
        // An empty message is found in any text, so a case without one must separately show it
        // logged nothing.
        if (!*c.message)
        {
            EXPECT_EQ("", outcome.log) << c.call;
        }
    }
}

} // namespace
