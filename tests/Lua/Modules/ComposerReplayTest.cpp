// The scene manager in games run by the zolvin player, with input and
// memory warnings replayed from an events file: taps during a scene change
// reach nothing, a modal overlay swallows taps outside its view, and a
// memory warning frees the oldest hidden scene.
#include "ComposerGame.h"

#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Kel::Test;

namespace {

// A scene whose view is a rectangle (RECTS[name] = { x, y, width, height },
// else the whole content) that prints its taps; it also prints its show
// events.
constexpr const char kTapScene[] = R"lua(
local composer = require "composer"
local name = ...
local scene = composer.newScene()
function scene:create( event )
	local r = RECTS and RECTS[name] or { display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight }
	local rect = display.newRect( self.view, r[1], r[2], r[3], r[4] )
	rect:addEventListener( "tap", function( e )
		print( "TAP " .. name .. " " .. e.x .. "," .. e.y )
		return true
	end )
end
function scene:show( event )
	print( "SHOW " .. name .. " " .. event.phase .. " " .. system.getTimer() )
end
scene:addEventListener( "create", scene )
scene:addEventListener( "show", scene )
return scene
)lua";

constexpr const char kRuntimeListeners[] = R"lua(
composer = require "composer"
Runtime:addEventListener( "tap", function( e ) print( "RUNTIME tap" ) end )
Runtime:addEventListener( "touch", function( e ) print( "RUNTIME touch " .. e.phase ) end )
)lua";

// The game time (ms) printed after the text.
double ShownAt(const std::string& output, const std::string& text)
{
    const size_t at = output.find(text);
    return std::string::npos == at ? -1.0 : atof(output.c_str() + at + text.size());
}

// Whether the lines come in this order in the output.
::testing::AssertionResult InOrder(const std::string& output, std::initializer_list<const char*> lines)
{
    size_t at = 0;
    for (const char* line : lines)
    {
        const size_t found = output.find(line, at);
        if (std::string::npos == found)
        {
            return ::testing::AssertionFailure() << "'" << line << "' (in order) missing in:\n" << output;
        }
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

TEST(ComposerReplay, ATapDuringASceneChangeReachesNothing)
{
    GameFolder game;
    game.Write("menu.lua", kTapScene);
    game.Write("level.lua", kTapScene);
    game.Write("main.lua", std::string(kRuntimeListeners) + R"lua(
        composer.gotoScene( "menu" )
        timer.performWithDelay( 100, function()
            composer.gotoScene( "level", { effect = "fade", time = 1000 } )
        end )
    )lua");
    // During the fade out (0.6 s), during the fade in (1.6 s), after (3 s).
    game.Write("events.txt", "0.6 click 50 60\n1.6 click 50 60\n3.0 click 70 80\n");
    const RunResult r = RunZolvin("--headless --frames 110 --events " + game.Path() + "/events.txt " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_TRUE(InOrder(r.output, { "SHOW menu did", "SHOW level will", "SHOW level did", "RUNTIME touch began",
                                    "RUNTIME touch ended", "TAP level 70,80" }));
    // The fade out ends after the first click, the fade in after the second.
    EXPECT_GT(ShownAt(r.output, "SHOW level will "), 600.0) << r.output;
    EXPECT_GT(ShownAt(r.output, "SHOW level did "), 1600.0) << r.output;
    EXPECT_EQ(1u, Count(r.output, "TAP ")) << r.output;
    EXPECT_EQ(2u, Count(r.output, "RUNTIME touch")) << r.output;
    EXPECT_EQ(0u, Count(r.output, "RUNTIME tap")) << r.output;
}

TEST(ComposerReplay, AModalOverlaySwallowsTapsOutsideItsView)
{
    GameFolder game;
    game.Write("menu.lua", kTapScene);
    game.Write("pause.lua", kTapScene);
    game.Write("main.lua", std::string(kRuntimeListeners) + R"lua(
        RECTS = { pause = { 160, 240, 100, 100 } }
        composer.gotoScene( "menu" )
        timer.performWithDelay( 100, function()
            composer.showOverlay( "pause", { isModal = true } )
        end )
        timer.performWithDelay( 1000, function()
            print( "HIDE" )
            composer.hideOverlay()
        end )
    )lua");
    // Outside the overlay's view, on it, and outside once it is gone.
    game.Write("events.txt", "0.5 click 20 20\n0.7 click 160 240\n1.5 click 20 30\n");
    const RunResult r = RunZolvin("--headless --frames 60 --events " + game.Path() + "/events.txt " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_TRUE(InOrder(r.output, { "SHOW pause did", "TAP pause 160,240", "HIDE", "RUNTIME touch began",
                                    "RUNTIME touch ended", "TAP menu 20,30" }));
    EXPECT_EQ(2u, Count(r.output, "TAP ")) << r.output;
    EXPECT_EQ(2u, Count(r.output, "RUNTIME touch")) << "touches under a modal overlay are swallowed\n" << r.output;
}

TEST(ComposerReplay, AMemoryWarningDestroysTheOldestHiddenView)
{
    GameFolder game;
    WriteScenes(game, { "a", "b", "c" });
    game.Write("main.lua", std::string(kComposerPrelude) + R"lua(
        composer.isDebug = true
        composer.gotoScene( "a" )
        timer.performWithDelay( 200, function() composer.gotoScene( "b" ) end )
        timer.performWithDelay( 400, function() composer.gotoScene( "c" ) end )
        Runtime:addEventListener( "memoryWarning", function()
            local a = composer.loadedScenes.a
            print( "KEPT " .. tostring( a ~= nil ) .. " VIEW " .. tostring( a and a.view ) )
        end )
        timer.performWithDelay( 1500, function() composer.gotoScene( "a" ) end )
    )lua");
    game.Write("events.txt", "1.0 memorywarning\n");
    const RunResult r = RunZolvin("--headless --frames 60 --events " + game.Path() + "/events.txt " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_TRUE(InOrder(r.output, {
        "SCENE a create", "SCENE b create", "SCENE c create", "SCENE c show did",
        "COMPOSER: \nAuto-purging scene: a due to low memory. If you want to disable auto-purging on low memory, set "
        "composer.recycleOnLowMemory to false.\n\n",
        "SCENE a destroy", "KEPT true VIEW nil",
        "SCENE c hide will", "SCENE a create", "SCENE a show did" }));
    EXPECT_EQ(1u, Count(r.output, "SCENE b destroy") + Count(r.output, "SCENE a destroy")) << r.output;
    EXPECT_EQ(1u, Count(r.output, "SCENE b create")) << r.output;
}

// A scene that starts physics in its module's main chunk and stops it in
// its hide "will", as some games do: its create gives a box a body, its
// show "did" sets the box moving, and its hide "will" tells how far it went.
constexpr const char kPhysicsScene[] = R"lua(
local composer = require "composer"
local physics = require "physics"
local name = ...
print( "RUN " .. name )
physics.start()
physics.setGravity( 0, 0 )
local scene = composer.newScene()
function scene:create( event )
	self.box = display.newRect( self.view, 40, 40, 10, 10 )
	physics.addBody( self.box, "dynamic" )
end
function scene:show( event )
	if event.phase == "did" then
		self.box:setLinearVelocity( 90, 0 )
		print( "SHOW " .. name )
	end
end
function scene:hide( event )
	if event.phase == "will" then
		print( "LEFT " .. name .. ( self.box.x > 45 and " moved" or " still" ) )
		physics.stop()
	end
end
scene:addEventListener( "create", scene )
scene:addEventListener( "show", scene )
scene:addEventListener( "hide", scene )
return scene
)lua";

// Each scene and overlay finds the world its own module started: the one it
// replaces stops its world in hide "will", before the next module runs.
// Two rounds of scenes (their modules run again, as recycling unloads the
// scenes left), then overlays in turn.
TEST(ComposerReplay, PhysicsStartedByEachSceneModuleOverTwoRounds)
{
    GameFolder game;
    for (const char* name : { "level1", "level2", "pop1", "pop2" })
    {
        game.Write(std::string(name) + ".lua", kPhysicsScene);
    }
    game.Write("menu.lua", "return require( 'composer' ).newScene()\n");
    game.Write("main.lua", R"lua(
        local composer = require "composer"
        composer.recycleOnSceneChange = true
        local steps = {
            function() composer.gotoScene( "level1" ) end,
            function() composer.gotoScene( "level2", "fade", 100 ) end,
            function() composer.gotoScene( "level1", { effect = "slideLeft", time = 100 } ) end,
            function() composer.gotoScene( "level2" ) end,
            function() composer.gotoScene( "menu" ) end,
            function() composer.showOverlay( "pop1" ) end,
            function() composer.showOverlay( "pop2", { effect = "fade", time = 100 } ) end,
            function() composer.showOverlay( "pop1" ) end,
            function() composer.showOverlay( "pop2" ) end,
            function() composer.hideOverlay() end,
        }
        for i, step in ipairs( steps ) do
            timer.performWithDelay( 400 * i, step )
        end
    )lua");
    const RunResult r = RunZolvin("--headless --frames 140 " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_TRUE(InOrder(r.output, {
        "RUN level1", "SHOW level1", "LEFT level1 moved", "RUN level2", "SHOW level2", "LEFT level2 moved",
        "RUN level1", "SHOW level1", "LEFT level1 moved", "RUN level2", "SHOW level2", "LEFT level2 moved",
        "RUN pop1", "SHOW pop1", "LEFT pop1 moved", "RUN pop2", "SHOW pop2", "LEFT pop2 moved",
        "RUN pop1", "SHOW pop1", "LEFT pop1 moved", "RUN pop2", "SHOW pop2", "LEFT pop2 moved" }));
    EXPECT_EQ(8u, Count(r.output, "SHOW ")) << r.output;
    EXPECT_EQ(0u, Count(r.output, " still")) << r.output;
    EXPECT_EQ(0u, Count(r.output, "ERROR")) << r.output;
    EXPECT_EQ(0u, Count(r.output, "attempt to")) << r.output;
}

// The player's screenshot in the middle of a slideLeft: the new scene's
// left edge is where outQuad puts it after the time the game reports.
TEST(ComposerReplay, AScreenshotMidWayThroughSlideLeft)
{
    const int W = 160, H = 120;
    GameFolder game;
    WriteScenes(game, { "a", "b" });
    game.Write("config.lua", "application = { " + PixelContent(W, H) + " }\n");
    game.Write("main.lua", std::string(kComposerPrelude) + R"lua(
        COLORS = { a = { 1, 0, 0 }, b = { 0, 0, 1 } }
        composer.gotoScene( "a" )
        timer.performWithDelay( 100, function()
            local t0 = system.getTimer()
            composer.gotoScene( "b", { effect = "slideLeft", time = 900 } )
            Runtime:addEventListener( "enterFrame", function( e )
                print( string.format( "ELAPSED %.17g", e.time - t0 ) )
            end )
        end )
    )lua");
    const std::string shot = game.Path() + "/shot.png";
    const RunResult r = RunZolvin("--headless --frames 20 --screenshot " + shot + " " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    const size_t last = r.output.rfind("ELAPSED ");
    ASSERT_NE(std::string::npos, last) << r.output;
    const double elapsed = atof(r.output.c_str() + last + 8);
    ASSERT_GT(elapsed, 200);
    ASSERT_LT(elapsed, 700);
    const double bx = OutQuad(elapsed, 900, W, -W);
    PngPixels png;
    ASSERT_TRUE(png.Read(shot));
    ASSERT_EQ(W, png.width);
    for (int y : { 2, H / 2, H - 2 })
    {
        EXPECT_EQ(0xff0000u, png.At((int)bx - 2, y)) << "a, left of b's edge at " << bx;
        EXPECT_EQ(0x0000ffu, png.At((int)bx + 2, y)) << "b, right of its edge at " << bx;
        EXPECT_EQ(0xff0000u, png.At(0, y));
        EXPECT_EQ(0x0000ffu, png.At(W - 1, y));
    }
}

} // namespace
