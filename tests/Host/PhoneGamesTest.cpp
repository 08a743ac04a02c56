// Small games written for the phone, run unchanged in the player: a
// landscape game (from build.settings, and bundled by the archive tool), a
// second removal of an object, a score table saved with json.encode, a
// scene that asks its own name while its module loads, text in a font file
// without a PostScript name, and a button made from an image sheet.
#include "ProcessHelpers.h"
#include "tests/Support/FontFiles.h"
#include "tests/Support/GameFolder.h"
#include "tests/Support/PngPixels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace KelTest;
using Kel::Test::GameFolder;

namespace {

std::string Screenshot(const GameFolder& game)
{
    return game.Path() + "/shot-" + std::to_string(getpid()) + ".png";
}

// No line of the player's output is an engine error or warning.
::testing::AssertionResult Clean(const RunResult& r)
{
    if (0 != r.status || std::string::npos != r.output.find("ERROR") || std::string::npos != r.output.find("WARNING"))
    {
        return ::testing::AssertionFailure() << "status " << r.status << ":\n" << r.output;
    }
    return ::testing::AssertionSuccess();
}

// A landscape game: red in the content's top left corner, blue in its bottom
// right one, and what it reads of its screen.
void WriteLandscapeGame(const GameFolder& game)
{
    game.Write("build.settings",
               "settings = { orientation = { default = 'landscapeRight', supported = { 'landscapeRight' } } }\n");
    game.Write("config.lua", "application = { content = { width = 320, height = 480, scale = 'letterbox' } }\n");
    game.Write("main.lua", R"lua(
        local W, H = display.contentWidth, display.contentHeight
        local red = display.newRect(20, 20, 40, 40)
        red:setFillColor(1, 0, 0)
        local blue = display.newRect(W - 20, H - 20, 40, 40)
        blue:setFillColor(0, 0, 1)
        print("SCREEN", W, H, system.orientation)
    )lua");
}

} // anonymous namespace

TEST(PhoneGames, ALandscapeGameRunsInALandscapeWindowUpright)
{
    GameFolder game;
    WriteLandscapeGame(game);
    const std::string shot = Screenshot(game);
    const RunResult r = RunZolvin("--headless --frames 3 --screenshot " + shot + " " + game.Path());
    EXPECT_TRUE(Clean(r));
    EXPECT_NE(std::string::npos, r.output.find("SCREEN\t480\t320\tlandscapeRight")) << r.output;
    Kel::Test::PngPixels png;
    ASSERT_TRUE(png.Read(shot));
    EXPECT_EQ(480, png.width);
    EXPECT_EQ(320, png.height);
    EXPECT_EQ(0xff0000u, png.At(5, 5));
    EXPECT_EQ(0x0000ffu, png.At(474, 314));
    EXPECT_EQ(0x000000u, png.At(474, 5));

    // --size is the window's: the same picture, twice as large.
    const RunResult sized = RunZolvin("--headless --frames 3 --size 960x640 --screenshot " + shot + " " + game.Path());
    EXPECT_TRUE(Clean(sized));
    ASSERT_TRUE(png.Read(shot));
    EXPECT_EQ(960, png.width);
    EXPECT_EQ(640, png.height);
    EXPECT_EQ(0xff0000u, png.At(10, 10));
    EXPECT_EQ(0x0000ffu, png.At(949, 629));
}

// The archive tool writes the orientation of build.settings, and the
// entries of its iphone.plist table, into the bundle's Info.plist.
TEST(PhoneGames, ABundledLandscapeGameKeepsItsOrientation)
{
    GameFolder game;
    WriteLandscapeGame(game);
    game.Write("build.settings",
               "settings = {\n"
               "  orientation = { default = 'landscapeRight', supported = { 'landscapeRight' } },\n"
               "  iphone = { plist = { CFBundleDisplayName = 'Sideways', UIBackgroundModes = { 'audio' } } },\n"
               "}\n");
    GameFolder out;
    const std::string bundle = out.Path() + "/Sideways.app";
    const std::string tool = std::string(KEL_BINARY_DIR) + "/bin/zolvin-archive";
    ASSERT_EQ(0, system((tool + " bundle '" + game.Path() + "' '" + bundle + "'").c_str()));
    FILE* plist = fopen((bundle + "/Info.plist").c_str(), "r");
    ASSERT_NE(nullptr, plist);
    char text[4096] = {};
    fread(text, 1, sizeof text - 1, plist);
    fclose(plist);
    const std::string info = text;
    for (const char* entry : {
             "<key>ContentOrientation</key>\n\t<string>UIInterfaceOrientationLandscapeRight</string>",
             "<key>ZolvinViewSupportedInterfaceOrientations</key>\n\t<array>\n"
             "\t\t<string>UIInterfaceOrientationLandscapeRight</string>\n\t</array>",
             "<key>CFBundleDisplayName</key>\n\t<string>Sideways</string>",
             "<key>UIBackgroundModes</key>\n\t<array>\n\t\t<string>audio</string>\n\t</array>" })
    {
        EXPECT_NE(std::string::npos, info.find(entry)) << entry << "\nin:\n" << info;
    }

    const std::string shot = Screenshot(out);
    const RunResult r = RunZolvin("--headless --frames 3 --screenshot " + shot + " '" + bundle + "'");
    EXPECT_TRUE(Clean(r));
    EXPECT_NE(std::string::npos, r.output.find("SCREEN\t480\t320\tlandscapeRight")) << r.output;
    EXPECT_EQ(0x0000ffu, Kel::Test::PngPixel(shot, 474, 314));
}

// Objects removed twice, and the children of a group removed in the same
// frame: nothing to say, nothing stops.
TEST(PhoneGames, RemovingTwiceLeavesNoErrorLine)
{
    GameFolder game;
    game.Write("main.lua", R"lua(
        local r = display.newRect(100, 100, 20, 20)
        r:removeSelf()
        r:removeSelf()
        local g = display.newGroup()
        local child = display.newRect(g, 0, 0, 10, 10)
        g:removeSelf()
        child:removeSelf()
        display.remove(child)
        local later = display.newRect(10, 10, 5, 5)
        local frames = 0
        Runtime:addEventListener("enterFrame", function()
            frames = frames + 1
            if frames == 2 then later:removeSelf() end
            if frames == 40 then
                -- Long collected: the table is inert, as a game checks it.
                display.remove(later)
                if later.removeSelf then later:removeSelf() end
                print("DONE", frames)
            end
        end)
    )lua");
    const RunResult r = RunZolvin("--headless --frames 45 " + game.Path());
    EXPECT_TRUE(Clean(r));
    EXPECT_NE(std::string::npos, r.output.find("DONE\t40")) << r.output;
}

// A score table saved with json.encode and read back in a second run.
TEST(PhoneGames, AScoreTableSavedWithJsonEncodeIsReadBack)
{
    GameFolder game;
    game.Write("main.lua", R"lua(
        local json = require "json"
        local path = system.pathForFile("scores.json", system.DocumentsDirectory)
        local file = io.open(path, "r")
        if file then
            local scores = json.decode(file:read("*a"))
            file:close()
            print("READ", scores[1].name, scores[1].score, scores[2].name, scores[2].score)
            os.remove(path)
        else
            file = io.open(path, "w")
            file:write(json.encode({ { name = "ann", score = 120 }, { name = "bo", score = 95 } }))
            file:close()
            print("WROTE", json.encode({ best = 120 }))
        end
    )lua");
    const RunResult first = RunZolvin("--headless --frames 1 " + game.Path());
    EXPECT_TRUE(Clean(first));
    EXPECT_NE(std::string::npos, first.output.find("WROTE\t{\"best\":120}\n")) << first.output;
    const RunResult second = RunZolvin("--headless --frames 1 " + game.Path());
    EXPECT_TRUE(Clean(second));
    EXPECT_NE(std::string::npos, second.output.find("READ\tann\t120\tbo\t95\n")) << second.output;
}

// A scene module that asks composer for the current scene while it loads
// hears its own name.
TEST(PhoneGames, ASceneLoadingKnowsItIsTheCurrentOne)
{
    GameFolder game;
    const char* const kScene =
        "local composer = require 'composer'\n"
        "print('LOADING', ..., composer.getSceneName('current'), composer.getSceneName('previous'))\n"
        "return composer.newScene()\n";
    game.Write("title.lua", kScene);
    game.Write("level1.lua", kScene);
    game.Write("main.lua", "local composer = require 'composer'\n"
                           "composer.gotoScene('title')\n"
                           "timer.performWithDelay(100, function() composer.gotoScene('level1') end)\n");
    const RunResult r = RunZolvin("--headless --frames 10 " + game.Path());
    EXPECT_TRUE(Clean(r));
    EXPECT_NE(std::string::npos, r.output.find("LOADING\ttitle\ttitle\tnil\n")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("LOADING\tlevel1\tlevel1\ttitle\n")) << r.output;
}

// Text in the game's own font file, which carries no PostScript name.
TEST(PhoneGames, AFontFileWithoutAPostScriptNameIsFound)
{
    GameFolder game;
    const std::string mono = Kel::Test::InstalledFontFile("DejaVu Sans Mono");
    ASSERT_FALSE(mono.empty()) << "fonts-dejavu-core is needed (tools/setup.sh installs it)";
    ASSERT_TRUE(Kel::Test::WriteRenamedFont(mono, game.Path() + "/Typewriter.ttf", "KelTyp", true));
    game.Write("main.lua", R"lua(
        local own = display.newText("iiiiiiii", 160, 100, "Typewriter.ttf", 20)
        local system = display.newText("iiiiiiii", 160, 200, native.systemFont, 20)
        print("WIDER", own.width > system.width + 20)
    )lua");
    const RunResult r = RunZolvin("--headless --frames 1 " + game.Path());
    EXPECT_TRUE(Clean(r));
    EXPECT_NE(std::string::npos, r.output.find("WIDER\ttrue")) << r.output;
}

// widget.newButton{ defaultFile = sheet } reads the sheet's first frame (the
// frame index it passes is no number): the button is drawn from the sheet
// and answers a click.
TEST(PhoneGames, AButtonMadeFromAnImageSheet)
{
    GameFolder game;
    // Two frames of 40 x 40: green, then yellow.
    game.WritePNG("buttons.png", 80, 40, [](int x, int) { return x < 40 ? 0x00ff00ffu : 0xffff00ffu; });
    game.Write("main.lua", R"lua(
        local widget = require "widget"
        local sheet = graphics.newImageSheet("buttons.png", { width = 40, height = 40, numFrames = 2 })
        local button = widget.newButton{
            defaultFile = sheet, width = 80, height = 80,
            onRelease = function() print("PRESSED") end,
        }
        button.x, button.y = 160, 240
    )lua");
    game.Write("events.txt", "0.1 click 160 240\n");
    const std::string shot = Screenshot(game);
    const RunResult r = RunZolvin("--headless --frames 20 --events " + game.Path() + "/events.txt --screenshot " + shot
                                  + " " + game.Path());
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("given an invalid frameIndex")) << "the phone's warning: " << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("ERROR")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("PRESSED")) << r.output;
    EXPECT_EQ(0x00ff00u, Kel::Test::PngPixel(shot, 160, 240));
    EXPECT_EQ(0x00ff00u, Kel::Test::PngPixel(shot, 125, 205));
    EXPECT_EQ(0x000000u, Kel::Test::PngPixel(shot, 115, 195));
}

// The scenes example: a landscape window, and its Play button leads to the
// play scene (whose Menu button stands where the menu had only its
// background).
TEST(PhoneGames, TheScenesExampleChangesScenesInLandscape)
{
    GameFolder out;
    const std::string game = std::string(KEL_SOURCE_DIR) + "/examples/scenes";
    const std::string menu = Screenshot(out);
    RunResult r = RunZolvin("--headless --frames 30 --screenshot " + menu + " " + game);
    EXPECT_EQ(0, r.status) << r.output;
    out.Write("events.txt", "0.3 click 240 170\n");
    const std::string play = out.Path() + "/play.png";
    r = RunZolvin("--headless --frames 90 --events " + out.Path() + "/events.txt --screenshot " + play + " " + game);
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_EQ(std::string::npos, r.output.find("ERROR")) << r.output;

    Kel::Test::PngPixels before, after;
    ASSERT_TRUE(before.Read(menu));
    ASSERT_TRUE(after.Read(play));
    EXPECT_EQ(480, before.width);
    EXPECT_EQ(320, before.height);
    EXPECT_EQ(0x191e2du, before.At(25, 30)) << "the background";
    EXPECT_EQ(0x595972u, after.At(25, 30)) << "the Menu button";
}
