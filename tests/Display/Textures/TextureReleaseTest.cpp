// Releasing textures from a game: releaseSelf and graphics.releaseTextures,
// also from the finalize listeners of the objects drawn into the canvas
// being released (each of those cases once overflowed the C stack or freed
// the canvas's groups under their own finalization, and the player died);
// a released texture's userdata, which still answers releaseSelf and does
// nothing with it; and a texture that Lua still holds when
// graphics.releaseTextures lets go of it, which stays usable until the game
// drops it.
#include "tests/Support/GameFolder.h"
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using Kel::Test::Color;
using Kel::Test::CaseAnswer;
using Kel::Test::GameFolder;
using Kel::Test::HeadlessGame;
using Kel::Test::PixelContent;
using Kel::Test::RunZolvin;

namespace {

struct ListenerCase
{
    const char* listener; // run by each object of the canvas `c` as it is finalized, with the event `e`
    const char* release;  // what releases `c`
};

const ListenerCase kListenerCases[] = {
    {"c:releaseSelf()", "c:releaseSelf()"},
    {"graphics.releaseTextures()", "c:releaseSelf()"},
    {"graphics.releaseTextures('canvas') collectgarbage('collect')", "c:releaseSelf()"},
    {"c:releaseSelf() graphics.releaseTextures() collectgarbage('collect')", "c:releaseSelf()"},
    {"e.target:removeSelf() collectgarbage('collect')", "c:releaseSelf()"},
    {"display.newGroup():insert(e.target) collectgarbage('collect')", "c:releaseSelf()"},
    {"c:releaseSelf()", "graphics.releaseTextures('canvas') c:releaseSelf()"},
};

// Case i: at its first frame a canvas with three rects, drawn into it at
// that frame's render (so they move to its cache); at the second a fourth
// rect, still waiting; at the third the release, and what it left.
std::string ListenerGame()
{
    std::ostringstream main;
    main << "local cases = {\n";
    for (const ListenerCase& c : kListenerCases)
    {
        main << "    { function(e) " << c.listener << " end, function() " << c.release << " end },\n";
    }
    main << R"(}
local i, step, finalized = 1, 0, 0
local function drawInto(canvas, case, size)
    local r = display.newRect(0, 0, size, size)
    r:addEventListener("finalize", function(e)
        finalized = finalized + 1
        case[1](e)
    end)
    canvas:draw(r)
end
Runtime:addEventListener("enterFrame", function()
    local case = cases[i]
    if not case then
        if i == #cases + 1 then
            print("CASES DONE")
            i = i + 1
        end
        return
    end
    step = step + 1
    if step == 1 then
        finalized = 0
        c = graphics.newTexture({ type = "canvas", width = 8, height = 8 })
        name = c.filename
        for k = 1, 3 do drawInto(c, case, 4) end
        c:invalidate()
    elseif step == 2 then
        drawInto(c, case, 2)
    else
        local ok, message = pcall(case[2])
        local shown = display.newImageRect(name, system.VirtualTexturesDirectory, 4, 4)
        print("CASE " .. i .. " " .. (ok and "ok" or ("error " .. tostring(message))) ..
              " finalized " .. finalized .. " released " .. tostring(c.filename == nil) ..
              " gone " .. tostring(shown == nil))
        if shown then shown:removeSelf() end
        i, step = i + 1, 0
    end
end)
)";
    return main.str();
}


TEST(TextureRelease, ReleasesAskedFromTheCanvasObjectsFinalizeListenersEndOnceAndKeepTheGameRunning)
{
    GameFolder game;
    game.Write("config.lua", "application = { content = { width = 32, height = 32 } }\n");
    game.Write("main.lua", ListenerGame());
    const int frames = 3 * (int)(sizeof(kListenerCases) / sizeof(kListenerCases[0])) + 3;
    const Kel::Test::RunResult run =
        RunZolvin("--headless --frames " + std::to_string(frames) + " '" + game.Path() + "'");
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("CASES DONE")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("stack overflow")) << run.output;
    int i = 0;
    for (const ListenerCase& c : kListenerCases)
    {
        SCOPED_TRACE(std::string(c.listener) + " / " + c.release);
        // Every object of the canvas was finalized once, the userdata is
        // empty, and the name finds no texture any more.
        EXPECT_EQ("ok finalized 4 released true gone true", CaseAnswer(run.output, ++i));
    }
}

class ReleasedTextures : public ::testing::Test
{
protected:
    void SetUp() override { KEL_REQUIRE_HEADLESS_GAME(d); }

    HeadlessGame d{32, 32, PixelContent(32, 32)};
};

TEST_F(ReleasedTextures, AnswerReleaseSelfOnlyWhichDoesNothing)
{
    d.WritePNG("red.png", 4, 4, 0xff0000ffu);
    const char* const kinds[] = {
        "{ type = 'image', filename = 'red.png' }",
        "{ type = 'canvas', width = 8, height = 8 }",
        "{ type = 'maskCanvas', width = 8, height = 8 }",
        "{ type = 'capture', width = 8, height = 8 }",
    };
    for (const char* kind : kinds)
    {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(d.Run(std::string("t = graphics.newTexture(") + kind + ") t:releaseSelf()"));
        // The scene's collections drop the engine's reference to the
        // userdata; the game's stays.
        d.RunFrames(40);
        EXPECT_EQ("nil nil nil function 0", d.Results("return t.filename, t.type, t.width, type(t.releaseSelf), "
                                                      "select('#', t:releaseSelf())"));
        EXPECT_EQ("true", d.Eval("pcall(t.releaseSelf, t)"));
    }
}

TEST_F(ReleasedTextures, ATextureTheGameStillHoldsStaysUsableUntilTheGameDropsIt)
{
    ASSERT_TRUE(d.Run(R"(
        display.setDefault("background", 0, 0, 0)
        memoryBefore = system.getInfo("textureMemoryUsed")
        c = graphics.newTexture({ type = "canvas", width = 16, height = 16 })
        name = c.filename
        do
            local unheld = graphics.newTexture({ type = "canvas", width = 16, height = 16 })
            unheldName = unheld.filename
        end
        graphics.releaseTextures()
        -- Only the game's variable holds the canvas now.
        c:setBackground(1, 0, 0)
        c:invalidate()
        shown = display.newImageRect(c.filename, c.baseDir, 16, 16)
        shown.x, shown.y = 8, 8
    )"));
    EXPECT_EQ(Kel::Test::kRed, d.Redraw().At(8, 8));

    // Every method still works on it.
    ASSERT_TRUE(d.Run(R"(
        c:setBackground(0, 0, 1)
        c:invalidate("cache")
    )"));
    EXPECT_EQ(Kel::Test::kBlue, d.Redraw().At(8, 8));
    ASSERT_TRUE(d.Run(R"(
        local square = display.newRect(0, 0, 8, 8)
        square:setFillColor(0, 1, 0)
        c:draw(square)
        c:invalidate()
    )"));
    const Kel::Test::Pixels drawn = d.Redraw();
    EXPECT_EQ(Kel::Test::kGreen, drawn.At(8, 8)) << "the new object, at the canvas centre";
    EXPECT_EQ(Kel::Test::kBlue, drawn.At(1, 1)) << "the background around it";
    EXPECT_EQ("16 16 canvas", d.Results("return c.pixelWidth, c.pixelHeight, c.type"));

    // The texture that nothing held went at the first collection; the held
    // one goes once the game lets go of it.
    ASSERT_TRUE(d.Run("collectgarbage() collectgarbage()"));
    d.RunFrames(2);
    EXPECT_EQ("true", d.Eval("display.newImageRect(unheldName, system.VirtualTexturesDirectory, 4, 4) == nil"));
    EXPECT_EQ("false", d.Eval("c.filename == nil"));
    ASSERT_TRUE(d.Run("shown:removeSelf() shown = nil c = nil collectgarbage() collectgarbage()"));
    d.RunFrames(2);
    EXPECT_EQ("true", d.Eval("display.newImageRect(name, system.VirtualTexturesDirectory, 4, 4) == nil"));
    EXPECT_EQ("true", d.Eval("system.getInfo('textureMemoryUsed') == memoryBefore"))
        << d.Eval("system.getInfo('textureMemoryUsed')") << " then, before: " << d.Eval("memoryBefore");
}

} // namespace
