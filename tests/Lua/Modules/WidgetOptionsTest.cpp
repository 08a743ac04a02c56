// The button-like controls' own options, frames and listeners, as games
// pass them: each game runs in the player, its controls drawn from a sheet
// of its own whose frames each have one colour (written by the test), and
// driven by replayed taps, drags and holds. The tests read back what the
// game printed and, from the screenshot, that each frame is drawn where and
// at the size it should be.
#include "WidgetGame.h"

#include "tests/Support/InkMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Kel::Test;

namespace {

const uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kYellow = 0xffff00, kMagenta = 0xff00ff,
               kCyan = 0x00ffff, kWhite = 0xffffff, kOrange = 0xff8000, kPurple = 0x8000ff, kSky = 0x0080ff,
               kBlack = 0x000000;

// How far a drawn colour may be from the frame's.
const int kNear = 12;

// A frame of a test sheet: its size and its pixels (0xRRGGBBAA).
struct Swatch
{
    int width, height;
    std::function<uint32_t(int, int)> rgba;
};

Swatch Solid(int w, int h, uint32_t rgb)
{
    return { w, h, [rgb](int, int) { return rgb << 8 | 0xff; } };
}

// The left half of one colour, the right half of another.
Swatch Halves(int w, int h, uint32_t left, uint32_t right)
{
    return { w, h, [w, left, right](int x, int) { return (x < w / 2 ? left : right) << 8 | 0xff; } };
}

// A border of thickness t, clear inside.
Swatch Ring(int w, int h, uint32_t rgb, int t)
{
    return { w, h, [w, h, rgb, t](int x, int y) {
                return (x < t || y < t || x >= w - t || y >= h - t) ? (rgb << 8 | 0xff) : 0u;
            } };
}

// Writes the frames side by side into the PNG file name, each in a border
// of 2 pixels of its own edge, so that a frame drawn stretched keeps its
// colour to its edges; answers the Lua expression of the sheet.
std::string WriteSheet(const GameFolder& game, const std::string& name, const std::vector<Swatch>& frames)
{
    std::vector<int> left;
    int width = 0, height = 0;
    std::string lua = "graphics.newImageSheet( '" + name + "', { frames = {";
    for (const Swatch& f : frames)
    {
        left.push_back(width);
        lua += " { x = " + std::to_string(width + 2) + ", y = 2, width = " + std::to_string(f.width) +
               ", height = " + std::to_string(f.height) + " },";
        width += f.width + 4;
        height = std::max(height, f.height + 4);
    }
    game.WritePNG(name, width, height, [&](int x, int y) -> uint32_t {
        size_t i = 0;
        while (i + 1 < left.size() && x >= left[i + 1])
        {
            ++i;
        }
        const Swatch& f = frames[i];
        if (y >= f.height + 4)
        {
            return 0;
        }
        const int fx = std::min(std::max(x - left[i] - 2, 0), f.width - 1);
        const int fy = std::min(std::max(y - 2, 0), f.height - 1);
        return f.rgba(fx, fy);
    });
    return lua + " } } )";
}

using Played = WidgetPlay;

// Runs the game of main.lua on a 320 x 480 screen of as many pixels, with
// the replayed events, for the frames (1/30 s each); then its screenshot.
Played Play(const GameFolder& game, const std::string& main, const std::string& events, int frames,
            const std::string& content = "width = 320, height = 480")
{
    return PlayWidgetGame(game, "application = { content = { " + content + " } }\n", main, events, frames);
}

// The lines the game printed that begin with the tag and a tab, without
// them, joined by "|".
std::string Said(const std::string& output, const std::string& tag)
{
    std::string said;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind(tag + "\t", 0) == 0)
        {
            said += (said.empty() ? "" : "|") + line.substr(tag.size() + 1);
        }
    }
    return said;
}

// The box [x0, x1) x [y0, y1) is drawn in rgb: the pixels one inside each
// corner are of that colour, the pixels just outside the middle of each
// side are not.
::testing::AssertionResult Box(const PngPixels& s, int x0, int y0, int x1, int y1, uint32_t rgb)
{
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const int inside[4][2] = { { x0 + 1, y0 + 1 }, { x1 - 2, y0 + 1 }, { x0 + 1, y1 - 2 }, { x1 - 2, y1 - 2 } };
    const int outside[4][2] = { { x0 - 1, cy }, { x1, cy }, { cx, y0 - 1 }, { cx, y1 } };
    std::string wrong;
    for (const auto& p : inside)
    {
        if (!Near(s.At(p[0], p[1]), rgb, kNear))
        {
            wrong += " inside (" + std::to_string(p[0]) + "," + std::to_string(p[1]) + ") is " + Hex(s.At(p[0], p[1]));
        }
    }
    for (const auto& p : outside)
    {
        if (Near(s.At(p[0], p[1]), rgb, kNear))
        {
            wrong += " outside (" + std::to_string(p[0]) + "," + std::to_string(p[1]) + ") is it too";
        }
    }
    if (wrong.empty())
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "box " << x0 << "," << y0 << " to " << x1 << "," << y1 << " of " << Hex(rgb)
                                         << ":" << wrong;
}

// The middle of the white ink in [x0, x1) x [y0, y1), in tenths of a pixel.
std::pair<int, int> WhiteInkMiddle(const PngPixels& s, int x0, int y0, int x1, int y1)
{
    const InkMask ink = InkMaskIn(x0, y0, x1, y1, [&](int x, int y) { return Near(s.At(x, y), kWhite, 60); });
    return { ink.left * 10 + ink.width * 5, ink.top * 10 + ink.height * 5 };
}

// What a game says about a touch event of a control.
const char* const kSay = "local function say( ... ) print( ... ) end\n";

} // namespace

// A button whose default image cannot be found: the image is warned about
// once, the over image shows while the finger is down, and the release is
// reported.
TEST(WidgetButton, MissingDefaultImageLeavesTheOverImageWorking)
{
    GameFolder game;
    game.WritePNG("over.png", 80, 40, kGreen << 8 | 0xff);
    const Played p = Play(game, std::string(kSay) + R"LUA(
local widget = require( "widget" )
widget.newButton( { x = 160, y = 100, defaultFile = "missing.png", overFile = "over.png",
	onPress = function() say( "B", "press" ) end, onRelease = function() say( "B", "release" ) end } )
)LUA",
                          "0.1 down 1 150 95\n0.2 up 1 150 95\n0.5 down 1 150 95\n", 30);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ("press|release|press", Said(p.run.output, "B")) << p.run.output;
    EXPECT_EQ(1u, Count(p.run.output, "Failed to find image 'missing.png'")) << p.run.output;
    EXPECT_EQ(0u, Count(p.run.output, "attempt to")) << p.run.output;
    EXPECT_TRUE(Box(p.screen, 120, 80, 200, 120, kGreen)) << "pressed";
}

// A button that disables itself in its own onPress: the release still ends
// the press and frees the touch, so the next touch reaches what is under it.
TEST(WidgetButton, DisabledInItsOwnPressLetsTheTouchGo)
{
    GameFolder game;
    const Played p = Play(game, std::string(kSay) + R"LUA(
local widget = require( "widget" )
widget.newButton( { shape = "rect", x = 100, y = 100, width = 100, height = 40,
	fillColor = { default = { 1, 0, 0 }, over = { 0, 1, 0 } },
	onPress = function( e ) say( "B", "press" ); e.target:setEnabled( false ) end,
	onRelease = function() say( "B", "release" ) end } )
local other = display.newRect( 240, 300, 60, 60 )
other:setFillColor( 0, 0, 1 )
other:addEventListener( "touch", function( e ) say( "O", e.phase ) return true end )
)LUA",
                          "0.1 down 1 100 100\n0.2 up 1 100 100\n0.3 down 1 240 300\n0.4 up 1 240 300\n"
                          "0.5 down 1 100 100\n0.6 up 1 100 100\n",
                          25);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ("press", Said(p.run.output, "B"));
    EXPECT_EQ("began|ended", Said(p.run.output, "O"));
    EXPECT_TRUE(Box(p.screen, 50, 80, 150, 120, kRed)) << "at rest";
}

// The hand-over of a touch from a button to its scroll view (takeFocus):
// the button's press ends as a cancelled touch, without a release.
TEST(WidgetButton, TouchTakenByItsScrollViewEndsThePress)
{
    GameFolder game;
    const Played p = Play(game, std::string(kSay) + R"LUA(
local widget = require( "widget" )
local view = widget.newScrollView( { left = 0, top = 0, width = 320, height = 300, scrollHeight = 1000,
	hideBackground = true, hideScrollBar = true } )
local button = widget.newButton( { shape = "rect", x = 160, y = 150, width = 100, height = 40,
	fillColor = { default = { 1, 0, 0 }, over = { 0, 1, 0 } },
	onRelease = function() say( "B", "release" ) end,
	onEvent = function( e )
		say( "B", e.phase )
		if e.phase == "moved" and math.abs( e.y - e.yStart ) > 10 then view:takeFocus( e ) end
	end } )
view:insert( button )
timer.performWithDelay( 1500, function()
	local b = button.contentBounds
	say( "AT", math.floor( ( b.xMin + b.xMax ) / 2 ), math.floor( ( b.yMin + b.yMax ) / 2 ), select( 2, view:getContentPosition() ) < 0 )
end )
)LUA",
                          "0.1 down 1 160 150\n0.2 move 1 160 145\n0.3 move 1 160 120\n0.4 move 1 160 100\n"
                          "0.8 move 1 160 100\n0.9 up 1 160 100\n",
                          60);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ("began|moved|moved|cancelled", Said(p.run.output, "B")) << p.run.output;
    const std::string at = Said(p.run.output, "AT");
    int x = 0, y = 0;
    char moved[8] = "";
    ASSERT_EQ(3, std::sscanf(at.c_str(), "%d\t%d\t%7s", &x, &y, moved)) << p.run.output;
    EXPECT_STREQ("true", moved) << "the view scrolled";
    EXPECT_TRUE(Near(p.screen.At(x, y), kRed, kNear)) << "at rest: " << Hex(p.screen.At(x, y));
}

// A button's options drawn as asked: a polygon, the frames of the game's
// sheet at their own size, nine slices whose corners and edges keep the
// size of their frames, and an embossed label.
TEST(WidgetButton, ShapesFramesSlicesAndEmbossAreDrawnAsAsked)
{
    GameFolder game;
    const std::string sheet = WriteSheet(game, "parts.png",
                                         { Solid(60, 30, kGreen), Solid(60, 30, kBlue),
                                           // The nine slices: corners 16, edges 8 long.
                                           Solid(16, 16, kRed), Solid(8, 16, kGreen), Solid(16, 16, kBlue),
                                           Solid(16, 8, kYellow), Solid(8, 8, kMagenta), Solid(16, 8, kCyan),
                                           Solid(16, 16, kOrange), Solid(8, 16, kPurple), Solid(16, 16, kSky) });
    const Played p = Play(game, "local sheet = " + sheet + "\n" + R"LUA(
local widget = require( "widget" )
widget.newButton( { shape = "polygon", vertices = { 0, -40, 40, 40, -40, 40 }, x = 80, y = 70,
	fillColor = { default = { 1, 0, 0 }, over = { 0, 1, 0 } } } )
widget.newButton( { sheet = sheet, defaultFrame = 1, overFrame = 2, x = 240, y = 70 } )
widget.newButton( { sheet = sheet, topLeftFrame = 3, topMiddleFrame = 4, topRightFrame = 5,
	middleLeftFrame = 6, middleFrame = 7, middleRightFrame = 8,
	bottomLeftFrame = 9, bottomMiddleFrame = 10, bottomRightFrame = 11, x = 160, y = 200, width = 160, height = 80 } )
for i, emboss in ipairs{ true, false } do
	widget.newButton( { textOnly = true, label = "Emboss", fontSize = 28, emboss = emboss, x = 160, y = 260 + 70 * i,
		labelColor = { default = { 1, 0, 0 }, over = { 1, 0, 0 } } } )
end
)LUA",
                          "", 3);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    const PngPixels& s = p.screen;
    // The triangle: its base is filled, its bounding box's top corners not.
    EXPECT_TRUE(Near(s.At(80, 105), kRed, kNear));
    EXPECT_TRUE(Near(s.At(80, 40), kRed, kNear));
    EXPECT_FALSE(Near(s.At(48, 38), kRed, kNear));
    EXPECT_FALSE(Near(s.At(112, 38), kRed, kNear));
    // The default frame at its own 60 by 30.
    EXPECT_TRUE(Box(s, 210, 55, 270, 85, kGreen));
    // The slices round the 160 by 80 body from 80,160 to 240,240.
    const struct { int x0, y0, x1, y1; uint32_t rgb; } kSlices[] = {
        { 80, 160, 96, 176, kRed },     { 96, 160, 224, 176, kGreen },  { 224, 160, 240, 176, kBlue },
        { 80, 176, 96, 224, kYellow },  { 96, 176, 224, 224, kMagenta }, { 224, 176, 240, 224, kCyan },
        { 80, 224, 96, 240, kOrange },  { 96, 224, 224, 240, kPurple }, { 224, 224, 240, 240, kSky },
    };
    for (const auto& c : kSlices)
    {
        EXPECT_TRUE(Box(s, c.x0, c.y0, c.x1, c.y1, c.rgb));
    }
    // Embossed, the red label has light and dark copies beside it: pixels
    // of other hues than red.
    auto copies = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
        {
            for (int x = 60; x < 260; ++x)
            {
                const uint32_t c = s.At(x, y);
                n += ((c >> 8) & 0xff) > 60 || (c & 0xff) > 60;
            }
        }
        return n;
    };
    EXPECT_GT(copies(305, 355), 20) << "embossed";
    EXPECT_EQ(0, copies(375, 425)) << "plain";
}

// Games resize and recolour a button's label through its view
// (button._view._label), as through button._label: the same text object,
// for a shape, an image, a frame of the game's sheet and the theme's
// slices. Each label, made 42 high that way, is drawn that big, and the
// button still answers a tap.
TEST(WidgetButton, LabelIsReachedThroughTheView)
{
    GameFolder game;
    game.WritePNG("face.png", 240, 80, 0x0000ffffu);
    const std::string sheet = WriteSheet(game, "parts.png", { Solid(240, 80, kBlue) });
    const Played p = Play(game, "local sheet = " + sheet + "\n" + kSay + R"LUA(
local widget = require( "widget" )
local kinds = {
	{ id = "shape", shape = "rect", fillColor = { default = { 0, 0, 1 }, over = { 0, 0, 1 } } },
	{ id = "image", defaultFile = "face.png" },
	{ id = "sheet", sheet = sheet, defaultFrame = 1 },
	{ id = "theme" },
}
for i, options in ipairs( kinds ) do
	options.x, options.y, options.width, options.height = 160, i * 110 - 50, 240, 80
	options.label, options.fontSize = "HH", 14
	options.labelColor = { default = { 1, 0, 0 }, over = { 1, 0, 0 } }
	options.onRelease = function( e )
		say( "B", e.target.id, e.target._view._label.size, rawequal( e.target._view._label, e.target._label ) )
	end
	local button = widget.newButton( options )
	button._view._label.size = 42
end
)LUA",
                          "0.1 down 1 160 60\n0.15 up 1 160 60\n0.3 down 1 160 170\n0.35 up 1 160 170\n"
                          "0.5 down 1 160 280\n0.55 up 1 160 280\n0.7 down 1 160 390\n0.75 up 1 160 390\n",
                          30);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ("shape\t42\ttrue|image\t42\ttrue|sheet\t42\ttrue|theme\t42\ttrue", Said(p.run.output, "B")) << p.run.output;
    for (int i = 1; i <= 4; ++i)
    {
        SCOPED_TRACE(i);
        const int middle = i * 110 - 50;
        const InkMask label = InkMaskIn(40, middle - 40, 280, middle + 40, [&](int x, int y) {
            const uint32_t c = p.screen.At(x, y);
            return (c >> 16) > 160 && ((c >> 8) & 0xff) < 90 && (c & 0xff) < 90;
        });
        // Letters of 42 stand about 30 high (at 14, about 10).
        EXPECT_GE(label.height, 24);
        EXPECT_LE(label.height, 40);
    }
}

// A tab whose icon file cannot be found gets the display library's warning
// and goes without that icon; the bar works and draws the icons it has.
TEST(WidgetTabBar, MissingIconFilesAreWarnedAboutAndLeftOut)
{
    GameFolder game;
    game.WritePNG("over.png", 24, 24, kGreen << 8 | 0xff);
    game.WritePNG("icon.png", 24, 24, kRed << 8 | 0xff);
    const Played p = Play(game, std::string(kSay) + R"LUA(
local widget = require( "widget" )
local function pressed( e ) say( "T", e.target.id ) end
widget.newTabBar( { left = 0, top = 400, width = 300, height = 60, buttons = {
	{ id = "one", label = "1", defaultFile = "nothere.png", overFile = "over.png", selected = true, onPress = pressed },
	{ id = "two", label = "2", defaultFile = "icon.png", overFile = "gone.png", onPress = pressed },
	{ id = "three", label = "3", onPress = pressed } } } )
)LUA",
                          "0.1 down 1 150 430\n0.2 up 1 150 430\n0.3 down 1 250 430\n0.4 up 1 250 430\n"
                          "0.5 down 1 50 430\n0.6 up 1 50 430\n0.7 down 1 150 430\n0.8 up 1 150 430\n",
                          40);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ("two|three|one|two", Said(p.run.output, "T")) << p.run.output;
    EXPECT_EQ(1u, Count(p.run.output, "Failed to find image 'nothere.png'")) << p.run.output;
    EXPECT_EQ(1u, Count(p.run.output, "Failed to find image 'gone.png'")) << p.run.output;
    EXPECT_EQ(0u, Count(p.run.output, "attempt to")) << p.run.output;
    // The second tab, selected, shows its default icon for want of its
    // over one; the first shows neither of its own.
    EXPECT_TRUE(Box(p.screen, 134, 408, 166, 440, kRed));
    EXPECT_FALSE(Near(p.screen.At(50, 424), kGreen, kNear));
    EXPECT_FALSE(Near(p.screen.At(50, 424), kRed, kNear));
}

// A tab bar from the game's files and frames: its background, the selected
// tab's three slices at tabSelectedFrameWidth by tabSelectedFrameHeight,
// the buttons' icons from the sheet's frames, and labels moved by their
// offsets.
TEST(WidgetTabBar, GamesFilesFramesAndLabelOffsetsAreDrawn)
{
    GameFolder game;
    game.WritePNG("bg.png", 8, 8, kRed << 8 | 0xff);
    game.WritePNG("left.png", 8, 8, kGreen << 8 | 0xff);
    game.WritePNG("middle.png", 8, 8, kBlue << 8 | 0xff);
    game.WritePNG("right.png", 8, 8, kYellow << 8 | 0xff);
    const std::string sheet = WriteSheet(game, "icons.png", { Solid(24, 24, kMagenta), Solid(24, 24, kCyan) });
    const Played p = Play(game, "local sheet = " + sheet + "\n" + R"LUA(
local widget = require( "widget" )
local white = { default = { 1, 1, 1 }, over = { 1, 1, 1 } }
widget.newTabBar( { sheet = sheet, left = 0, top = 400, width = 320, height = 60, backgroundFile = "bg.png",
	tabSelectedLeftFile = "left.png", tabSelectedMiddleFile = "middle.png", tabSelectedRightFile = "right.png",
	tabSelectedFrameWidth = 12, tabSelectedFrameHeight = 40,
	buttons = {
		{ label = "A", defaultFrame = 1, overFrame = 2, selected = true, labelXOffset = 20, labelYOffset = -4, labelColor = white, size = 14 },
		{ label = "A", defaultFrame = 1, overFrame = 2, labelColor = white, size = 14 } } } )
-- Only the icons from the game's sheet: the rest from the theme.
widget.newTabBar( { sheet = sheet, left = 0, top = 300, width = 320, height = 60,
	buttons = { { label = "B", defaultFrame = 1, overFrame = 2, selected = true }, { label = "C", defaultFrame = 1, overFrame = 2 } } } )
)LUA",
                          "", 3);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ(0u, Count(p.run.output, "WARNING")) << p.run.output;
    const PngPixels& s = p.screen;
    EXPECT_TRUE(Box(s, 68, 312, 92, 336, kCyan));
    EXPECT_TRUE(Box(s, 228, 312, 252, 336, kMagenta));
    EXPECT_TRUE(Near(s.At(165, 405), kRed, kNear)) << "background: " << Hex(s.At(165, 405));
    EXPECT_TRUE(Near(s.At(310, 455), kRed, kNear)) << "background: " << Hex(s.At(310, 455));
    // The selected first tab's slices, 2 in from its sides, 40 high.
    EXPECT_TRUE(Box(s, 2, 410, 14, 450, kGreen));
    EXPECT_TRUE(Box(s, 14, 410, 146, 450, kBlue));
    EXPECT_TRUE(Box(s, 146, 410, 158, 450, kYellow));
    // Icons: the over frame on the selected tab, the default one beside.
    EXPECT_TRUE(Box(s, 68, 412, 92, 436, kCyan));
    EXPECT_TRUE(Box(s, 228, 412, 252, 436, kMagenta));
    // The same label, 20 right of and 4 above where the other tab has it.
    const auto moved = WhiteInkMiddle(s, 60, 438, 140, 460);
    const auto still = WhiteInkMiddle(s, 200, 438, 280, 460);
    EXPECT_NEAR(200, moved.first - (still.first - 1600), 10);
    EXPECT_NEAR(-40, moved.second - still.second, 10);
}

// A vertical slider from the game's sheet stands on its upright frames:
// its top and bottom ends, the middle above the handle and the fill below,
// and a drag sets its value from the bottom up.
TEST(WidgetSlider, VerticalSliderStandsOnTheGamesUprightFrames)
{
    GameFolder game;
    const std::string sheet = WriteSheet(game, "slider.png",
                                         { Solid(10, 12, kRed), Solid(10, 12, kGreen), Solid(10, 4, kBlue),
                                           Solid(10, 4, kYellow), Solid(20, 20, kMagenta) });
    const Played p = Play(game, "local sheet = " + sheet + "\n" + std::string(kSay) + R"LUA(
local widget = require( "widget" )
widget.newSlider( { sheet = sheet, orientation = "vertical", topFrame = 1, bottomFrame = 2, middleVerticalFrame = 3,
	fillVerticalFrame = 4, handleFrame = 5, frameWidth = 10, frameHeight = 12, handleWidth = 20, handleHeight = 20,
	x = 160, y = 240, height = 200, value = 25,
	listener = function( e ) say( "V", e.phase, e.value ) end } )
)LUA",
                          "0.1 down 1 160 284\n0.2 move 1 160 260\n0.3 up 1 160 240\n", 15);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ("began|25|moved|39|ended|50", [&] {
        std::string s = Said(p.run.output, "V");
        std::replace(s.begin(), s.end(), '\t', '|');
        return s;
    }()) << p.run.output;
    EXPECT_EQ(0u, Count(p.run.output, "frameIndex")) << p.run.output;
    // From 140 to 340: the ends 12 high, the value 50 half way along the
    // 176 between them.
    EXPECT_TRUE(Box(p.screen, 155, 140, 165, 152, kRed));
    EXPECT_TRUE(Box(p.screen, 155, 328, 165, 340, kGreen));
    EXPECT_TRUE(Box(p.screen, 155, 152, 165, 230, kBlue));
    EXPECT_TRUE(Box(p.screen, 155, 250, 165, 328, kYellow));
    EXPECT_TRUE(Box(p.screen, 150, 230, 170, 250, kMagenta));
}

// An on/off switch from the game's sheet: the background slides behind the
// overlay's window (its left end showing when on, its right end when off),
// the handle at the window's right or left end, its over frame while
// pressed.
TEST(WidgetSwitch, OnOffSwitchSlidesTheGamesBackgroundUnderItsOverlay)
{
    GameFolder game;
    const std::string sheet = WriteSheet(game, "switch.png",
                                         { Halves(50, 15, kRed, kGreen), Solid(26, 26, kBlue), Solid(26, 26, kYellow),
                                           Ring(60, 30, kWhite, 3) });
    const Played p = Play(game, "local sheet = " + sheet + "\n" + std::string(kSay) + R"LUA(
local widget = require( "widget" )
for i, on in ipairs{ true, false, false } do
	widget.newSwitch( { sheet = sheet, onOffBackgroundFrame = 1, onOffBackgroundWidth = 100, onOffBackgroundHeight = 30,
		onOffHandleDefaultFrame = 2, onOffHandleOverFrame = 3, onOffOverlayFrame = 4,
		onOffOverlayWidth = 60, onOffOverlayHeight = 30, initialSwitchState = on, id = "s" .. i, x = 100, y = 100 * i,
		onRelease = function( e ) say( "S", e.target.id, e.target.isOn ) end } )
end
)LUA",
                          "0.1 down 1 100 300\n0.2 up 1 100 300\n0.6 down 1 100 300\n", 30);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ("s3\ttrue", Said(p.run.output, "S")) << p.run.output;
    const PngPixels& s = p.screen;
    // The window runs from 70 to 130; the handle is 26 wide.
    const struct { int y; uint32_t handle; int handleX0; uint32_t back; int backX0, backX1; } kCases[] = {
        { 100, kBlue, 104, kRed, 70, 104 },    // on: the red end shows, the handle on the right
        { 200, kBlue, 70, kGreen, 96, 130 },   // off: the green end, the handle on the left
        { 300, kYellow, 104, kRed, 70, 104 },  // turned on by the tap, pressed again
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.y);
        const int points[][3] = {
            { c.handleX0 + 4, c.y, (int)c.handle }, { c.handleX0 + 22, c.y, (int)c.handle },
            { c.backX0 + 4, c.y, (int)c.back }, { c.backX1 - 5, c.y, (int)c.back },
            // The background is stretched to 30 high.
            { c.backX0 + 10, c.y + 10, (int)c.back }, { c.backX0 + 10, c.y - 10, (int)c.back },
            // The overlay's ring frames the window; nothing shows outside it.
            { 71, c.y - 5, (int)kWhite }, { 128, c.y + 5, (int)kWhite }, { 100, c.y - 14, (int)kWhite },
            { 67, c.y, (int)kBlack }, { 133, c.y, (int)kBlack }, { 100, c.y + 17, (int)kBlack },
        };
        for (const auto& point : points)
        {
            const uint32_t got = s.At(point[0], point[1]);
            EXPECT_TRUE(Near(got, (uint32_t)point[2], kNear)) << point[0] << "," << point[1] << ": " << Hex(got);
        }
    }
}

// A switch's animated setState calls onComplete when the handle has slid
// there; a check box's onPress sees its new state.
TEST(WidgetSwitch, AnimatedStateCompletesAtTheEndAndCheckBoxesChangeOnPress)
{
    GameFolder game;
    const Played p = Play(game, std::string(kSay) + R"LUA(
local widget = require( "widget" )
local frames = 0
Runtime:addEventListener( "enterFrame", function() frames = frames + 1 end )
local switch = widget.newSwitch( { x = 60, y = 60 } )
switch:setState( { isOn = true, isAnimated = true, onComplete = function( e )
	say( "A", "complete", frames > 3, e.target.isOn )
end } )
say( "A", "asked", frames )
widget.newSwitch( { style = "checkbox", x = 160, y = 160,
	onPress = function( e ) say( "C", "press", e.target.isOn ) end,
	onRelease = function( e ) say( "C", "release", e.target.isOn ) end } )
)LUA",
                          "0.5 down 1 160 160\n0.6 up 1 160 160\n0.7 down 1 160 160\n0.8 up 1 160 160\n", 30);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ("asked\t0|complete\ttrue\ttrue", Said(p.run.output, "A")) << p.run.output;
    EXPECT_EQ("press\ttrue|release\ttrue|press\tfalse|release\tfalse", Said(p.run.output, "C")) << p.run.output;
}

// A stepper from the game's sheet shows one whole frame for its state: at
// rest, at its minimum or maximum, its minus or plus half held, at the
// frame's own size.
TEST(WidgetStepper, WholeFramesOfTheGamesSheetShowItsState)
{
    const struct { int value; const char* events; uint32_t rgb; const char* said; } kCases[] = {
        { 5, "", kRed, "" },
        { 0, "", kGreen, "" },
        { 10, "", kBlue, "" },
        { 5, "0.1 down 1 130 100\n", kYellow, "decrement\t4" },
        { 5, "0.1 down 1 190 100\n", kMagenta, "increment\t6" },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.events);
        GameFolder game;
        const std::string sheet = WriteSheet(game, "stepper.png",
                                             { Solid(100, 30, kRed), Solid(100, 30, kGreen), Solid(100, 30, kBlue),
                                               Solid(100, 30, kYellow), Solid(100, 30, kMagenta) });
        const Played p = Play(game, "local sheet = " + sheet + "\nlocal value = " + std::to_string(c.value) + "\n" +
                                        kSay + R"LUA(
local widget = require( "widget" )
widget.newStepper( { sheet = sheet, defaultFrame = 1, noMinusFrame = 2, noPlusFrame = 3, minusActiveFrame = 4,
	plusActiveFrame = 5, x = 160, y = 100, minimumValue = 0, maximumValue = 10, initialValue = value,
	onPress = function( e ) say( "S", e.phase, e.value ) end } )
)LUA",
                              c.events, 12);
        ASSERT_EQ(0, p.run.status) << p.run.output;
        EXPECT_EQ(c.said, Said(p.run.output, "S"));
        EXPECT_TRUE(Box(p.screen, 110, 85, 210, 115, c.rgb));
    }
}

// A stepper's listeners: a tap calls onPress once and onRelease once; a hold
// calls onPress once, onHold for each repeated step, then onRelease.
TEST(WidgetStepper, PressHoldAndReleaseListeners)
{
    GameFolder game;
    const Played p = Play(game, std::string(kSay) + R"LUA(
local widget = require( "widget" )
widget.newStepper( { x = 160, y = 100, minimumValue = 0, maximumValue = 100, timerIncrementSpeed = 200,
	onPress = function( e ) say( "S", "press", e.value ) end,
	onHold = function( e ) say( "S", "hold", e.value ) end,
	onRelease = function( e ) say( "S", "release", e.value ) end } )
)LUA",
                          "0.1 down 1 190 100\n0.15 up 1 190 100\n0.3 down 1 190 100\n1.05 up 1 190 100\n", 40);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    const std::string said = Said(p.run.output, "S");
    // The tap, then the hold: repeats every 200 ms for the 0.75 s held.
    EXPECT_EQ(0u, said.find("press\t1|release\t1|press\t2|hold\t3|hold\t4|hold\t5|")) << said;
    EXPECT_EQ(2u, Count(said, "press")) << said;
    EXPECT_EQ(2u, Count(said, "release")) << said;
    const size_t last = said.rfind("|release\t");
    ASSERT_NE(std::string::npos, last) << said;
    const size_t holds = Count(said, "hold");
    EXPECT_EQ("|release\t" + std::to_string(2 + holds), said.substr(last)) << said;
}

// A button removed by its own onPress calls no other listener; a button
// shape and stepper limits that cannot be drawn or met are warned about by
// their option's name.
TEST(WidgetButton, RemovedInOnPressAndBadValuesWarned)
{
    GameFolder game;
    const Played p = Play(game, std::string(kSay) + R"LUA(
local widget = require( "widget" )
widget.newButton( { shape = "rect", x = 100, y = 100, width = 100, height = 40,
	onPress = function( e ) say( "B", "press" ); e.target:removeSelf() end,
	onRelease = function() say( "B", "release" ) end,
	onEvent = function( e ) say( "B", "event", e.phase ) end } )
Runtime:addEventListener( "touch", function( e ) say( "R", e.phase ) end )
local star = widget.newButton( { shape = "star", x = 240, y = 100, width = 40, height = 40 } )
local stepper = widget.newStepper( { x = 160, y = 300, minimumValue = 10, maximumValue = 5, initialValue = 7 } )
say( "V", star.contentWidth, stepper:getValue() )
)LUA",
                          "0.1 down 1 100 100\n0.2 up 1 100 100\n0.3 down 1 100 100\n0.4 up 1 100 100\n", 20);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ("press", Said(p.run.output, "B")) << p.run.output;
    EXPECT_EQ("ended|began|ended", Said(p.run.output, "R")) << "the touch went on to the runtime once the button left";
    EXPECT_EQ("40\t7", Said(p.run.output, "V"));
    EXPECT_NE(std::string::npos, p.run.output.find("WARNING: widget.newButton: option 'shape': \"star\"")) << p.run.output;
    EXPECT_NE(std::string::npos, p.run.output.find("WARNING: widget.newStepper: option 'minimumValue' (10) is above option 'maximumValue' (5)"))
        << p.run.output;
    EXPECT_EQ(0u, Count(p.run.output, "ERROR")) << p.run.output;
}

// A progress view from the game's sheet: the track's three slices at their
// caps' size, the fill's inset by its offsets, filled half way.
TEST(WidgetProgressView, GamesSheetGivesTheTrackAndTheFillTheirOwnFrames)
{
    GameFolder game;
    const std::string sheet = WriteSheet(game, "progress.png",
                                         { Solid(10, 20, kRed), Solid(4, 20, kGreen), Solid(10, 20, kBlue),
                                           Solid(6, 10, kYellow), Solid(4, 10, kMagenta), Solid(6, 10, kCyan) });
    const Played p = Play(game, "local sheet = " + sheet + "\n" + R"LUA(
local widget = require( "widget" )
local view = widget.newProgressView( { sheet = sheet, x = 160, y = 100, width = 200,
	fillOuterLeftFrame = 1, fillOuterMiddleFrame = 2, fillOuterRightFrame = 3, fillOuterWidth = 10, fillOuterHeight = 20,
	fillInnerLeftFrame = 4, fillInnerMiddleFrame = 5, fillInnerRightFrame = 6, fillWidth = 6, fillHeight = 10,
	fillXOffset = 5, fillYOffset = 2 } )
view:setProgress( 0.5 )
)LUA",
                          "", 3);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_EQ(0u, Count(p.run.output, "WARNING")) << p.run.output;
    // The track from 60 to 260, 90 to 110; the fill from 65 (5 in) over
    // half the 190 between the insets, 2 below the middle line.
    const struct { int x0, y0, x1, y1; uint32_t rgb; } kParts[] = {
        { 60, 90, 70, 110, kRed },   { 70, 90, 250, 110, kGreen },  { 250, 90, 260, 110, kBlue },
        { 65, 97, 71, 107, kYellow }, { 71, 97, 154, 107, kMagenta }, { 154, 97, 160, 107, kCyan },
    };
    for (const auto& c : kParts)
    {
        EXPECT_TRUE(Box(p.screen, c.x0, c.y0, c.x1, c.y1, c.rgb));
    }
}

// A spinner with count plays that many frames of the sheet from startFrame
// over time, unturned, while started.
TEST(WidgetSpinner, CountAndTimePlayTheSheetsFrames)
{
    GameFolder game;
    const std::string sheet = WriteSheet(game, "spinner.png",
                                         { Solid(40, 40, kWhite), Solid(40, 40, kRed), Solid(40, 40, kGreen),
                                           Solid(40, 40, kBlue), Solid(40, 40, kYellow) });
    // 1.5 s in: a second into the second of four frames a second each.
    const Played p = Play(game, "local sheet = " + sheet + "\n" + R"LUA(
local widget = require( "widget" )
local turning = widget.newSpinner( { sheet = sheet, startFrame = 2, count = 4, time = 4000, x = 100, y = 100 } )
turning:start()
widget.newSpinner( { sheet = sheet, startFrame = 2, count = 4, time = 4000, x = 220, y = 100 } )
)LUA",
                          "", 45);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    EXPECT_TRUE(Box(p.screen, 80, 80, 120, 120, kGreen)) << "started";
    EXPECT_TRUE(Box(p.screen, 200, 80, 240, 120, kRed)) << "not started";
}

// A segmented control's ends at segmentFrameWidth by segmentFrameHeight and
// its labels moved by labelXOffset and labelYOffset.
TEST(WidgetSegmentedControl, SegmentFrameSizesAndLabelOffsetsAreKept)
{
    GameFolder game;
    const std::string sheet = WriteSheet(game, "segments.png",
                                         { Solid(12, 24, kRed), Solid(4, 24, kGreen), Solid(12, 24, kBlue),
                                           Solid(12, 24, kYellow), Solid(4, 24, kMagenta), Solid(12, 24, kCyan),
                                           Solid(1, 24, kBlack) });
    const Played p = Play(game, "local sheet = " + sheet + "\n" + R"LUA(
local widget = require( "widget" )
for i, offset in ipairs{ { 10, 3 }, { 0, 0 } } do
	widget.newSegmentedControl( { sheet = sheet, leftSegmentFrame = 1, middleSegmentFrame = 2, rightSegmentFrame = 3,
		leftSegmentSelectedFrame = 4, middleSegmentSelectedFrame = 5, rightSegmentSelectedFrame = 6, dividerFrame = 7,
		segmentFrameWidth = 12, segmentFrameHeight = 24, segmentWidth = 100, segments = { "A", "A" },
		labelXOffset = offset[1], labelYOffset = offset[2], x = 160, y = 100 * i,
		labelColor = { default = { 1, 1, 1 }, over = { 1, 1, 1 } } } )
end
)LUA",
                          "", 3);
    ASSERT_EQ(0, p.run.status) << p.run.output;
    // From 60 to 260 and 88 to 112: the first segment selected.
    EXPECT_TRUE(Box(p.screen, 60, 88, 72, 112, kYellow));
    EXPECT_TRUE(Box(p.screen, 248, 88, 260, 112, kBlue));
    EXPECT_TRUE(Near(p.screen.At(100, 90), kMagenta, kNear));
    EXPECT_TRUE(Near(p.screen.At(200, 90), kGreen, kNear));
    const auto moved = WhiteInkMiddle(p.screen, 75, 88, 155, 112);
    const auto still = WhiteInkMiddle(p.screen, 75, 188, 155, 212);
    EXPECT_NEAR(100, moved.first - still.first, 10);
    EXPECT_NEAR(-970, moved.second - still.second, 10); // 100 above, 3 down
}

// Under graphicsCompatibility 1 the shape buttons, sliders, segmented
// controls and progress views are drawn where graphics 2.0 draws them.
TEST(WidgetGraphicsV1, ControlsArePlacedAsUnderGraphics2)
{
    const std::string main = R"LUA(
local widget = require( "widget" )
-- Colours of the game's range: 0..255 under graphics 1.
local k = display.getDefault( "isByteColorRange" ) and 255 or 1
local function colour( r, g, b ) return { r * k, g * k, b * k } end
widget.newButton( { shape = "rect", label = "Rect", x = 90, y = 40, width = 120, height = 40,
	fillColor = { default = colour( 1, 0, 0 ), over = colour( 0, 1, 0 ) }, labelColor = { default = colour( 1, 1, 1 ), over = colour( 1, 1, 1 ) } } )
widget.newButton( { shape = "roundedRect", label = "Round", left = 170, top = 20, width = 120, height = 40, cornerRadius = 10,
	fillColor = { default = colour( 0, 0, 1 ), over = colour( 0, 1, 0 ) }, strokeWidth = 2, strokeColor = { default = colour( 1, 1, 0 ) } } )
widget.newButton( { shape = "circle", radius = 25, x = 60, y = 110, fillColor = { default = colour( 0, 1, 1 ), over = colour( 0, 1, 0 ) } } )
-- The library's own colours, in the game's range too.
widget.newButton( { shape = "rect", label = "Plain", x = 200, y = 110, width = 100, height = 30 } )
widget.newSlider( { x = 160, y = 170, width = 220, value = 30 } )
widget.newSlider( { x = 290, y = 300, orientation = "vertical", height = 160, value = 70 } )
widget.newSegmentedControl( { x = 140, y = 230, segments = { "One", "Two", "Three" }, defaultSegment = 2 } )
local view = widget.newProgressView( { left = 30, top = 280, width = 200 } )
view:setProgress( 0.4 )
-- A theme without label colours: the library's own, in the game's range.
widget.theme.segmentedControl.labelColor = nil
widget.theme.tabBar.labelColor = nil
widget.newSegmentedControl( { x = 160, y = 380, segments = { "Four", "Five" }, defaultSegment = 1 } )
widget.newTabBar( { left = 0, top = 420, width = 320, buttons = { { label = "Tab", selected = true }, { label = "Bar" } } } )
)LUA";
    Played played[2];
    const char* const kContent[2] = { "width = 320, height = 480, graphicsCompatibility = 1", "width = 320, height = 480" };
    for (int i = 0; i < 2; ++i)
    {
        GameFolder game;
        played[i] = Play(game, main, "", 3, kContent[i]);
        ASSERT_EQ(0, played[i].run.status) << played[i].run.output;
        ASSERT_EQ(320, played[i].screen.width);
    }
    // Every pixel the same.
    int differ = 0, inked = 0;
    for (int y = 0; y < 480; ++y)
    {
        for (int x = 0; x < 320; ++x)
        {
            differ += !Near(played[0].screen.At(x, y), played[1].screen.At(x, y), 40);
            inked += played[1].screen.At(x, y) != kBlack;
        }
    }
    EXPECT_GT(inked, 10000);
    EXPECT_EQ(0, differ) << "pixels that differ";
}
