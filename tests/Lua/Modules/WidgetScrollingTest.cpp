// Scroll views, table views and picker wheels as games drive them: each
// case is a small game run by the player with replayed touches; what the
// game printed is read back in order, and the screenshot's pixels show
// where each part was drawn.
#include "tests/Support/GameFolder.h"
#include "tests/Support/InkMask.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Kel::Test;

namespace {

bool Near(uint32_t a, uint32_t b, int tolerance = 8)
{
    for (int shift = 0; shift <= 16; shift += 8)
    {
        if (std::abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)) > tolerance)
        {
            return false;
        }
    }
    return true;
}

std::string Hex(uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06x", rgb);
    return text;
}

struct Pixel
{
    int x, y;
    uint32_t rgb;
};

struct GameCase
{
    const char* name;
    std::string main;                  // the game's main.lua
    std::string events;                // replayed input, "" for none
    std::vector<std::string> said;     // lines the game printed, in this order
    std::vector<std::string> unsaid;   // text it never printed
    std::vector<Pixel> pixels;         // of the last frame
    int frames = 60;
};

// What a played case left: what was printed and the last frame.
struct Played
{
    std::string output;
    PngPixels screen;
};

// Plays the case's game on a 320 x 480 content of as many pixels, with the
// files the test wrote into game first.
Played Play(const GameCase& c, const GameFolder& game, const std::string& config = "")
{
    Played played;
    game.Write("config.lua", config.empty() ? "application = { content = { width = 320, height = 480 } }\n" : config);
    game.Write("main.lua", c.main);
    game.Write("events.txt", c.events);
    const std::string shot = game.Path() + "/shot.png";
    std::remove(shot.c_str());
    const RunResult r = RunZolvin("--headless --frames " + std::to_string(c.frames) + " --size 320x480 --events " +
                                  game.Path() + "/events.txt --screenshot " + shot + " " + game.Path());
    EXPECT_EQ(0, r.status) << r.output;
    played.output = r.output;
    EXPECT_TRUE(played.screen.Read(shot)) << shot;
    return played;
}

// Plays the case and checks what it says it checks.
Played Check(const GameCase& c, const GameFolder& game, const std::string& config = "")
{
    SCOPED_TRACE(c.name);
    Played p = Play(c, game, config);
    size_t at = 0;
    for (const std::string& line : c.said)
    {
        const size_t found = p.output.find(line + "\n", at);
        EXPECT_NE(std::string::npos, found) << "'" << line << "' (in order) in:\n" << p.output;
        if (found != std::string::npos)
        {
            at = found + line.size();
        }
    }
    for (const std::string& text : c.unsaid)
    {
        EXPECT_EQ(std::string::npos, p.output.find(text)) << "'" << text << "' in:\n" << p.output;
    }
    for (const Pixel& px : c.pixels)
    {
        const uint32_t got = p.screen.At(px.x, px.y);
        EXPECT_TRUE(Near(px.rgb, got)) << "at " << px.x << "," << px.y << ": want " << Hex(px.rgb) << " got " << Hex(got);
    }
    return p;
}

const uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kYellow = 0xffff00;

} // namespace

// Under graphicsCompatibility 1 (corner-placed rectangles and texts,
// colours from 0 to 255) a table view, picker wheels and a scroll view sit
// and look as under graphics 2.0: the same game, its colours given in each
// mode's range, draws the same picture after the same touches, and the
// player warns of nothing the game did not do.
TEST(WidgetGraphicsCompatibility, TableViewsPickersAndScrollViewsSitAsUnderGraphics2)
{
    GameCase c = {
        "compatibility",
        R"LUA(
local widget = require( "widget" )
local k = display.getDefault( "graphicsCompatibility" ) == 1 and 255 or 1
local function rgb( r, g, b ) return { r * k, g * k, b * k } end
local list = widget.newTableView( { left = 10, top = 10, width = 200, height = 160, backgroundColor = rgb( 1, 0, 0 ),
	onRowRender = function( e ) end, onRowTouch = function( e ) end } )
for i = 1, 30 do
	list:insertRow( { rowHeight = i % 3 == 0 and 30 or 40, isCategory = i % 10 == 1,
		rowColor = { default = i % 2 == 0 and rgb( 0, 1, 0 ) or rgb( 0, 0, 1 ), over = rgb( 1, 1, 0 ) } } )
end
widget.newPickerWheel( { left = 12, top = 240, columns = {
	{ labels = { "Jan", "Feb", "Mar" }, align = "left", startIndex = 2, width = 100 },
	{ labels = { 1, 2, 3, 4 }, align = "right", width = 90 },
	{ labels = { "A", "B" } } } } )
local sv = widget.newScrollView( { left = 220, top = 10, width = 90, height = 160, backgroundColor = rgb( 1, 1, 0 ), scrollHeight = 400 } )
local inside = display.newRect( 0, 0, 40, 40 )
inside:setFillColor( 1 * k, 0, 1 * k )
inside.x, inside.y = 45, 100
sv:insert( inside )
)LUA",
        // A drag up the list (rows come in), one up the scroll view, and a
        // finger held on a row.
        "0.1 down 1 100 150\n0.2 move 1 100 120\n0.3 move 1 100 70\n0.7 up 1 100 70\n"
        "0.9 down 1 260 150\n1.0 move 1 260 120\n1.1 move 1 260 90\n1.5 up 1 260 90\n"
        "1.8 down 1 100 100\n",
        {},
        { "WARNING", "ERROR" },
        {},
        70,
    };
    GameFolder v2, v1;
    const Played two = Check(c, v2);
    c.name = "graphicsCompatibility 1";
    const Played one = Check(c, v1, "application = { content = { width = 320, height = 480, graphicsCompatibility = 1 } }\n");
    ASSERT_EQ(two.screen.width, one.screen.width);
    ASSERT_EQ(two.screen.height, one.screen.height);
    int differing = 0, first = -1;
    for (int y = 0; y < one.screen.height; ++y)
    {
        for (int x = 0; x < one.screen.width; ++x)
        {
            if (!Near(one.screen.At(x, y), two.screen.At(x, y), 24))
            {
                if (first < 0)
                {
                    first = y * one.screen.width + x;
                }
                ++differing;
            }
        }
    }
    EXPECT_EQ(0, differing) << "first at " << (first % 320) << "," << (first / 320);
    // Both pictures show the list: the held row in its over colour.
    EXPECT_TRUE(Near(0xffff00, two.screen.At(20, 100))) << Hex(two.screen.At(20, 100));
}
