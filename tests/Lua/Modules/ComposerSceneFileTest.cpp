// Scene files: a scene made with a name is built from its .zkscene file
// before it hears create; the objects are drawn where the file puts them
// and found again by name, tag and group; what the file gets wrong is
// skipped with a warning and the rest is built.
#include "ComposerGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Kel::Test;

namespace {

// The module's create handler stores whatever getObjectByName('hero') answers in HERO_AT_CREATE,
// so a test can tell whether the file's objects were already built when create was heard, and
// whether they are the same objects found afterwards.
constexpr const char kLevelModule[] = R"lua(
local composer = require "composer"
local scene = composer.newScene( "scenes.level1" )
function scene:create( event )
	HERO_AT_CREATE = self:getObjectByName( "hero" )
end
scene:addEventListener( "create", scene )
return scene
)lua";

// Full-opacity RGBA bytes. Yellow is what the fill [1, 1, 0] of the floor and the coins should
// draw, and magenta is what the test expects the crate image to draw.
const Color kYellow(255, 255, 0, 255);
const Color kMagenta(255, 0, 255, 255);

TEST(ComposerSceneFile, BuildsTheObjectsOfTheFile)
{
    HeadlessGame game(100, 100, PixelContent(100, 100), kComposerPrelude);
    KEL_REQUIRE_HEADLESS_GAME(game);
    // The scene name 'scenes.level1' is looked up as scenes/level1.lua and scenes/level1.zkscene,
    // so the directory has to exist before either file is written.
    std::filesystem::create_directories(game.Path() + "/scenes");
    game.Write("scenes/level1.lua", kLevelModule);
    game.WritePNG("crate.png", 16, 16, 0xff00ffff);
    game.Write("scenes/level1.zkscene", R"json({
        "bgColor": [0, 1, 0],
        "gravityX": 1.5, "gravityY": -3,
        "objects": [
            { "type": "rect", "name": "hero", "tag": "solid", "x": 20, "y": 30, "width": 10, "height": 20,
              "fillColor": [1, 0, 0], "strokeColor": [0, 0, 1], "strokeWidth": 2 },
            { "type": "circle", "name": "ball", "tag": "solid", "x": 70, "y": 70, "radius": 8, "fillColor": [0, 0, 1] },
            { "type": "line", "name": "floor", "points": [0, 95, 100, 95], "strokeColor": [1, 1, 0], "strokeWidth": 4 },
            { "type": "text", "name": "title", "text": "Level 1", "fontSize": 12, "x": 50, "y": 10 },
            { "type": "image", "name": "crate", "tag": "solid", "file": "crate.png", "x": 80, "y": 20, "width": 16, "height": 16 },
            { "type": "group", "name": "coins", "x": 40, "y": 50, "objects": [
                { "type": "circle", "tag": "coin", "x": 0, "y": 0, "radius": 3, "fillColor": [1, 1, 0] },
                { "type": "circle", "tag": "coin", "x": 10, "y": 0, "radius": 3, "fillColor": [1, 1, 0] }
            ] }
        ]
    })json");
    // Logged returns the log written while the call runs; a well-formed file must log no warning
    // at all.
    const std::string log = game.Logged("composer.gotoScene('scenes.level1')");
    EXPECT_FALSE(Contains(log, "WARNING")) << log;
    game.RunFrames(2);
    // Each expression runs after the prefix that binds S and HERO. Three records are tagged solid
    // (hero, ball, crate), and getObjectByTag answers hero, the first of them in file order.
    // Giving a gravity marks the scene as using physics.
    game.ExpectAll("S = composer.getScene('scenes.level1')  HERO = S:getObjectByName('hero')", {
        "S:getComposerSceneName() == 'scenes/level1.zkscene'",
        "HERO_AT_CREATE == HERO and HERO.parent == S.view",
        "HERO.x == 20 and HERO.y == 30 and HERO.path.width == 10 and HERO.path.height == 20 and HERO.strokeWidth == 2",
        "S:getObjectByName('ball').path.radius == 8",
        "S:getObjectByName('title').text == 'Level 1' and S:getObjectByName('title').size == 12",
        "#S:getObjectsByTag('solid') == 3 and S:getObjectByTag('solid') == HERO",
        "#S:getObjectsByTag('coin') == 2 and S:getObjectByTag('coin').parent == S:getGroupByName('coins')",
        "S:getGroupByName('hero') == nil and #S:getObjectsByName('nobody') == 0",
        "S:getObjectsByName('crate')[1].width == 16",
        "S._hasPhysics == true",
        "select(1, physics.getGravity()) == 1.5 and select(2, physics.getGravity()) == -3",
        // The background is the view's first child.
        "S.view[1].width == display.actualContentWidth",
    });

    const Pixels px = game.Redraw();
    EXPECT_EQ(kGreen, px.At(5, 50)) << "background";
    EXPECT_EQ(kRed, px.At(20, 30)) << "hero";
    // The hero is 10 wide and centred at x 20, so its fill starts at 15; x 14 lies outside the
    // fill but within the 2-wide stroke.
    EXPECT_EQ(kBlue, px.At(14, 30)) << "hero's stroke";
    EXPECT_EQ(kBlue, px.At(70, 70)) << "ball";
    EXPECT_EQ(kYellow, px.At(50, 95)) << "floor";
    EXPECT_EQ(kMagenta, px.At(80, 20)) << "crate";
    // Coin positions are relative to their group at (40, 50), so the coins sit at x 40 and 50.
    // With radius 3, x 45 is between them and shows the green background.
    EXPECT_EQ(kYellow, px.At(40, 50)) << "first coin";
    EXPECT_EQ(kYellow, px.At(50, 50)) << "second coin";
    EXPECT_EQ(kGreen, px.At(45, 50)) << "between the coins";
}

// Every mistake of a file gives its warning; nothing raises, no global that
// the game did not define is read, and the good records are built.
TEST(ComposerSceneFile, WhatTheFileGetsWrongIsSkippedWithAWarning)
{
    HeadlessGame game;
    // Physics is taken out of both preload and loaded so that it cannot be required, which brings
    // out the gravity warning. The _G metatable raises on any read of an undefined global, with
    // level 2 so the error names the reading line. That is why the checks below reach composer
    // with rawget.
    game.Write("main.lua", std::string(kComposerPrelude) + R"lua(
        package.preload.physics = nil
        package.loaded.physics = nil
        setmetatable( _G, { __index = function( _, key ) error( "read of the undefined global " .. tostring( key ), 2 ) end } )
    )lua");
    std::filesystem::create_directories(game.Path() + "/scenes");
    game.Write("scenes/level1.lua", kLevelModule);
    game.Write("scenes/level1.zkscene", R"json({
        "bgColor": "green",
        "bogus": 1,
        "gravityY": 9.8,
        "objects": [
            { "type": "sprite", "name": "s" },
            { "name": "no type" },
            7,
            { "type": "rect", "name": "hero", "width": 10, "height": 10, "radius": 3, "x": 5 },
            { "type": "rect", "width": "wide", "height": 10 },
            { "type": "circle", "name": "ball", "radius": 5, "fillColor": [1, "red"] },
            { "type": "line", "points": [1, 2, 3] },
            { "type": "image", "file": "missing.png" },
            { "type": "text", "name": "title", "text": 5 },
            { "type": "group", "name": "g", "objects": [ { "type": "blob" }, { "type": "rect", "tag": "t", "width": 1, "height": 1 } ] }
        ]
    })json");
    ASSERT_TRUE(game.Start());
    const std::string log = game.Logged("composer.gotoScene('scenes.level1')");
    // Warnings without the "scene file" prefix get the file's prefix added below. The 'nil' type
    // comes from the record that has no type field.
    const char* const warnings[] = {
        "scene file scenes/level1.zkscene: field 'bgColor' ignored (expected an array of 1 to 4 numbers)",
        "scene file scenes/level1.zkscene: unknown field 'bogus' ignored",
        "scene file scenes/level1.zkscene: gravity ignored: the physics library is not available",
        "unknown object type 'sprite' skipped",
        "unknown object type 'nil' skipped",
        "an object that is not a table skipped",
        "unknown field 'radius' of a rect ignored",
        "field 'width' ignored (expected a number of 0 or more, got wide)",
        "a rect without 'width' skipped",
        "field 'fillColor' ignored (expected an array of 1 to 4 numbers, got a table)",
        "field 'points' ignored (expected an array of an even count (4 or more) of numbers, got a table)",
        "a line without 'points' skipped",
        "image 'missing.png' could not be loaded",
        "field 'text' ignored (expected a string, got 5)",
        "unknown object type 'blob' skipped",
    };
    for (const char* w : warnings)
    {
        // Each warning is only searched for in the log, so their order is not checked.
        EXPECT_TRUE(Contains(log, std::string("WARNING: ") + (Contains(w, "scene file") ? "" : "scene file scenes/level1.zkscene: ") + w))
            << w << "\n" << log;
    }
    game.RunFrames(2);
    // Bad fields are dropped but their records are kept. The hero keeps x 5 despite its stray
    // radius, the ball keeps existing without its fill, and the title falls back to empty text.
    // The rect with a bad width and the sprite are not built, and the group keeps only its good
    // child.
    game.ExpectAll("S = rawget(_G, 'composer').getScene('scenes.level1')", {
        "S:getObjectByName('hero').x == 5 and S:getObjectByName('hero').width == 10",
        "S:getObjectByName('ball') ~= nil and S:getObjectByName('title').text == ''",
        "S:getObjectByTag('t').parent == S:getGroupByName('g')",
        "S:getObjectByName('s') == nil and S._hasPhysics == false",
        "rawget(_G, 'HERO_AT_CREATE') == S:getObjectByName('hero')",
        "rawget(_G, 'composer').getSceneName('current') == 'scenes.level1'",
    });

    // A file that is not JSON: the scene is made without its objects.
    game.Write("scenes/level1.zkscene", "{ objects: [ oops");
    // Run is used here instead of Logged, so a LogCapture collects what is logged over the call
    // and the frames after it.
    LogCapture capture;
    // Removing with true keeps the module but drops the view, so the next gotoScene builds the
    // view again from the broken file.
    game.Run("local c = rawget(_G, 'composer')  c.removeScene('scenes.level1', true)  c.gotoScene('scenes.level1')");
    game.RunFrames(4);
    const std::string bad = capture.Take();
    EXPECT_TRUE(Contains(bad, "WARNING: scene file scenes/level1.zkscene: not loaded:")) << bad;
    // Nothing is built: not even a background, so the view has 0 children, and create finds no
    // hero.
    EXPECT_EQ("true 0", game.Eval("tostring(rawget(_G, 'HERO_AT_CREATE') == nil) .. ' ' .. "
                                  "rawget(_G, 'composer').getScene('scenes.level1').view.numChildren"));
}

} // namespace
