// The orientation a game launches in, from its Info.plist (the supported
// orientations and ContentOrientation) or, in a game folder without one,
// from its build.settings: it shapes the window and the surface, and it is
// what the game reads and the first orientation it turns from.
#include "HostFixture.h"
#include "ProcessHelpers.h"
#include "tests/Support/PngPixels.h"

#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitScreen.h"

#include "Runtime/Runtime.h"

#include "lua.h"

#include <string>

using namespace KelTest;

namespace {

const char kPlistStart[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
const char kPlistEnd[] = "</dict></plist>\n";

std::string Supported(std::initializer_list<const char*> names)
{
    std::string text = "<key>ZolvinViewSupportedInterfaceOrientations</key><array>";
    for (const char* name : names)
    {
        text += std::string("<string>UIInterfaceOrientation") + name + "</string>";
    }
    return text + "</array>";
}

std::string Content(const char* name)
{
    return std::string("<key>ContentOrientation</key><string>UIInterfaceOrientation") + name + "</string>";
}

// What the game reports of itself, one text.
const char kReport[] =
    "return display.contentWidth .. 'x' .. display.contentHeight .. ' ' .. system.orientation .. ' ' .. "
    "system.launchOrientation";

} // anonymous namespace

class LaunchOrientationTest : public HostTest
{
protected:
    std::string Report()
    {
        Lua("REPORT = (function() " + std::string(kReport) + " end)()");
        lua_State* L = fView->GetRuntime()->L();
        lua_getglobal(L, "REPORT");
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return text;
    }

    std::string Window()
    {
        return std::to_string(fView->GetScreenWidth()) + "x" + std::to_string(fView->GetScreenHeight());
    }
};

TEST_F(LaunchOrientationTest, TheInfoPlistOrBuildSettingsShapeTheWindowAndWhatTheGameSees)
{
    struct Case
    {
        const char* what;
        std::string infoPlist;     // the keys; none: no Info.plist
        const char* buildSettings; // null: none
        const char* window;
        const char* seen;
        bool fixed;                // runtime property 0x1
    };
    const Case cases[] = {
        { "nothing said", "", nullptr, "320x480", "320x480 portrait portrait", false },
        { "landscape only", Supported({ "LandscapeRight", "LandscapeLeft" }), nullptr, "480x320",
          "480x320 landscapeRight landscapeRight", false },
        { "the first listed", Supported({ "LandscapeLeft", "LandscapeRight" }), nullptr, "480x320",
          "480x320 landscapeLeft landscapeLeft", false },
        { "portrait listed: the device's stays", Supported({ "LandscapeLeft", "Portrait" }), nullptr, "320x480",
          "320x480 portrait portrait", false },
        { "fixed content", Content("LandscapeRight"), nullptr, "480x320", "480x320 landscapeRight landscapeRight",
          true },
        { "fixed content wins", Supported({ "Portrait" }) + Content("LandscapeLeft"), nullptr, "480x320",
          "480x320 landscapeLeft landscapeLeft", true },
        { "unknown content name", Content("Sideways"), nullptr, "320x480", "320x480 portrait portrait", false },
        { "build.settings", "",
          "settings = { orientation = { default = 'landscapeLeft', supported = { 'landscapeRight', 'landscapeLeft' } } }",
          "480x320", "480x320 landscapeLeft landscapeLeft", true },
        { "build.settings: landscape", "", "settings = { orientation = { default = 'landscape' } }", "480x320",
          "480x320 landscapeRight landscapeRight", true },
        { "build.settings: supported only", "", "settings = { orientation = { supported = { 'landscapeLeft' } } }",
          "480x320", "480x320 landscapeLeft landscapeLeft", true },
        { "build.settings: the plist table wins", "",
          "settings = { orientation = { default = 'landscapeLeft' },\n"
          "  iphone = { plist = { ContentOrientation = 'UIInterfaceOrientationPortrait' } } }",
          "320x480", "320x480 portrait portrait", true },
        { "an Info.plist makes build.settings no matter", Supported({ "Portrait" }),
          "settings = { orientation = { default = 'landscapeLeft' } }", "320x480", "320x480 portrait portrait",
          false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameFolder game;
        CopyRecorder(game);
        if (!c.infoPlist.empty())
        {
            game.Write("Info.plist", kPlistStart + c.infoPlist + kPlistEnd);
        }
        if (c.buildSettings)
        {
            game.Write("build.settings", c.buildSettings);
        }
        Launch(game.Path());
        EXPECT_EQ(c.window, Window());
        EXPECT_EQ(c.seen, Report());
        EXPECT_EQ(c.fixed, fView->GetRuntime()->IsProperty(0x1));
        Shutdown();
    }
}

// The landscape picture stands upright in the landscape window: content
// corners are the window's corners, and a touch lands where it is drawn.
TEST_F(LaunchOrientationTest, ALandscapeGameIsDrawnAndTouchedUpright)
{
    GameFolder game;
    CopyRecorder(game);
    game.Write("build.settings", "settings = { orientation = { default = 'landscapeRight' } }");
    game.Write("main.lua", ReadFile(game.Path() + "/main.lua") + R"lua(
        local red = display.newRect(0, 0, 40, 40) red.anchorX, red.anchorY = 0, 0
        red:setFillColor(1, 0, 0)
        local blue = display.newRect(display.contentWidth, display.contentHeight, 40, 40)
        blue.anchorX, blue.anchorY = 1, 1
        blue:setFillColor(0, 0, 1)
        Runtime:addEventListener("orientation", function(e)
            EVENTS[#EVENTS + 1] = "orientation " .. e.type .. " " .. e.delta
        end)
    )lua");
    Launch(game.Path());
    RunFor(0.1);
    EXPECT_EQ("480x320", Window());
    EXPECT_EQ(0xff0000u, ScreenPixel(5, 5));
    EXPECT_EQ(0x0000ffu, ScreenPixel(475, 315));
    EXPECT_EQ(0x000000u, ScreenPixel(5, 315));

    // The device is held the way the game stands upright: turning it to
    // portrait is a quarter turn.
    Replay("0.05 click 470 20\n0.1 orientation portrait\n");
    RunFor(0.3);
    const std::vector<std::string> touches = EventsStartingWith("touch began");
    ASSERT_EQ(1u, touches.size());
    EXPECT_EQ("touch began 470,20 from 470,20 id 1", touches[0]);
    EXPECT_EQ((std::vector<std::string>{ "orientation portrait 90" }),
              EventsStartingWith("orientation"));
}

// The player's --size holds the window's size: a landscape game in a
// window of a given size keeps that size, its picture scaled into it.
TEST_F(LaunchOrientationTest, AFixedWindowSizeStaysWhatever)
{
    GameFolder game;
    CopyRecorder(game);
    game.Write("build.settings", "settings = { orientation = { default = 'landscapeRight' } }");
    game.Write("config.lua", "application = { content = { width = 320, height = 480, scale = 'letterbox' } }");
    Kel::KitScreen::Configure(960.f, 640.f, 1.f, false, "test", true);
    Launch(game.Path(), 0.0, false); // the screen as configured here
    EXPECT_EQ("960x640", Window());
    EXPECT_EQ("480x320 landscapeRight landscapeRight", Report());
}

// The player's window (here its off-screen picture) for each content size
// of config.lua and launch orientation of build.settings: a landscape game
// has the long side across however config.lua names its sizes; a portrait
// one has the sizes as configured; --size holds.
TEST(LaunchOrientationPlayer, TheWindowHasTheLaunchOrientationsShape)
{
    struct Case
    {
        const char* content;     // width x height of config.lua; null: no config.lua
        const char* orientation; // build.settings' default; null: none
        const char* options;
        int width, height;
    };
    const Case cases[] = {
        { nullptr, nullptr, "", 320, 480 },
        { nullptr, "landscapeRight", "", 480, 320 },
        { "320, height = 480", nullptr, "", 320, 480 },
        { "320, height = 480", "landscapeLeft", "", 480, 320 },
        { "480, height = 320", "landscapeRight", "", 480, 320 },
        { "1440, height = 960", "landscapeRight", "", 1440, 960 },
        { "960, height = 1440", "landscapeLeft", "", 1440, 960 },
        { "1440, height = 960", nullptr, "", 1440, 960 },
        { "1440, height = 960", "portrait", "", 1440, 960 },
        { "960, height = 1440", "portrait", "", 960, 1440 },
        { "1440, height = 960", "landscapeRight", "--size 300x400", 300, 400 },
    };
    for (const Case& c : cases)
    {
        const std::string what = std::string(c.content ? c.content : "no config") + " / " +
                                 (c.orientation ? c.orientation : "no orientation") + " " + c.options;
        SCOPED_TRACE(what);
        GameFolder game;
        game.Write("main.lua", "print( 'CONTENT', display.contentWidth, display.contentHeight )\n");
        if (c.content)
        {
            game.Write("config.lua", std::string("application = { content = { width = ") + c.content + " } }\n");
        }
        if (c.orientation)
        {
            game.Write("build.settings",
                       std::string("settings = { orientation = { default = '") + c.orientation + "' } }\n");
        }
        const std::string shot = game.Path() + "/shot.png";
        const RunResult r =
            RunZolvin("--headless --frames 1 " + std::string(c.options) + " --screenshot " + shot + " " + game.Path());
        ASSERT_EQ(0, r.status) << r.output;
        Kel::Test::PngPixels png;
        ASSERT_TRUE(png.Read(shot));
        EXPECT_EQ(c.width, png.width);
        EXPECT_EQ(c.height, png.height);
    }
}
