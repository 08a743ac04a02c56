// The device turns while a game runs: to an orientation the game supports,
// the window (or the off-screen picture), its surface and the content turn
// with it and the game hears "orientation" and then "resize"; to any other,
// the game hears "orientation" only. Seen from the game (what it reads, its
// events, where touches land) and in its pictures.
#include "HostFixture.h"
#include "ProcessHelpers.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunCommand.h"
#include "tests/Support/VirtualDisplay.h"

#include "platform/ios/ZolvinView.h"

#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
}

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace KelTest;
using Kel::Test::CommandText;
using Strings = std::vector<std::string>;

namespace {

// Red in the content's top left corner, blue in its bottom right one (the
// game moves it there again on resize), and a record of what it hears.
const char kTurningGame[] = R"lua(
EVENTS = {}
local function add( text ) EVENTS[#EVENTS + 1] = text; print( "EVENT " .. text ) end
function SCREEN()
    return string.format( "%dx%d actual %dx%d pixels %dx%d %s", display.contentWidth, display.contentHeight,
        display.actualContentWidth, display.actualContentHeight, display.pixelWidth, display.pixelHeight,
        system.orientation )
end
local red = display.newRect( 0, 0, 40, 40 )
red.anchorX, red.anchorY = 0, 0
red:setFillColor( 1, 0, 0 )
local blue = display.newRect( display.contentWidth, display.contentHeight, 40, 40 )
blue.anchorX, blue.anchorY = 1, 1
blue:setFillColor( 0, 0, 1 )
Runtime:addEventListener( "resize", function()
    blue.x, blue.y = display.contentWidth, display.contentHeight
    add( "resize " .. SCREEN() )
end )
Runtime:addEventListener( "orientation", function( e ) add( "orientation " .. e.type .. " " .. e.delta ) end )
Runtime:addEventListener( "touch", function( e )
    if e.phase == "began" then add( string.format( "touch %d,%d", e.x, e.y ) ) end
    return true
end )
print( "START " .. SCREEN() )
)lua";

const char kConfig[] = "application = { content = { width = 320, height = 480, scale = 'letterbox' } }\n";

std::string Settings(const char* launch, const char* supported)
{
    return std::string("settings = { orientation = { default = '") + launch + "', supported = { " + supported +
           " } } }\n";
}

} // anonymous namespace

class InterfaceTurnTest : public HostTest
{
protected:
    std::string Window()
    {
        return std::to_string(fView->GetScreenWidth()) + "x" + std::to_string(fView->GetScreenHeight());
    }

    std::string Screen()
    {
        Lua("SCREEN_NOW = SCREEN()");
        lua_State* L = fView->GetRuntime()->L();
        lua_getglobal(L, "SCREEN_NOW");
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return text;
    }

    // The events recorded since the last call.
    Strings NewEvents()
    {
        const Strings all = Events();
        Strings fresh(all.begin() + (long)std::min(fSeen, all.size()), all.end());
        fSeen = all.size();
        return fresh;
    }

    size_t fSeen = 0;
};

TEST_F(InterfaceTurnTest, TheWindowAndTheContentTurnToSupportedOrientationsOnly)
{
    GameFolder game;
    game.Write("main.lua", kTurningGame);
    game.Write("config.lua", kConfig);
    game.Write("build.settings", Settings("portrait", "'portrait', 'landscapeRight', 'landscapeLeft'"));
    Launch(game.Path());
    RunFor(0.1);
    EXPECT_EQ("320x480", Window());
    EXPECT_EQ("320x480 actual 320x480 pixels 320x480 portrait", Screen());
    EXPECT_EQ(0xff0000u, ScreenPixel(5, 5));
    EXPECT_EQ(0x0000ffu, ScreenPixel(315, 475));
    EXPECT_EQ(Strings{}, NewEvents());

    struct Step
    {
        const char* script;
        const char* window;
        const char* screen;
        Strings events;
        int blueX, blueY; // where the content's bottom right corner is drawn
    };
    const Step steps[] = {
        { "0.05 orientation landscapeRight\n0.1 click 470 10\n", "480x320",
          "480x320 actual 480x320 pixels 320x480 landscapeRight",
          { "orientation landscapeRight -90", "resize 480x320 actual 480x320 pixels 320x480 landscapeRight",
            "touch 470,10" },
          475, 315 },
        // Not supported: heard, nothing turns.
        { "0.05 orientation portraitUpsideDown\n0.1 click 470 10\n", "480x320",
          "480x320 actual 480x320 pixels 320x480 portraitUpsideDown",
          { "orientation portraitUpsideDown -90", "touch 470,10" }, 475, 315 },
        // The other landscape: the same shape, so no resize.
        { "0.05 orientation landscapeLeft\n", "480x320", "480x320 actual 480x320 pixels 320x480 landscapeLeft",
          { "orientation landscapeLeft -90" }, 475, 315 },
        { "0.05 orientation faceUp\n", "480x320", "480x320 actual 480x320 pixels 320x480 faceUp",
          { "orientation faceUp 0" }, 475, 315 },
        { "0.05 orientation portrait\n0.1 click 10 470\n", "320x480",
          "320x480 actual 320x480 pixels 320x480 portrait",
          { "orientation portrait 0", "resize 320x480 actual 320x480 pixels 320x480 portrait", "touch 10,470" },
          315, 475 },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.script);
        Replay(step.script);
        RunFor(0.3);
        EXPECT_EQ(step.window, Window());
        EXPECT_EQ(step.screen, Screen());
        EXPECT_EQ(step.events, NewEvents());
        // The content stands upright in the window, corner to corner.
        EXPECT_EQ(0xff0000u, ScreenPixel(5, 5));
        EXPECT_EQ(0x0000ffu, ScreenPixel(step.blueX, step.blueY));
        EXPECT_EQ(0x000000u, ScreenPixel(5, step.blueY));
        EXPECT_EQ(0x000000u, ScreenPixel(step.blueX, 5));
    }
}

// A game that listens only to resize still turns, and the display's whole
// scaling follows it: letterbox bars across the long side of the content.
TEST_F(InterfaceTurnTest, ALetterboxedGameKeepsItsContentWholeAcrossTheTurn)
{
    GameFolder game;
    game.Write("main.lua", R"lua(
        EVENTS = {}
        local back = display.newRect( display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight )
        back:setFillColor( 0, 1, 0 )
        Runtime:addEventListener( "resize", function()
            back.x, back.y = display.contentCenterX, display.contentCenterY
            back.width, back.height = display.contentWidth, display.contentHeight
            EVENTS[#EVENTS + 1] = string.format( "resize %dx%d actual %.1fx%.1f", display.contentWidth,
                display.contentHeight, display.actualContentWidth, display.actualContentHeight )
        end )
    )lua");
    // 300 x 500 content, 500 / 480 units a pixel: 288 pixels across the
    // content's short side, a bar of 16 on either side of it.
    game.Write("config.lua", "application = { content = { width = 300, height = 500, scale = 'letterbox' } }\n");
    game.Write("build.settings", Settings("portrait", "'portrait', 'landscapeLeft'"));
    Launch(game.Path());
    RunFor(0.1);
    EXPECT_EQ(0x000000u, ScreenPixel(10, 240));
    EXPECT_EQ(0x00ff00u, ScreenPixel(20, 240));
    EXPECT_EQ(0x00ff00u, ScreenPixel(299, 240));
    EXPECT_EQ(0x000000u, ScreenPixel(310, 240));
    Replay("0.05 orientation landscapeLeft\n");
    RunFor(0.3);
    EXPECT_EQ("480x320", Window());
    EXPECT_EQ(Strings{ "resize 500x300 actual 500.0x333.3" }, Events());
    // The bars now run along the top and the bottom.
    EXPECT_EQ(0x000000u, ScreenPixel(240, 10));
    EXPECT_EQ(0x00ff00u, ScreenPixel(240, 20));
    EXPECT_EQ(0x00ff00u, ScreenPixel(240, 299));
    EXPECT_EQ(0x000000u, ScreenPixel(240, 310));
    EXPECT_EQ(0x00ff00u, ScreenPixel(2, 160));
    EXPECT_EQ(0x00ff00u, ScreenPixel(477, 160));
}

// The player off screen: its screenshot has the turned picture's size and
// the content upright in it; a window of a fixed size turns too.
TEST(InterfaceTurnPlayer, TheScreenshotFollowsTheTurn)
{
    struct Case
    {
        const char* what;
        const char* settings;
        const char* options;
        int frames; // 30 a second; the turn comes at 0.3 s
        int width, height;
    };
    const Case cases[] = {
        { "before the turn", "'portrait', 'landscapeRight'", "", 3, 320, 480 },
        { "after the turn", "'portrait', 'landscapeRight'", "", 30, 480, 320 },
        { "not supported", "'portrait'", "", 30, 320, 480 },
        { "a fixed size", "'portrait', 'landscapeRight'", "--size 640x960", 30, 960, 640 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.Write("main.lua", kTurningGame);
        game.Write("config.lua", kConfig);
        game.Write("build.settings", Settings("portrait", c.settings));
        game.Write("events.txt", "0.3 orientation landscapeRight\n");
        const std::string shot = game.Path() + "/shot.png";
        const RunResult r = RunZolvin("--headless " + std::string(c.options) + " --frames " + std::to_string(c.frames) +
                                      " --events " + game.Path() + "/events.txt --screenshot " + shot + " " +
                                      game.Path());
        ASSERT_EQ(0, r.status) << r.output;
        Kel::Test::PngPixels png;
        ASSERT_TRUE(png.Read(shot));
        EXPECT_EQ(c.width, png.width);
        EXPECT_EQ(c.height, png.height);
        EXPECT_EQ(0xff0000u, png.At(5, 5));
        EXPECT_EQ(0x0000ffu, png.At(c.width - 5, c.height - 5));
        EXPECT_EQ(0x000000u, png.At(5, c.height - 5));
        const bool turned = c.width > c.height;
        EXPECT_EQ(turned ? 1u : 0u, Count(r.output, "EVENT resize")) << r.output;
    }
}

// In a window on an X server: the window itself takes the new shape, and
// shows the content upright in it.
TEST(InterfaceTurnPlayer, TheWindowTakesTheNewShape)
{
    if (0 != system("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1"))
    {
        GTEST_SKIP() << "needs xdotool and ImageMagick's import";
    }
    Kel::Test::VirtualDisplay server("800x800x24");
    if (!server.IsRunning())
    {
        GTEST_SKIP() << "Xvfb did not start";
    }
    GameFolder game;
    game.Write("main.lua", kTurningGame);
    game.Write("config.lua", kConfig);
    const std::string title = "ZolvinTurnTest" + std::to_string(getpid());
    game.Write("Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>CFBundleDisplayName</key><string>" + title + "</string>"
                             "<key>ZolvinViewSupportedInterfaceOrientations</key><array>"
                             "<string>UIInterfaceOrientationPortrait</string>"
                             "<string>UIInterfaceOrientationLandscapeRight</string></array></dict></plist>\n");
    game.Write("events.txt", "1.0 orientation landscapeRight\n");
    const std::string x = "DISPLAY=" + server.Display() + " ";
    Background run({ "--events", game.Path() + "/events.txt", game.Path() }, { "DISPLAY=" + server.Display() });
    ASSERT_TRUE(run.WaitFor("EVENT resize", 20.0)) << run.Output();
    const std::string window = CommandText(x + "timeout 20 xdotool search --sync --name " + title + " | head -1");
    ASSERT_FALSE(window.empty()) << run.Output();
    // The window system may take a moment to carry out the new size.
    std::string geometry;
    for (int i = 0; i < 50 && std::string::npos == geometry.find("480x320"); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        geometry = CommandText(x + "xdotool getwindowgeometry " + window);
    }
    EXPECT_NE(std::string::npos, geometry.find("Geometry: 480x320")) << geometry;
    const std::string shot = game.Path() + "/window.png";
    Kel::Test::PngPixels png;
    bool upright = false;
    for (int i = 0; i < 50 && !upright; ++i)
    {
        CommandText(x + "import -window " + window + " png:" + shot);
        upright = png.Read(shot) && 480 == png.width && 0xff0000u == png.At(5, 5) && 0x0000ffu == png.At(475, 315);
        if (!upright)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(upright) << png.width << "x" << png.height;
    EXPECT_EQ(0, run.Stop(SIGTERM, 20.0)) << run.Output();
}
