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

void CheckAll(const std::vector<GameCase>& cases)
{
    for (const GameCase& c : cases)
    {
        GameFolder game;
        Check(c, game);
    }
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

// onRowTouch's target is the row, as its row is: games read the row's
// index, id and params from it, in every phase.
TEST(WidgetTableView, RowTouchEventsTargetTheRow)
{
    GameFolder game;
    Check({ "target",
            R"LUA(
local widget = require( "widget" )
local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 400,
	onRowTouch = function( e )
		local row = e.target
		print( "R", e.phase, row.index, row.id, row.params and row.params.name, row == e.row )
	end } )
for i = 1, 20 do list:insertRow( { rowHeight = 40, id = "row" .. i, params = { name = "n" .. i } } ) end
)LUA",
            // A tap on row 2, a slide left along row 4, one right along
            // row 5, and a press on row 7 that turns into a scroll.
            "0.1 down 1 160 60\n0.15 up 1 160 60\n"
            "0.3 down 1 250 140\n0.35 move 1 200 140\n0.4 move 1 150 140\n0.45 up 1 150 140\n"
            "0.6 down 1 100 180\n0.65 move 1 160 180\n0.7 up 1 160 180\n"
            "0.9 down 1 100 260\n1.0 move 1 100 230\n1.1 move 1 100 200\n1.4 up 1 100 200\n",
            {
                "R\tpress\t2\trow2\tn2\ttrue", "R\trelease\t2\trow2\tn2\ttrue", "R\ttap\t2\trow2\tn2\ttrue",
                "R\tpress\t4\trow4\tn4\ttrue", "R\tswipeLeft\t4\trow4\tn4\ttrue",
                "R\tpress\t5\trow5\tn5\ttrue", "R\tswipeRight\t5\trow5\tn5\ttrue",
                "R\tpress\t7\trow7\tn7\ttrue", "R\trelease\t7\trow7\tn7\ttrue",
            },
            { "false", "nil" }, {}, 60 },
          game);
}

// onRowUpdate hears of every row as it comes into view, after the row is
// rendered; a row deleted by the game on its release hears no tap (and the
// next row takes its place); a press that turns into a scroll is released
// and never tapped.
TEST(WidgetTableView, RowUpdatesReleasesAndScrollsGiveTheirPhases)
{
    const std::string rows = R"LUA(
local widget = require( "widget" )
local list
list = widget.newTableView( { left = 0, top = 0, width = 320, height = 400, noLines = true,
	onRowTouch = function( e )
		print( "T", e.phase, e.row and e.row.index )
		if e.phase == "release" and deleteOnRelease then list:deleteRow( e.row.index ) end
	end } )
for i = 1, 30 do list:insertRow( { rowHeight = 40, rowColor = { default = i == 3 and { 1, 0, 0 } or { 0, 0, 1 } } } ) end
)LUA";
    // 100 rows of 40 in a view of 200: 7 are made at first (with a margin
    // of two rows), rows 8 to 10 come in with a drag of 100.
    GameCase updates = {
        "updates",
        R"LUA(
local widget = require( "widget" )
local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 200,
	onRowRender = function( e ) print( "R", e.row.index ) end,
	onRowUpdate = function( e ) print( "U", e.row.index ) end } )
for i = 1, 100 do list:insertRow( { rowHeight = 40 } ) end
)LUA",
        "0.1 down 1 160 180\n0.2 move 1 160 130\n0.3 move 1 160 80\n0.7 up 1 160 80\n",
        {}, { "\t11\n" }, {}, 30,
    };
    for (int i = 1; i <= 10; ++i)
    {
        updates.said.push_back("R\t" + std::to_string(i));
        updates.said.push_back("U\t" + std::to_string(i));
    }
    CheckAll({
        updates,
        { "deleted on release", "deleteOnRelease = true\n" + rows, "0.1 down 1 160 100\n0.15 up 1 160 100\n",
          { "T\tpress\t3", "T\trelease\t3" }, { "tap", "ERROR", "attempt" }, { { 160, 100, kBlue }, { 160, 380, kBlue } }, 20 },
        // Held on row 3, dragged 60 up: the row is let go.
        { "press turned into a scroll", rows,
          "0.1 down 1 160 100\n0.2 move 1 160 90\n0.3 move 1 160 40\n0.6 up 1 160 40\n",
          { "T\tpress\t3", "T\trelease\t3" }, { "tap", "cancelled" }, { { 160, 40, kRed }, { 160, 100, kBlue } }, 30 },
    });
}
