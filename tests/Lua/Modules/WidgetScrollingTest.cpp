// Scroll views, table views and picker wheels as games drive them: each
// case is a small game run by the player with replayed touches; what the
// game printed is read back in order, and the screenshot's pixels show
// where each part was drawn.
#include "WidgetGame.h"

#include "tests/Support/InkMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kel::Test;

namespace {

// How far a drawn colour may be from the one asked for.
const int kNear = 8;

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
    const WidgetPlay p = PlayWidgetGame(
        game, config.empty() ? "application = { content = { width = 320, height = 480 } }\n" : config, c.main,
        c.events, c.frames);
    EXPECT_EQ(0, p.run.status) << p.run.output;
    EXPECT_TRUE(p.shown) << game.Path() + "/shot.png";
    return { p.run.output, p.screen };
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
        EXPECT_TRUE(Near(px.rgb, got, kNear)) << "at " << px.x << "," << px.y << ": want " << Hex(px.rgb) << " got " << Hex(got);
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
    EXPECT_TRUE(Near(0xffff00, two.screen.At(20, 100), kNear)) << Hex(two.screen.At(20, 100));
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
            // row 5, and a press on row 7 (held) that turns into a scroll.
            "0.1 down 1 160 60\n0.15 up 1 160 60\n"
            "0.3 down 1 250 140\n0.35 move 1 200 140\n0.4 move 1 150 140\n0.45 up 1 150 140\n"
            "0.6 down 1 100 180\n0.65 move 1 160 180\n0.7 up 1 160 180\n"
            "0.9 down 1 100 260\n1.2 move 1 100 230\n1.3 move 1 100 200\n1.6 up 1 100 200\n",
            {
                "R\ttap\t2\trow2\tn2\ttrue",
                "R\tswipeLeft\t4\trow4\tn4\ttrue",
                "R\tswipeRight\t5\trow5\tn5\ttrue",
                "R\tpress\t7\trow7\tn7\ttrue", "R\trelease\t7\trow7\tn7\ttrue",
            },
            { "false", "nil" }, {}, 60 },
          game);
}

// The phases a row hears, by how long the finger stays down before it lifts
// or slides: a touch lifted sooner than rowTouchDelay (110 ms unless the
// game sets it) is a "tap" alone; one held that long is a "press" and,
// lifted, a "release" without a tap; with a delay of 0 every touch is a
// press at once and a release. A sideways slide is a swipe, a drag up or
// down a scroll that releases a row pressed before it. Each phase is shown
// with when it came: as the finger landed ("down"), lifted ("lift") or
// moved ("move"), or for a press, held for the delay ("held", within one
// frame of it).
TEST(WidgetTableView, RowsTellATapFromAHold)
{
    const std::string game = R"LUA(
local widget = require( "widget" )
local began, ended
local heard = {}
local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 400, rowTouchDelay = option,
	listener = function( e )
		if e.phase == "began" then began = system.getTimer() elseif e.phase == "ended" then ended = system.getTimer() end
	end,
	onRowTouch = function( e ) heard[#heard + 1] = { e.phase, e.row.index, system.getTimer() } end } )
for i = 1, 20 do list:insertRow( { rowHeight = 40 } ) end
Runtime:addEventListener( "system", function( e )
	if e.type ~= "applicationExit" then return end
	local out = {}
	for i, h in ipairs( heard ) do
		local phase, t, at = h[1], h[3]
		if t == began then at = "down"
		elseif t == ended then at = "lift"
		elseif phase ~= "press" then at = "move"
		elseif t - began >= delay and t - began < delay + 34 then at = "held"
		else at = "+" .. ( t - began ) end
		out[i] = phase .. h[2] .. "@" .. at
	end
	print( "PHASES " .. ( #out > 0 and table.concat( out, " " ) or "none" ) )
end )
)LUA";
    const std::string byDefault = "local option, delay = nil, 110\n" + game;
    const std::string noDelay = "local option, delay = 0, 0\n" + game;
    // Rows of 40 from the top: y 60 is row 2, 140 row 4, 260 row 7.
    const char* const kTap = "0.1 down 1 160 60\n0.15 up 1 160 60\n";
    const char* const kHold = "0.1 down 1 160 60\n0.5 up 1 160 60\n";
    const char* const kSwipe = "0.1 down 1 250 140\n0.15 move 1 200 140\n0.2 move 1 150 140\n0.25 up 1 150 140\n";
    const char* const kHeldSwipe = "0.1 down 1 100 140\n0.4 move 1 160 140\n0.45 up 1 160 140\n";
    const char* const kScroll = "0.1 down 1 100 260\n0.15 move 1 100 230\n0.2 move 1 100 200\n0.5 up 1 100 200\n";
    const char* const kHeldScroll = "0.1 down 1 100 260\n0.4 move 1 100 230\n0.45 move 1 100 200\n0.7 up 1 100 200\n";
    const char* const kTakenAway = "0.1 down 1 160 60\n0.15 cancel 1\n";
    CheckAll({
        { "a tap", byDefault, kTap, { "PHASES tap2@lift" }, { "ERROR" }, {}, 30 },
        { "a hold", byDefault, kHold, { "PHASES press2@held release2@lift" }, { "ERROR" }, {}, 30 },
        { "a tap without delay", noDelay, kTap, { "PHASES press2@down release2@lift" }, { "ERROR" }, {}, 30 },
        { "a hold without delay", noDelay, kHold, { "PHASES press2@down release2@lift" }, { "ERROR" }, {}, 30 },
        { "a swipe", byDefault, kSwipe, { "PHASES swipeLeft4@move" }, { "ERROR" }, {}, 30 },
        { "a swipe after a hold", byDefault, kHeldSwipe, { "PHASES press4@held swipeRight4@move" }, { "ERROR" }, {}, 30 },
        { "a swipe without delay", noDelay, kSwipe, { "PHASES press4@down swipeLeft4@move" }, { "ERROR" }, {}, 30 },
        { "a scroll", byDefault, kScroll, { "PHASES none" }, { "ERROR" }, {}, 30 },
        { "a scroll after a hold", byDefault, kHeldScroll, { "PHASES press7@held release7@move" }, { "ERROR" }, {}, 30 },
        { "a touch taken away", byDefault, kTakenAway, { "PHASES none" }, { "ERROR" }, {}, 30 },
    });
}

// onRowUpdate hears of every row as it comes into view, after the row is
// rendered; a row the game deletes on its release goes (and the next row
// takes its place); a press that turns into a scroll is released and never
// tapped.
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
        { "deleted on release", "deleteOnRelease = true\n" + rows, "0.1 down 1 160 100\n0.4 up 1 160 100\n",
          { "T\tpress\t3", "T\trelease\t3" }, { "tap", "ERROR", "attempt" }, { { 160, 100, kBlue }, { 160, 380, kBlue } }, 20 },
        // Held on row 3, dragged 60 up: the row is let go.
        { "press turned into a scroll", rows,
          "0.1 down 1 160 100\n0.2 move 1 160 90\n0.3 move 1 160 40\n0.6 up 1 160 40\n",
          { "T\tpress\t3", "T\trelease\t3" }, { "tap", "cancelled" }, { { 160, 40, kRed }, { 160, 100, kBlue } }, 30 },
    });
}

// A list that removes itself from its own onRowTouch, by display.remove or
// by closing the overlay scene it lies in, after the finger moved a few
// points: it stops at once. Its listener hears nothing more (no "ended",
// no "stopped"), nothing fails in the frames after, and the timers and
// transitions the game starts then still run.
TEST(WidgetTableView, RemovedFromItsOwnRowTouchStopsAtOnce)
{
    const std::string game = R"LUA(
local widget = require( "widget" )
local composer = require( "composer" )
local removed = false
local dot = display.newRect( 10, 470, 10, 10 )
function makeList( parent )
	local list
	list = widget.newTableView( { left = 0, top = 0, width = 320, height = 400,
		listener = function( e ) if removed then print( "L after removal", e.phase ) end end,
		onRowTouch = function( e )
			print( "T", e.phase, e.row.index )
			if e.phase == on then
				removed = true
				if how == "overlay" then composer.hideOverlay() else display.remove( list ) end
				-- Asked to move once removed, it stays still.
				list:scrollToIndex( 20, 200 )
				timer.performWithDelay( 300, function() print( "timer after removal" ) end )
				transition.to( dot, { time = 300, x = 200, onComplete = function() print( "transition after removal" ) end } )
			end
		end } )
	for i = 1, 30 do list:insertRow( { rowHeight = 40 } ) end
	if parent then parent:insert( list ) end
end
if how == "overlay" then composer.showOverlay( "menu" ) else makeList() end
)LUA";
    const std::string menu = R"LUA(
local composer = require( "composer" )
local scene = composer.newScene()
function scene:create( e ) makeList( self.view ) end
scene:addEventListener( "create", scene )
return scene
)LUA";
    // Row 3, touched and lifted 10 points higher: quickly (a tap) or held
    // first (a press and its release); both leave the list moving.
    const char* const kTap = "0.3 down 1 160 100\n0.33 move 1 160 96\n0.36 move 1 160 92\n0.38 up 1 160 90\n";
    const char* const kRelease = "0.3 down 1 160 100\n0.5 move 1 160 96\n0.53 move 1 160 92\n0.56 up 1 160 90\n";
    const struct { const char* name; const char* how; const char* on; const char* events; } kCases[] = {
        { "display.remove on tap", "remove", "tap", kTap },
        { "display.remove on release", "remove", "release", kRelease },
        { "hideOverlay on tap", "overlay", "tap", kTap },
        { "hideOverlay on release", "overlay", "release", kRelease },
    };
    for (const auto& k : kCases)
    {
        GameFolder folder;
        folder.Write("menu.lua", menu);
        Check({ k.name,
                std::string("local how, on = '") + k.how + "', '" + k.on + "'\n" + game,
                k.events,
                { std::string("T\t") + k.on + "\t3", "timer after removal", "transition after removal" },
                { "L after removal", "attempt to", "ERROR" },
                {},
                45 },
              folder);
    }
}

// Controls inside a scroll view, a table view's row, a container or a
// group end when what holds them is removed, however it is removed: a
// started spinner stops turning without an error, a stepper held by the
// finger steps no more and lets the touch go, so the next tap reaches what
// it hits; and the game's timers still run.
TEST(WidgetRemoval, ControlsEndWithWhatHoldsThem)
{
    const std::string game = R"LUA(
local removed = false
local spinner = widget.newSpinner( { x = 60, y = 60 } )
local stepper = widget.newStepper( { x = 160, y = 200, maximumValue = 100, timerIncrementSpeed = 200, changeSpeedAtIncrement = 2,
	onHold = function() print( removed and "S hold after removal" or "S hold" ) end } )
local other = display.newRect( 160, 440, 320, 80 )
other:addEventListener( "touch", function( e ) print( "O", e.phase ) return true end )
local holder, remove = make()
holder:insert( spinner ); holder:insert( stepper )
spinner:start()
timer.performWithDelay( 500, function() removed = true; print( "S removed" ); remove() end )
timer.performWithDelay( 2000, function() print( "timer after removal" ) end )
)LUA";
    const struct { const char* name; const char* make; } kCases[] = {
        { "scroll view, display.remove",
          "function make() local v = widget.newScrollView( { left = 0, top = 0, width = 320, height = 400 } )\n"
          "\treturn v, function() display.remove( v ) end end\n" },
        { "table view row, removeSelf",
          "function make() local row\n"
          "\tlocal v = widget.newTableView( { left = 0, top = 0, width = 320, height = 400, onRowRender = function( e ) row = e.row end } )\n"
          "\tv:insertRow( { rowHeight = 300 } )\n"
          "\treturn row, function() v:removeSelf() end end\n" },
        { "container, display.remove",
          "function make() local c = display.newContainer( 320, 400 ); c.anchorChildren = false; c.x, c.y = 160, 200\n"
          "\tlocal g = display.newGroup(); c:insert( g ); g.x, g.y = -160, -200\n"
          "\treturn g, function() display.remove( c ) end end\n" },
        { "container, removeSelf",
          "function make() local c = display.newContainer( 320, 400 ); c.anchorChildren = false; c.x, c.y = 160, 200\n"
          "\tlocal g = display.newGroup(); c:insert( g ); g.x, g.y = -160, -200\n"
          "\treturn g, function() c:removeSelf() end end\n" },
        { "group, its parent's remove",
          "function make() local outer, g = display.newGroup(), display.newGroup(); outer:insert( g )\n"
          "\treturn g, function() outer:remove( g ) end end\n" },
        { "group, the stage's remove",
          "function make() local g = display.newGroup()\n"
          "\treturn g, function() display.getCurrentStage():remove( g ) end end\n" },
    };
    // The stepper's plus half held from before the removal to after it;
    // then a tap below.
    std::vector<GameCase> cases;
    for (const auto& k : kCases)
    {
        cases.push_back({ k.name, "local widget = require( 'widget' )\n" + std::string(k.make) + game,
                          "0.1 down 1 190 200\n1.2 up 1 190 200\n1.5 down 1 160 440\n1.6 up 1 160 440\n",
                          { "S hold", "S removed", "O\tbegan", "O\tended", "timer after removal" },
                          { "S hold after removal", "attempt to", "ERROR" },
                          {},
                          75 });
    }
    CheckAll(cases);
}

// The image sheet of kEveryControl's game: four frames of 8 x 8, red,
// green, blue and yellow.
static void WriteFrames(const GameFolder& game)
{
    game.WritePNG("frames.png", 32, 8, [](int x, int) -> uint32_t {
        static const uint32_t kFrames[4] = { 0xff0000ffu, 0x00ff00ffu, 0x0000ffffu, 0xffff00ffu };
        return kFrames[x / 8];
    });
}

// Every control made from a game's lines: each kind and look, listeners
// that say when they are heard once the controls are removed, and the
// controls' public methods enumerated from their function fields (the
// game's own listeners aside), so that none can be missed.
const char kEveryControl[] = R"LUA(
local widget = require( "widget" )
local removed = false
local function heard( what ) return function() if removed then print( "heard after removal", what ) end end end
-- Frames of 8 x 8: red, green, blue, yellow.
local sheet = graphics.newImageSheet( "frames.png", { width = 8, height = 8, numFrames = 4 } )
controls = {
	widget.newButton( { x = 60, y = 20, label = "B", onEvent = heard( "button" ) } ),
	widget.newButton( { x = 220, y = 20, shape = "roundedRect", width = 80, height = 30, label = "S", onRelease = heard( "shape" ) } ),
	widget.newSlider( { x = 160, y = 60, width = 200, listener = heard( "slider" ) } ),
	widget.newSwitch( { x = 40, y = 100, onRelease = heard( "switch" ) } ),
	widget.newSwitch( { x = 100, y = 100, style = "checkbox", onPress = heard( "checkbox" ) } ),
	widget.newSwitch( { x = 140, y = 100, style = "radio", onPress = heard( "radio" ) } ),
	widget.newStepper( { x = 240, y = 100, timerIncrementSpeed = 100, onPress = heard( "stepper" ), onHold = heard( "hold" ) } ),
	widget.newSpinner( { x = 40, y = 140 } ),
	widget.newSpinner( { x = 100, y = 140, sheet = sheet, startFrame = 1, count = 4, time = 400 } ),
	widget.newProgressView( { x = 220, y = 140, width = 150, isAnimated = true } ),
	widget.newSegmentedControl( { x = 160, y = 180, segments = { "a", "b", "c" }, onPress = heard( "segment" ) } ),
	widget.newTabBar( { left = 0, top = 200, width = 320, buttons = {
		{ label = "1", onPress = heard( "tab" ) }, { label = "2", onPress = heard( "tab" ) } } } ),
	widget.newPickerWheel( { x = 160, y = 370, columns = { { labels = { "a", "b", "c", "d", "e" } }, { labels = { 1, 2, 3 } } },
		onValueSelected = heard( "picker" ) } ),
	widget.newSearchField( { x = 160, y = 465, width = 200, listener = heard( "search" ) } ),
	widget.newScrollView( { left = 0, top = 260, width = 150, height = 100, scrollHeight = 1000, listener = heard( "scroll view" ) } ),
	widget.newTableView( { left = 170, top = 260, width = 150, height = 100, listener = heard( "table view" ),
		onRowRender = heard( "row render" ), onRowTouch = heard( "row touch" ) } ),
}
local scrollView, tableView = controls[#controls - 1], controls[#controls]
scrollView:insert( display.newRect( 75, 500, 150, 1000 ) )
for i = 1, 60 do tableView:insertRow( { rowHeight = 40 } ) end

local methods, kinds = {}, {}
for _, w in ipairs( controls ) do
	kinds[w] = w._widgetType
	local list = {}
	for k, v in pairs( w ) do
		if type( v ) == "function" and type( k ) == "string" and not k:find( "^_" ) and not k:find( "^on%u" ) and k ~= "listener" then
			list[#list + 1] = k
		end
	end
	table.sort( list )
	methods[w] = list
end
print( "methods", "pickerWheel", table.concat( methods[controls[13]], " " ) )
print( "methods", "tableView", table.concat( methods[tableView], " " ) )

-- A finger on the middle of the screen: down, dragged, lifted.
local function touch( phase, y )
	return { { name = "touch", phase = phase, x = 160, y = y, xStart = 160, yStart = 240, id = "finger", time = system.getTimer() } }
end
local touches = { touch( "began", 240 ), touch( "moved", 200 ), touch( "ended", 160 ) }
local done = heard( "onComplete" )
-- The arguments of each method's calls, by kind ("any": of every kind).
local plausible = {
	any = { removeSelf = { {} }, touch = touches, setValue = { { 30 } }, setIsLocked = { { true }, { false } },
		getContentPosition = { {} }, scrollToIndex = { { 40, 300, done }, { 2, 0 } } },
	button = { getLabel = { {} }, setLabel = { { "x" } }, setEnabled = { { false }, { true } },
		setFillColor = { { 1, 0, 0 }, { { default = { 1, 0, 0 }, over = { 0, 1, 0 } } } }, setStrokeColor = { { 0, 0, 1 } } },
	switch = { setState = { { { isOn = true, isAnimated = true, onComplete = done } }, { { isOn = false } } } },
	stepper = { getValue = { {} } },
	spinner = { start = { {} }, stop = { {} } },
	progressView = { setProgress = { { 0.8 } }, getProgress = { {} }, resizeView = { { 100 } } },
	segmentedControl = { setActiveSegment = { { 2 } }, getActiveSegment = { {} } },
	tabBar = { setSelected = { { 2, true } } },
	pickerWheel = { getValues = { {} }, scrollToIndex = { { 1, 4, 300 }, { 2, 3 } }, selectValue = { { 1, 5, 300 }, { 2, 2, true } } },
	scrollView = { insert = { { display.newRect( 0, 0, 10, 10 ) } }, remove = { { 1 } }, getView = { {} }, getVelocity = { {} },
		setScrollWidth = { { 300 } }, setScrollHeight = { { 300 } }, setSize = { { 200, 200 } },
		scrollToPosition = { { { y = -500, time = 300, onComplete = done } } }, scrollTo = { { "bottom", { time = 300, onComplete = done } } },
		takeFocus = { touch( "moved", 200 ) } },
	tableView = { insertRow = { { { rowHeight = 30 } } }, deleteRow = { { 1 } }, deleteRows = { { { 2, 3 } } }, deleteAllRows = { {} },
		getNumRows = { {} }, getRowAtIndex = { { 1 } }, setRowColor = { { { index = 1, rowColor = { 1, 0, 0 } } } }, reloadData = { {} },
		scrollToY = { { { y = -300, time = 300, onComplete = done } } } },
}
local calls = 0
function callEvery( when )
	for _, w in ipairs( controls ) do
		local kind = kinds[w]
		for _, name in ipairs( methods[w] ) do
			local list = ( plausible[kind] or {} )[name] or plausible.any[name]
			if not list then
				print( "unlisted", kind, name )
			else
				for _, a in ipairs( list ) do
					calls = calls + 1
					local ok, err = pcall( w[name], w, unpack( a ) )
					if not ok then print( "ERROR: " .. kind .. ":" .. name .. " " .. when .. ": " .. tostring( err ) ) end
				end
			end
		end
	end
	print( "called", when, calls > 0 )
end
function remove( how )
	print( "removing" )
	if how == "removeSelf" or how == "display.remove" then
		for _, w in ipairs( controls ) do
			if how == "removeSelf" then w:removeSelf() else display.remove( w ) end
		end
		return
	end
	local outer, group = display.newGroup(), display.newGroup()
	outer:insert( group )
	for _, w in ipairs( controls ) do group:insert( w ) end
	if how == "group:removeSelf" then group:removeSelf() else outer:remove( group ) end
end
)LUA";

// Any public method of any control, called once the control was removed
// (by its removeSelf, display.remove, or a group holding it removed by its
// own removeSelf or by its parent's remove), does nothing and raises
// nothing, at the call or in the frames after: no tween, frame listener or
// timer it would have started reaches the parts that are gone, and the
// game's listeners hear nothing more. The methods are called at once and
// again a few frames later. The game's own timers still run.
TEST(WidgetRemoval, RemovedControlsStayQuiet)
{
    const std::string game = std::string(kEveryControl) + R"LUA(
timer.performWithDelay( 300, function()
	remove( how )
	-- A group taken out by its parent's remove is finalized, with the
	-- controls in it, at the collection after the frame: until then the
	-- controls' calls act on their parts, which are still there (and the
	-- game's listeners may hear them), and what they start ends with them.
	removed = how ~= "parent's remove"
	callEvery( "at once" )
	removed = true
	timer.performWithDelay( 100, function() callEvery( "later" ) end )
end )
timer.performWithDelay( 1500, function() print( "timer after removal" ) end )
)LUA";
    const std::vector<std::string> said = {
        "methods\tpickerWheel\tgetValues removeSelf scrollToIndex selectValue touch",
        "methods\ttableView\tdeleteAllRows deleteRow deleteRows getContentPosition getNumRows getRowAtIndex insertRow "
        "reloadData removeSelf scrollToIndex scrollToY setIsLocked setRowColor touch",
        "removing", "called\tat once\ttrue", "called\tlater\ttrue", "timer after removal",
    };
    const std::vector<std::string> unsaid = { "unlisted", "heard after removal", "attempt to", "ERROR" };
    for (const char* how : { "removeSelf", "display.remove", "group:removeSelf", "parent's remove" })
    {
        GameFolder folder;
        WriteFrames(folder);
        Check({ how, std::string("local how = \"") + how + "\"\n" + game, "", said, unsaid, {}, 60 }, folder);
    }
}

// A picture that arrives after its scroll view was removed (a late
// download's, say), put into the view however insert is called, goes
// where the view went: it is removed, off the stage and not drawn, and
// the call raises nothing.
TEST(WidgetRemoval, PutIntoARemovedScrollViewGoesWithIt)
{
    const std::string game = R"LUA(
local widget = require( "widget" )
local view = widget.newScrollView( { left = 0, top = 0, width = 320, height = 400, backgroundColor = { 0, 0, 1 } } )
view:insert( display.newRect( 160, 100, 100, 100 ) )
timer.performWithDelay( 100, function() display.remove( view ) end )
timer.performWithDelay( 300, function()
	local picture = display.newRect( 160, 250, 100, 100 )
	picture:setFillColor( 1, 0, 0 )
	put( view, picture )
	print( "put", picture.parent == nil, display.getCurrentStage().numChildren )
end )
)LUA";
    std::vector<GameCase> cases;
    for (const char* call : { "view:insert( picture )", "view:insert( 1, picture )", "view:insert( picture, true )" })
    {
        cases.push_back({ call, std::string("function put( view, picture ) ") + call + " end\n" + game, "",
                          { "put\ttrue\t0" }, { "ERROR", "attempt to" },
                          { { 160, 250, 0x000000 }, { 200, 290, 0x000000 } }, 20 });
    }
    CheckAll(cases);
}

// Every control left running when the run ends (the spinners turning, the
// one from the image sheet among them, a picker wheel, lists and a progress
// view moving, a switch sliding, a stepper held by the finger) ends with
// the run without an error: the parts inside a control are finalized
// before it.
TEST(WidgetRemoval, ControlsRunningWhenTheRunEndsEndQuietly)
{
    const std::string game = std::string(kEveryControl) + R"LUA(
local picker = controls[13]
timer.performWithDelay( 400, function()
	controls[8]:start(); controls[9]:start()
	picker:selectValue( 1, 5, 5000 )
	controls[10]:setProgress( 0.9 )
	controls[4]:setState( { isOn = true, isAnimated = true } )
	controls[15]:scrollToPosition( { y = -800, time = 5000 } )
	controls[16]:scrollToIndex( 50, 5000 )
	print( "running" )
end )
)LUA";
    GameFolder folder;
    WriteFrames(folder);
    // The run ends two frames after the controls were set going, with the
    // finger on the stepper's plus half.
    Check({ "run's end", game, "0.3 down 1 260 100\n", { "running" }, { "attempt to", "ERROR" }, {}, 14 }, folder);
}

// A list refreshed while a finger rests on its first row (deleteAllRows,
// then the rows again, as when new data arrives), before the row's press
// is due or after it: nothing fails, the row that is gone hears nothing
// more and the new first row is not pressed; the lift lets the touch go,
// so the next tap, on a button below the list, reaches the button.
TEST(WidgetTableView, RefreshedUnderAFingerTheGoneRowsTouchEndsQuietly)
{
    const std::string game = R"LUA(
local widget = require( "widget" )
local refreshed = false
local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 400, noLines = true,
	onRowTouch = function( e ) print( refreshed and "T after refresh" or "T", e.phase, e.row.index ) end } )
local function fill()
	for i = 1, 12 do list:insertRow( { rowHeight = 40, rowColor = { default = { 0, 0, 1 }, over = { 1, 0, 0 } } } ) end
end
fill()
timer.performWithDelay( refreshAt, function()
	refreshed = true
	list:deleteAllRows()
	fill()
end )
local button = display.newRect( 160, 440, 320, 80 )
button:addEventListener( "touch", function( e ) print( "B", e.phase ) return true end )
)LUA";
    // The finger lands on row 1 at 0.1 s and lifts at 0.6 s; its press
    // is due at 0.21 s.
    const char* const kEvents = "0.1 down 1 160 20\n0.6 up 1 160 20\n0.8 down 1 160 440\n0.85 up 1 160 440\n";
    const std::vector<std::string> unsaid = { "T after refresh", "attempt to", "ERROR" };
    const std::vector<Pixel> atRest = { { 160, 20, kBlue } };
    CheckAll({
        { "before the press", "local refreshAt = 150\n" + game, kEvents, { "B\tbegan", "B\tended" }, unsaid, atRest, 35 },
        { "after the press", "local refreshAt = 300\n" + game, kEvents, { "T\tpress\t1", "B\tbegan", "B\tended" }, unsaid,
          atRest, 35 },
    });
}

// A scroll or table view locked by the game in the middle of a drag holds
// its content still, and the finger's lift still ends the drag: the view
// hears "ended", lets the touch go, and the next touch reaches the rest of
// the screen.
TEST(WidgetScrolling, LockedDuringADragTheLiftStillEndsIt)
{
    const char* const kViews[] = {
        "widget.newScrollView( { left = 0, top = 0, width = 320, height = 300, scrollHeight = 2000, listener = listener } )",
        "widget.newTableView( { left = 0, top = 0, width = 320, height = 300, listener = listener } )",
    };
    std::vector<GameCase> cases;
    for (const char* view : kViews)
    {
        cases.push_back({
            view,
            std::string(R"LUA(
local widget = require( "widget" )
local view, locked
local function position() return select( -1, view:getContentPosition() ) end
function listener( e )
	if e.phase == "moved" and not locked then
		locked = true
		view:setIsLocked( true )
		print( "V locked at", position() )
	elseif e.phase ~= "moved" then
		print( "V", e.phase )
	end
end
view = )LUA") + view + R"LUA(
if view.insertRow then for i = 1, 50 do view:insertRow( {} ) end end
local outside = display.newRect( 160, 400, 320, 100 )
outside:addEventListener( "touch", function( e ) print( "O", e.phase ) return true end )
timer.performWithDelay( 1500, function() print( "V rests at", position() ) end )
)LUA",
            "0.1 down 1 160 250\n0.15 move 1 160 230\n0.2 move 1 160 150\n0.25 move 1 160 100\n0.3 up 1 160 100\n"
            "0.6 down 1 160 400\n0.65 up 1 160 400\n",
            { "V\tbegan", "V locked at\t-20", "V\tended", "O\tbegan", "O\tended", "V rests at\t-20" },
            { "ERROR" },
            {},
        });
    }
    CheckAll(cases);
}

// A locked list or scroll view (isLocked) does not scroll, and otherwise
// takes touches as an unlocked one: rows hear their phases, swipes
// included, and the dim layer under the pop-up menu hears nothing. A
// finger held on a row and slid off the menu releases the row (it is not
// pressed after it has left) and leaves it drawn at rest. A scroll the
// game asked for goes on under the finger.
TEST(WidgetScrolling, LockedViewsTakeTheirTouchesAndDoNotScroll)
{
    const std::string game = R"LUA(
local widget = require( "widget" )
local dim = display.newRect( 160, 240, 320, 480 )
dim:setFillColor( 0.2, 0.2, 0.2 )
dim:addEventListener( "touch", function( e ) print( "D", e.phase ) return true end )
local view
if kind == "list" then
	view = widget.newTableView( { left = 60, top = 100, width = 200, height = 200, isLocked = true, noLines = true,
		listener = function( e ) print( "V", e.phase ) end,
		onRowTouch = function( e ) print( "T", e.phase, e.row.index ) end } )
	for i = 1, 10 do view:insertRow( { rowHeight = 40, rowColor = { default = { 0, 0, 1 }, over = { 1, 0, 0 } } } ) end
else
	view = widget.newScrollView( { left = 60, top = 100, width = 200, height = 200, scrollHeight = 1000, isLocked = true,
		backgroundColor = { 0, 0, 1 }, listener = function( e ) print( "V", e.phase ) end } )
	if kind == "moving" then view:scrollToPosition( { y = -300, time = 800 } ) end
end
timer.performWithDelay( 1500, function() print( "V at", select( -1, view:getContentPosition() ) ) end )
)LUA";
    const std::string list = "local kind = 'list'\n" + game;
    const std::string scroll = "local kind = 'scroll'\n" + game;
    const std::string moving = "local kind = 'moving'\n" + game;
    // The view spans 60 to 260 across and 100 to 300 down; its rows are
    // 40 high: y 160 is row 2, 200 row 3.
    const std::vector<Pixel> atRest = { { 160, 160, kBlue }, { 160, 200, kBlue } };
    CheckAll({
        { "a tap on a row", list, "0.1 down 1 160 160\n0.15 up 1 160 160\n",
          { "V\tbegan", "T\ttap\t2", "V\tended", "V at\t0" }, { "D\t", "press" }, atRest, 60 },
        { "a swipe along a row", list, "0.1 down 1 220 200\n0.15 move 1 180 200\n0.2 move 1 130 200\n0.25 up 1 130 200\n",
          { "T\tswipeLeft\t3", "V at\t0" }, { "D\t", "tap", "press" }, atRest, 60 },
        { "a drag up the list", list, "0.1 down 1 160 280\n0.15 move 1 160 240\n0.2 move 1 160 150\n0.25 up 1 160 120\n",
          { "V\tbegan", "V\tended", "V at\t0" }, { "D\t", "T\t" }, atRest, 60 },
        { "a press slid off the menu", list, "0.1 down 1 160 160\n0.4 move 1 160 40\n1.0 up 1 160 40\n",
          { "T\tpress\t2", "T\trelease\t2", "V\tended", "V at\t0" }, { "D\t", "tap" }, atRest, 60 },
        { "a finger landing and lifted off the menu at once", list, "0.1 down 1 160 160\n0.12 move 1 160 40\n0.9 up 1 160 40\n",
          { "V\tbegan", "V\tended", "V at\t0" }, { "D\t", "T\t" }, atRest, 60 },
        { "a drag up the scroll view", scroll, "0.1 down 1 160 280\n0.15 move 1 160 240\n0.2 move 1 160 150\n0.25 up 1 160 120\n",
          { "V\tbegan", "V\tended", "V at\t0" }, { "D\t" }, { { 160, 160, kBlue } }, 60 },
        // The game's own scroll goes on under the finger.
        { "a drag on a scroll view the game moves", moving,
          "0.1 down 1 160 280\n0.15 move 1 160 240\n0.2 move 1 160 150\n0.25 up 1 160 120\n",
          { "V\tbegan", "V\tended", "V at\t-300" }, { "D\t" }, {}, 60 },
    });
}

// A button in a locked scroll view hands a drag over with takeFocus, as in
// an unlocked one: its press ends as a cancelled touch, the view holds
// still and lets the touch go when the finger lifts, and the next tap
// anywhere (on "Shop", far below) reaches what it hits.
TEST(WidgetScrolling, TouchTakenByALockedScrollViewIsLetGo)
{
    GameFolder game;
    Check({ "takeFocus",
            R"LUA(
local widget = require( "widget" )
local view = widget.newScrollView( { left = 0, top = 0, width = 320, height = 300, scrollHeight = 1000, isLocked = true,
	listener = function( e ) print( "V", e.phase ) end } )
local button = widget.newButton( { shape = "rect", x = 160, y = 100, width = 200, height = 60,
	onEvent = function( e )
		print( "B", e.phase )
		if e.phase == "moved" and math.abs( e.y - e.yStart ) > 10 then view:takeFocus( e ) end
	end } )
view:insert( button )
local shop = display.newRect( 160, 450, 320, 60 )
shop:addEventListener( "touch", function( e ) print( "S", e.phase ) return true end )
timer.performWithDelay( 1500, function() print( "V at", select( 2, view:getContentPosition() ) ) end )
)LUA",
            "0.1 down 1 160 100\n0.15 move 1 160 85\n0.2 move 1 160 60\n0.3 up 1 160 60\n"
            "0.6 down 1 160 450\n0.65 up 1 160 450\n",
            { "B\tbegan", "B\tmoved", "V\tbegan", "B\tcancelled", "V\tended", "S\tbegan", "S\tended", "V at\t0" },
            { "B\tended", "ERROR" },
            {},
            60 },
          game);
}

// A car chooser made of a locked scroll or table view turns a sideways
// swipe into the next car itself: its listener hears "began", every
// "moved" (where the finger is against where it came down) and "ended",
// while the content stays where it was.
TEST(WidgetScrolling, LockedViewsTellTheirListenersOfEveryMove)
{
    const std::string game = R"LUA(
local widget = require( "widget" )
local car = 1
local function listener( e )
	if e.phase == "stopped" or e.limitReached then return end
	print( "V", e.phase, e.x - e.xStart, e.y - e.yStart )
	if e.phase == "moved" and car == 1 and e.x - e.xStart < -60 then
		car = 2
		print( "car", car )
	end
end
local view
if kind == "table" then
	view = widget.newTableView( { left = 0, top = 0, width = 320, height = 300, isLocked = true, noLines = true,
		listener = listener } )
	for i = 1, 30 do view:insertRow( { rowHeight = 40, rowColor = { default = i % 2 == 1 and { 1, 0, 0 } or { 0, 1, 0 } } } ) end
else
	view = widget.newScrollView( { left = 0, top = 0, width = 320, height = 300, scrollWidth = 640, isLocked = true,
		hideScrollBar = true, listener = listener } )
	local cars = { display.newRect( 160, 150, 320, 300 ), display.newRect( 480, 150, 320, 300 ) }
	cars[1]:setFillColor( 1, 0, 0 ); cars[2]:setFillColor( 0, 1, 0 )
	view:insert( cars[1] ); view:insert( cars[2] )
end
-- Where the content is along the view's own axis (x for the scroll view).
timer.performWithDelay( 1000, function() print( "V at", ( view:getContentPosition() ) ) end )
)LUA";
    // 100 to the left (and 10 up) across the middle of the view.
    const char* const kSwipe = "0.1 down 1 250 150\n0.15 move 1 200 145\n0.2 move 1 150 140\n0.25 up 1 150 140\n";
    const std::vector<std::string> said = {
        "V\tbegan\t0\t0", "V\tmoved\t-50\t-5", "V\tmoved\t-100\t-10", "car\t2", "V\tended\t-100\t-10", "V at\t0",
    };
    CheckAll({
        { "scroll view", "local kind = 'scroll'\n" + game, kSwipe, said,
          { "ERROR" }, { { 160, 150, kRed }, { 300, 150, kRed } }, 40 },
        { "table view", "local kind = 'table'\n" + game, kSwipe, said,
          { "ERROR" }, { { 160, 20, kRed }, { 160, 60, kGreen } }, 40 },
    });
}

// A sideways scroll names "left" and "right", while the finger drags and
// when the content meets a limit; an up-and-down one names "up" and
// "down"; a view free both ways names the axis the finger mostly moved on.
TEST(WidgetScrolling, DirectionsFollowTheAxisOfTheScroll)
{
    const std::string game = R"LUA(
local widget = require( "widget" )
local last
local function listener( e )
	if e.phase == "moved" and e.direction ~= last then
		last = e.direction
		print( "S moved", e.direction )
	elseif e.limitReached then
		print( "S limit", e.direction )
	elseif e.phase == "ended" then
		last = nil
	end
end
)LUA";
    const std::string sideways = game + "widget.newScrollView( { left = 0, top = 0, width = 320, height = 200, scrollWidth = 1000,\n"
                                        "\tverticalScrollDisabled = true, listener = listener } )\n";
    const std::string upright = game + "local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 200, listener = listener } )\n"
                                       "for i = 1, 20 do list:insertRow( {} ) end\n";
    const std::string free = game + "widget.newScrollView( { left = 0, top = 0, width = 320, height = 200, scrollWidth = 1000,\n"
                                    "\tscrollHeight = 1000, listener = listener } )\n";
    CheckAll({
        // Dragged left, then flung left to the far end.
        { "sideways, left", sideways,
          "0.1 down 1 300 100\n0.2 move 1 250 100\n0.4 move 1 200 100\n0.7 up 1 200 100\n"
          "1.0 down 1 300 100\n1.03 move 1 200 100\n1.06 move 1 60 100\n1.1 up 1 20 100\n",
          { "S moved\tleft", "S moved\tleft", "S limit\tleft" }, { "up", "down", "right" }, {}, 120 },
        // Dragged right past the start.
        { "sideways, right", sideways, "0.1 down 1 50 100\n0.2 move 1 100 100\n0.3 move 1 150 100\n0.4 up 1 150 100\n",
          { "S moved\tright", "S limit\tright" }, { "up", "down", "left" }, {}, 60 },
        { "up and down", upright,
          "0.1 down 1 160 50\n0.2 move 1 140 100\n0.3 move 1 140 150\n0.4 up 1 140 150\n"
          "1.5 down 1 160 150\n1.6 move 1 200 100\n1.7 move 1 200 60\n2.1 up 1 200 60\n",
          { "S moved\tdown", "S limit\tdown", "S moved\tup" }, { "left", "right" }, {}, 80 },
        { "both ways", free,
          "0.1 down 1 200 150\n0.2 move 1 190 100\n0.3 move 1 195 50\n0.7 up 1 195 50\n"
          "1.0 down 1 250 100\n1.1 move 1 200 110\n1.2 move 1 150 95\n1.6 up 1 150 95\n",
          { "S moved\tup", "S moved\tleft" }, { "right", "down", "limit" }, {}, 60 },
    });
}

// The views' scrolling options. Paddings leave room beyond the content's
// edges where it rests: at the start, and after drags past its far end.
// Without bounce the content never goes past its limits, held there by the
// finger or flung against them. With rowTouchDelay a row is pressed once
// the finger has stayed that long; one lifted sooner is tapped and never
// pressed; a drag that starts before presses nothing.
TEST(WidgetScrolling, PaddingsBounceAndRowTouchDelay)
{
    const std::string scrollView = R"LUA(
local widget = require( "widget" )
local sv
sv = widget.newScrollView( { left = 0, top = 0, width = 200, height = 200, backgroundColor = { 0, 0, 1 }, hideScrollBar = true,
	topPadding = 30, bottomPadding = 20, leftPadding = 40, rightPadding = 10,
	listener = function( e ) if e.phase == "stopped" then print( "S stopped at", sv:getContentPosition() ) end end } )
local content = display.newRect( 150, 200, 300, 400 )
content:setFillColor( 1, 0, 0 )
sv:insert( content )
print( "S starts at", sv:getContentPosition() )
)LUA";
    const std::string tableView = R"LUA(
local widget = require( "widget" )
local list
list = widget.newTableView( { left = 0, top = 0, width = 320, height = 200, backgroundColor = { 0, 0, 1 }, hideScrollBar = true,
	noLines = true, topPadding = 30, bottomPadding = 20,
	listener = function( e ) if e.phase == "stopped" then print( "T stopped at", list:getContentPosition() ) end end } )
for i = 1, 10 do list:insertRow( { rowHeight = 40, rowColor = { default = i % 2 == 1 and { 1, 0, 0 } or { 0, 1, 0 } } } ) end
print( "T starts at", list:getContentPosition() )
)LUA";
    // Without bounce: the game watches every frame for the content past
    // its limits.
    const std::string noBounce = R"LUA(
local widget = require( "widget" )
local sv
sv = widget.newScrollView( { left = 0, top = 0, width = 320, height = 300, backgroundColor = { 0, 0, 1 }, hideScrollBar = true,
	isBounceEnabled = false, scrollHeight = 1000,
	listener = function( e ) if e.limitReached then print( "S limit", e.direction ) end end } )
local content = display.newRect( 160, 500, 320, 1000 )
content:setFillColor( 1, 0, 0 )
sv:insert( content )
sv:scrollToPosition( { y = start, time = 0 } )
Runtime:addEventListener( "enterFrame", function()
	local _, y = sv:getContentPosition()
	if y > 0 or y < -700 then print( "S past", y ) end
end )
timer.performWithDelay( 1900, function() print( "S at", sv:getContentPosition() ) end )
)LUA";
    const std::string tableNoBounce = R"LUA(
local widget = require( "widget" )
local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 200, isBounceEnabled = false, noLines = true,
	listener = function( e ) if e.limitReached then print( "T limit", e.direction ) end end } )
for i = 1, 10 do list:insertRow( { rowHeight = 40, rowColor = { default = i == 1 and { 1, 0, 0 } or { 0, 1, 0 } } } ) end
Runtime:addEventListener( "enterFrame", function()
	if list:getContentPosition() > 0 then print( "T past", list:getContentPosition() ) end
end )
)LUA";
    const std::string delayed = R"LUA(
local widget = require( "widget" )
local downAt
local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 400, rowTouchDelay = 200,
	listener = function( e ) if e.phase == "began" then downAt = system.getTimer() end end,
	onRowTouch = function( e )
		if e.phase == "press" then
			local waited = system.getTimer() - downAt
			print( "R", e.phase, e.row.index, waited >= 200 and waited < 250 )
		else
			print( "R", e.phase, e.row.index )
		end
	end } )
for i = 1, 30 do list:insertRow( { rowHeight = 40 } ) end
)LUA";
    const std::vector<GameCase> cases = {
        { "scroll view at rest", scrollView, "", { "S starts at\t40\t30" }, {},
          { { 35, 100, kBlue }, { 45, 100, kRed }, { 100, 25, kBlue }, { 100, 35, kRed }, { 195, 195, kRed } }, 3 },
        // Two drags up and left past the far end, each let go still.
        { "scroll view dragged past its far end", scrollView,
          "0.1 down 1 190 190\n0.2 move 1 100 100\n0.3 move 1 10 10\n0.7 up 1 10 10\n"
          "1.5 down 1 190 190\n1.6 move 1 100 100\n1.7 move 1 10 10\n2.1 up 1 10 10\n",
          { "S starts at\t40\t30", "S stopped at\t-110\t-150", "S stopped at\t-110\t-220" }, {},
          { { 185, 175, kRed }, { 195, 175, kBlue }, { 185, 185, kBlue }, { 5, 5, kRed } }, 110 },
        { "table view at rest", tableView, "", { "T starts at\t30" }, {},
          { { 160, 25, kBlue }, { 160, 35, kRed }, { 160, 65, kRed }, { 160, 75, kGreen } }, 3 },
        { "table view dragged past its end", tableView,
          "0.1 down 1 160 190\n0.2 move 1 160 110\n0.3 move 1 160 40\n0.7 up 1 160 40\n"
          "1.5 down 1 160 190\n1.6 move 1 160 110\n1.7 move 1 160 40\n2.1 up 1 160 40\n",
          { "T starts at\t30", "T stopped at\t-120", "T stopped at\t-220" }, {},
          { { 160, 175, kGreen }, { 160, 185, kBlue }, { 160, 135, kRed } }, 110 },
        // Held 100 units past the top: the content stays at its top, and
        // the limit is told when the finger lifts.
        { "no bounce, held past the top", "local start = 0\n" + noBounce,
          "0.1 down 1 160 100\n0.2 move 1 160 150\n0.3 move 1 160 200\n0.6 up 1 160 200\n", { "S limit\tdown" },
          { "S past" }, { { 160, 2, kRed }, { 160, 298, kRed } }, 30 },
        // Flung hard towards the top from 300 below it.
        { "no bounce, flung against the top", "local start = -300\n" + noBounce,
          "0.1 down 1 160 50\n0.13 move 1 160 150\n0.16 move 1 160 250\n0.2 up 1 160 280\n",
          { "S limit\tdown", "S at\t0\t0" }, { "S past" }, { { 160, 2, kRed } }, 60 },
        { "table view without bounce, dragged past its top", tableNoBounce,
          "0.1 down 1 160 20\n0.2 move 1 160 80\n0.3 move 1 160 150\n0.6 up 1 160 150\n", { "T limit\tdown" },
          { "T past" }, { { 160, 2, kRed }, { 160, 45, kGreen } }, 30 },
        // A hold on row 2, a drag 60 up from row 7 begun at once and let go
        // still, a quick tap on row 3 (now 60 higher).
        { "row touch delay", delayed,
          "0.5 down 1 160 60\n1.2 up 1 160 60\n"
          "1.5 down 1 160 260\n1.55 move 1 160 240\n1.6 move 1 160 200\n1.9 up 1 160 200\n"
          "2.2 down 1 160 40\n2.25 up 1 160 40\n",
          { "R\tpress\t2\ttrue", "R\trelease\t2", "R\ttap\t3" },
          { "\t7", "tap\t2", "press\t3", "release\t3" }, {}, 80 },
    };
    CheckAll(cases);
}

// A row given only a colour for its press rests in the default colour (and
// a row whose setRowColor gives only one keeps its own); pressed, each
// shows its over colour. scrollTo a place that is none is said, naming it,
// and moves nothing.
TEST(WidgetTableView, OverColoursAloneAndUnknownScrollPlaces)
{
    const std::string rows = R"LUA(
local widget = require( "widget" )
widget.theme.tableView.colours.rowColor = { default = { 0, 1, 0 }, over = { 0, 0, 1 } }
local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 400, noLines = true,
	onRowTouch = function( e ) end } )
list:insertRow( { rowHeight = 40, rowColor = { over = { 1, 0, 0 } } } )
list:insertRow( { rowHeight = 40 } )
list:insertRow( { rowHeight = 40, rowColor = { default = { 1, 1, 0 } } } )
list:setRowColor( { index = 3, rowColor = { over = { 1, 0, 1 } } } )
)LUA";
    CheckAll({
        { "at rest", rows, "", {}, { "ERROR" }, { { 160, 20, kGreen }, { 160, 60, kGreen }, { 160, 100, kYellow } }, 3 },
        { "first row held", rows, "0.05 down 1 160 20\n", {}, { "ERROR" },
          { { 160, 20, kRed }, { 160, 60, kGreen }, { 160, 100, kYellow } }, 10 },
        { "third row held", rows, "0.05 down 1 160 100\n", {}, { "ERROR" },
          { { 160, 20, kGreen }, { 160, 100, 0xff00ff } }, 10 },
        { "scrollTo an unknown place",
          R"LUA(
local widget = require( "widget" )
local sv = widget.newScrollView( { left = 0, top = 0, width = 320, height = 200, scrollHeight = 1000 } )
sv:scrollToPosition( { y = -100, time = 0 } )
sv:scrollTo( "middle", { time = 0 } )
print( "S at", sv:getContentPosition() )
)LUA",
          "",
          { "WARNING: scrollTo: position 'middle' is not one of \"top\", \"bottom\", \"left\" or \"right\"; the view stays where it is",
            "S at\t0\t-100" },
          {}, {}, 3 },
    });
}

// A scroll the game asks for from the view's own listener wins over the
// momentum of the lift: a paging chooser snaps to its slot on "ended",
// after a still drag and after a flick (scrollToPosition over time or at
// once), and a list snaps to a row or a place (scrollToIndex, scrollToY).
TEST(WidgetScrolling, ScrollAskedOnTheLiftWinsOverTheMomentum)
{
    const std::string pager = R"LUA(
local widget = require( "widget" )
local sv
sv = widget.newScrollView( { left = 0, top = 0, width = 288, height = 200, scrollWidth = 288 * 5,
	verticalScrollDisabled = true,
	listener = function( e )
		if e.phase == "ended" and not e.limitReached then
			local x = sv:getContentPosition()
			local slot = math.max( 0, math.min( 4, math.floor( -x / 288 + 0.5 ) ) )
			sv:scrollToPosition( { x = -slot * 288, time = snapTime } )
		end
	end } )
timer.performWithDelay( 2500, function() print( "S at", sv:getContentPosition() ) end )
)LUA";
    const std::string list = R"LUA(
local widget = require( "widget" )
local list
list = widget.newTableView( { left = 0, top = 0, width = 320, height = 400,
	listener = function( e ) if e.phase == "ended" and not e.limitReached then snap( list ) end end } )
for i = 1, 60 do list:insertRow( { rowHeight = 40 } ) end
timer.performWithDelay( 2500, function() print( "T at", list:getContentPosition() ) end )
)LUA";
    // 150 to the left, lifted still; flung 160 to the left; flung up.
    const char* const kStill = "0.1 down 1 250 100\n0.2 move 1 180 100\n0.3 move 1 100 100\n0.7 up 1 100 100\n";
    const char* const kFlick = "0.1 down 1 280 100\n0.13 move 1 200 100\n0.16 move 1 120 100\n0.17 up 1 120 100\n";
    const char* const kFlickUp = "0.1 down 1 160 380\n0.13 move 1 160 300\n0.16 move 1 160 220\n0.17 up 1 160 220\n";
    CheckAll({
        { "paging, still", "snapTime = 200\n" + pager, kStill, { "S at\t-288\t0" }, { "ERROR" }, {}, 90 },
        { "paging, flung", "snapTime = 200\n" + pager, kFlick, { "S at\t-288\t0" }, { "ERROR" }, {}, 90 },
        { "paging at once, flung", "snapTime = 0\n" + pager, kFlick, { "S at\t-288\t0" }, { "ERROR" }, {}, 90 },
        { "row 5, flung", "function snap( list ) list:scrollToIndex( 5, 200 ) end\n" + list, kFlickUp,
          { "T at\t-160" }, { "ERROR" }, {}, 90 },
        { "a place, flung", "function snap( list ) list:scrollToY( { y = -100, time = 200 } ) end\n" + list, kFlickUp,
          { "T at\t-100" }, { "ERROR" }, {}, 90 },
    });
}

// Rows deleted at the end of a list scrolled to its end: the list comes
// back within its end and shows its last rows (rows of 40 in a view of
// 400; odd rows red, even ones green, blue behind them), whether fifteen
// rows go one by one or together, or only the last one. A scroll view
// whose scroll height the game lowers comes back within it likewise. The
// game deletes on a tap on its button below the view.
TEST(WidgetScrolling, ContentThatShrinksComesBackWithinItsEnd)
{
    const std::string list = R"LUA(
local widget = require( "widget" )
local view = widget.newTableView( { left = 0, top = 0, width = 320, height = 400, noLines = true,
	hideScrollBar = true, backgroundColor = { 0, 0, 1 } } )
for i = 1, 30 do view:insertRow( { rowHeight = 40, rowColor = { default = i % 2 == 1 and { 1, 0, 0 } or { 0, 1, 0 } } } ) end
view:scrollToIndex( 30, 0 )
local function position() return view:getContentPosition() end
)LUA";
    const std::string scrollView = R"LUA(
local widget = require( "widget" )
local view = widget.newScrollView( { left = 0, top = 0, width = 320, height = 400, scrollHeight = 1200,
	hideScrollBar = true, backgroundColor = { 0, 0, 1 } } )
local bands = {}
for i = 1, 30 do
	bands[i] = display.newRect( 160, i * 40 - 20, 320, 40 )
	bands[i]:setFillColor( i % 2 == 1 and 1 or 0, i % 2 == 1 and 0 or 1, 0 )
	view:insert( bands[i] )
end
view:scrollTo( "bottom", { time = 0 } )
local function position() return select( 2, view:getContentPosition() ) end
)LUA";
    const std::string button = R"LUA(
print( "at", position() )
local button = display.newRect( 160, 440, 320, 80 )
button:addEventListener( "tap", function() shrink() return true end )
timer.performWithDelay( 1500, function() print( "at", position() ) end )
)LUA";
    const char* const kTap = "0.5 down 1 160 440\n0.55 up 1 160 440\n";
    // Rows 6 to 15 on the screen; or 22 to 29.
    const std::vector<Pixel> kFifteen = { { 160, 20, kGreen }, { 160, 60, kRed }, { 160, 340, kGreen }, { 160, 380, kRed } };
    const std::vector<Pixel> kTwentyNine = { { 160, 20, kGreen }, { 160, 340, kGreen }, { 160, 380, kRed } };
    CheckAll({
        { "deleteRow, 30 to 16", list + "function shrink() for i = 30, 16, -1 do view:deleteRow( i ) end end\n" + button,
          kTap, { "at\t-800", "at\t-200" }, { "ERROR" }, kFifteen, 60 },
        { "deleteRows, 16 to 30",
          list + "function shrink() local l = {} for i = 16, 30 do l[#l + 1] = i end view:deleteRows( l ) end\n" + button,
          kTap, { "at\t-800", "at\t-200" }, { "ERROR" }, kFifteen, 60 },
        { "deleteRow, the last", list + "function shrink() view:deleteRow( 30 ) end\n" + button, kTap,
          { "at\t-800", "at\t-760" }, { "ERROR" }, kTwentyNine, 60 },
        { "setScrollHeight",
          scrollView + "function shrink() for i = 30, 16, -1 do view:remove( bands[i] ) end view:setScrollHeight( 600 ) end\n" + button,
          kTap, { "at\t-800", "at\t-200" }, { "ERROR" }, kFifteen, 60 },
    });
}

// A list refreshed while a scroll the game asked for is still moving (to
// row 50 of 60 rows of 40 in a view of 400, or 2500 down a scroll view)
// ends within its new content with its rows on the screen, and the scroll
// still completes: as after the same refresh with no scroll under way (the
// same game with a scroll of no time). Odd rows red, even ones green, blue
// behind them; the refresh comes 150 ms after the scroll was asked for.
TEST(WidgetScrolling, ListRefreshedUnderAnAskedScrollStaysInView)
{
    const std::string list = R"LUA(
local widget = require( "widget" )
local view = widget.newTableView( { left = 0, top = 0, width = 320, height = 400, noLines = true,
	hideScrollBar = true, backgroundColor = { 0, 0, 1 } } )
local function row( i ) view:insertRow( { rowHeight = 40, rowColor = { default = i % 2 == 1 and { 1, 0, 0 } or { 0, 1, 0 } } } ) end
for i = 1, 60 do row( i ) end
view:scrollToIndex( 50, time, function() print( "scrolled" ) end )
local function position() return view:getContentPosition() end
)LUA";
    const std::string scrollView = R"LUA(
local widget = require( "widget" )
local view = widget.newScrollView( { left = 0, top = 0, width = 320, height = 400, scrollHeight = 3000,
	hideScrollBar = true, backgroundColor = { 0, 0, 1 } } )
for i = 1, 75 do
	local band = display.newRect( 160, i * 40 - 20, 320, 40 )
	band:setFillColor( i % 2 == 1 and 1 or 0, i % 2 == 1 and 0 or 1, 0 )
	view:insert( band )
end
view:scrollToPosition( { y = -2500, time = time, onComplete = function() print( "scrolled" ) end } )
local function position() return select( 2, view:getContentPosition() ) end
)LUA";
    const std::string refreshed = R"LUA(
timer.performWithDelay( 150, function() refresh() end )
timer.performWithDelay( 1500, function() print( "at", position() ) end )
)LUA";
    // Rows 1 to 5 and the background below them; rows 1 to 10; bands 6
    // to 15.
    const std::vector<Pixel> kFive = { { 160, 20, kRed }, { 160, 180, kRed }, { 160, 220, kBlue }, { 160, 380, kBlue } };
    const std::vector<Pixel> kTen = { { 160, 20, kRed }, { 160, 60, kGreen }, { 160, 380, kGreen } };
    const std::vector<Pixel> kBands = { { 160, 20, kGreen }, { 160, 60, kRed }, { 160, 380, kRed } };
    const struct { const char* name; std::string main; const char* at; std::vector<Pixel> pixels; } kCases[] = {
        { "deleteAllRows, then 5 rows", list + "function refresh() view:deleteAllRows() for i = 1, 5 do row( i ) end end\n",
          "at\t0", kFive },
        { "deleteRows, 11 to 60",
          list + "function refresh() local l = {} for i = 11, 60 do l[#l + 1] = i end view:deleteRows( l ) end\n", "at\t0", kTen },
        { "deleteRow, 60 down to 11", list + "function refresh() for i = 60, 11, -1 do view:deleteRow( i ) end end\n", "at\t0",
          kTen },
        { "setScrollHeight", scrollView + "function refresh() view:setScrollHeight( 600 ) end\n", "at\t-200", kBands },
    };
    std::vector<GameCase> cases;
    for (const auto& k : kCases)
    {
        for (const char* time : { "400", "0" })
        {
            cases.push_back({ k.name, std::string("local time = ") + time + "\n" + k.main + refreshed, "",
                              { "scrolled", k.at }, { "ERROR" }, k.pixels, 60 });
        }
    }
    CheckAll(cases);
}

// A list emptied and refilled while a scroll the game asked for is still
// moving (to row 50 of 60 rows of 40 in a view of 400, or 1960 down a
// scroll view of 60 bands) ends where the game asked, with row 50 at the
// top, and the scroll still completes: whether the rows come back in the
// same frame or later. Refilled with fewer rows, it ends within them. At
// rest (the same game with a scroll of no time) the emptied list came to
// its top, and the refill leaves it there. Odd rows red, even ones green,
// blue behind them; the list is emptied 150 ms after the scroll was asked
// for.
TEST(WidgetScrolling, ListRefilledUnderAnAskedScrollEndsWhereAsked)
{
    const std::string list = R"LUA(
local widget = require( "widget" )
local view = widget.newTableView( { left = 0, top = 0, width = 320, height = 400, noLines = true,
	hideScrollBar = true, backgroundColor = { 0, 0, 1 } } )
local function fill( n )
	for i = 1, n do view:insertRow( { rowHeight = 40, rowColor = { default = i % 2 == 1 and { 1, 0, 0 } or { 0, 1, 0 } } } ) end
end
local function empty() view:deleteAllRows() end
fill( 60 )
view:scrollToIndex( 50, time, function() print( "scrolled" ) end )
local function position() return view:getContentPosition() end
)LUA";
    const std::string scrollView = R"LUA(
local widget = require( "widget" )
local view = widget.newScrollView( { left = 0, top = 0, width = 320, height = 400,
	hideScrollBar = true, backgroundColor = { 0, 0, 1 } } )
local function fill( n )
	for i = 1, n do
		local band = display.newRect( 160, i * 40 - 20, 320, 40 )
		band:setFillColor( i % 2 == 1 and 1 or 0, i % 2 == 1 and 0 or 1, 0 )
		view:insert( band )
	end
end
-- From the last band up, as a game clears a list it built.
local function empty() for i = view:getView().numChildren, 1, -1 do view:remove( i ) end end
fill( 60 )
view:scrollToPosition( { y = -1960, time = time, onComplete = function() print( "scrolled" ) end } )
local function position() return select( 2, view:getContentPosition() ) end
)LUA";
    const std::string refilled = R"LUA(
timer.performWithDelay( 150, function() empty() if refillAt == 0 then fill( rows ) end end )
if refillAt > 0 then timer.performWithDelay( refillAt, function() fill( rows ) end ) end
timer.performWithDelay( 1500, function() print( "at", position() ) end )
)LUA";
    // Rows 50 to 59; an odd row at the top and nine below it (43 to 52,
    // or 1 to 10).
    const std::vector<Pixel> kFifty = { { 160, 20, kGreen }, { 160, 60, kRed }, { 160, 380, kRed } };
    const std::vector<Pixel> kOddFirst = { { 160, 20, kRed }, { 160, 60, kGreen }, { 160, 380, kGreen } };
    const struct { const char* name; std::string main; const char* time; const char* at; std::vector<Pixel> pixels; } kCases[] = {
        { "table view, refilled at once", "local rows, refillAt = 60, 0\n" + list, "600", "at\t-1960", kFifty },
        { "table view, refilled 150 ms later", "local rows, refillAt = 60, 300\n" + list, "600", "at\t-1960", kFifty },
        { "table view, refilled with 52 rows", "local rows, refillAt = 52, 0\n" + list, "600", "at\t-1680", kOddFirst },
        { "table view at rest", "local rows, refillAt = 60, 0\n" + list, "0", "at\t0", kOddFirst },
        { "scroll view, refilled at once", "local rows, refillAt = 60, 0\n" + scrollView, "600", "at\t-1960", kFifty },
        { "scroll view, refilled 150 ms later", "local rows, refillAt = 60, 300\n" + scrollView, "600", "at\t-1960", kFifty },
        { "scroll view, refilled with 52 bands", "local rows, refillAt = 52, 0\n" + scrollView, "600", "at\t-1680", kOddFirst },
        { "scroll view at rest", "local rows, refillAt = 60, 0\n" + scrollView, "0", "at\t0", kOddFirst },
    };
    std::vector<GameCase> cases;
    for (const auto& k : kCases)
    {
        cases.push_back({ k.name, std::string("local time = ") + k.time + "\n" + k.main + refilled, "",
                          { "scrolled", k.at }, { "ERROR" }, k.pixels, 60 });
    }
    CheckAll(cases);
}

// Scroll and table views pass the touch's own fields to their listeners in
// "began", "moved" and "ended": where the finger is and where it came down
// (xStart, yStart, in content coordinates however the view is placed), its
// id and its time, so that a listener can measure the drag
// (y - yStart) and hand it on.
TEST(WidgetScrolling, ListenersHearTheTouchsOwnFields)
{
    const std::string game = R"LUA(
local widget = require( "widget" )
local holder = display.newGroup()
holder.x, holder.y = 10, 30
holder.xScale = 0.9
local firstId, lastTime
local function listener( e )
	if e.limitReached then return end
	firstId = firstId or e.id
	print( "S", e.phase, e.x, e.y, e.xStart, e.yStart, e.x - e.xStart, e.y - e.yStart,
		e.id ~= nil and e.id == firstId, type( e.time ) == "number" and e.time >= ( lastTime or 0 ) )
	lastTime = e.time
end
)LUA";
    const std::string scrollView = game + "holder:insert( widget.newScrollView( { left = 0, top = 0, width = 300, height = 400,\n"
                                          "\tscrollHeight = 2000, listener = listener } ) )\n";
    const std::string tableView = game + "local list = widget.newTableView( { left = 0, top = 0, width = 300, height = 400, listener = listener } )\n"
                                         "for i = 1, 40 do list:insertRow( {} ) end\nholder:insert( list )\n";
    const char* const kDrag = "0.1 down 1 150 300\n0.2 move 1 152 250\n0.3 move 1 155 200\n0.4 up 1 155 200\n";
    const std::vector<std::string> said = {
        "S\tbegan\t150\t300\t150\t300\t0\t0\ttrue\ttrue",
        "S\tmoved\t152\t250\t150\t300\t2\t-50\ttrue\ttrue",
        "S\tmoved\t155\t200\t150\t300\t5\t-100\ttrue\ttrue",
        "S\tended\t155\t200\t150\t300\t5\t-100\ttrue\ttrue",
    };
    CheckAll({
        { "scroll view", scrollView, kDrag, said, { "attempt to", "ERROR" }, {}, 30 },
        { "table view", tableView, kDrag, said, { "attempt to", "ERROR" }, {}, 30 },
    });
}

// selectValue's third argument: true snaps the column to the row at once
// (the game hears onValueSelected before the call returns), false turns it
// there, a number turns it over that many milliseconds, none snaps. The
// last snap, one frame before the screenshot, already shows the row in
// the middle band.
TEST(WidgetPickerWheel, SelectValueSnapsOrTurnsAsAsked)
{
    GameFolder game;
    const GameCase c = {
        "selectValue",
        R"LUA(
local widget = require( "widget" )
local calledAt
local picker = widget.newPickerWheel( { x = 160, y = 240, rowHeight = 40, fontSize = 30,
	fontColor = { 0, 0, 1 }, fontColorSelected = { 1, 0, 0 },
	columns = { { labels = { "A", "B", "C", "D", "E" } } },
	onValueSelected = function( e )
		print( "P selected", e.column, e.row, system.getTimer() - calledAt >= 250, system.getTimer() - calledAt >= 300 )
	end } )
local calls = { { 3, true }, { 5, false }, { 2, 300 }, { 4 }, { 3, true } }
for i, call in ipairs( calls ) do
	timer.performWithDelay( i * 1000 - 500, function()
		calledAt = system.getTimer()
		picker:selectValue( 1, call[1], call[2] )
		print( "P called", call[1], picker:getValues()[1].value )
	end )
end
)LUA",
        "",
        {
            "P selected\t1\t3\tfalse\tfalse", "P called\t3\tC",
            "P called\t5\tE", "P selected\t1\t5\ttrue\tfalse",
            "P called\t2\tB", "P selected\t1\t2\ttrue\ttrue",
            "P selected\t1\t4\tfalse\tfalse", "P called\t4\tD",
            "P selected\t1\t3\tfalse\tfalse", "P called\t3\tC",
        },
        { "expected" },
        {},
        137, // the last call at 4.5 s, the last frame one frame after it
    };
    const Played p = Check(c, game);
    // The selected row, in red, sits in the middle band: centred on the
    // picker's centre line, with blue rows above and below it.
    auto red = [&](int x, int y) {
        const uint32_t v = p.screen.At(x, y);
        return (v >> 16) > 160 && ((v >> 8) & 0xff) < 90 && (v & 0xff) < 90;
    };
    auto blue = [&](int x, int y) {
        const uint32_t v = p.screen.At(x, y);
        return (v & 0xff) > 160 && (v >> 16) < 90 && ((v >> 8) & 0xff) < 90;
    };
    const InkMask selected = InkMaskIn(20, 140, 300, 340, red);
    ASSERT_GT(selected.count, 20);
    EXPECT_NEAR(240, selected.top + selected.height / 2.0, 3);
    EXPECT_GT(InkMaskIn(20, 180, 300, 222, blue).count, 20) << "the row above";
    EXPECT_GT(InkMaskIn(20, 258, 300, 300, blue).count, 20) << "the row below";
}

// A picker of the resizable style drawn from a game's own sheet: the
// corners at their frames' own sizes, the edges stretched between them,
// fades over the columns' top and bottom, the lines over and under the
// middle row (middleSpanOffset further out), separators, all round columns
// of columnColor inset by borderPadding. Column labels keep labelPadding
// from their column's edge. In the theme's style columnColor fills the
// columns too.
TEST(WidgetPickerWheel, ResizableStyleDrawsTheGamesFramesAndColumns)
{
    // Frame i (1 to 13) lies in a cell 40 units square of its own colour,
    // 4 units in from the cell's corner.
    static const uint32_t kColours[13] = { 0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0xff00ff, 0x00ffff, 0x800000,
                                           0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xff8000 };
    GameFolder game;
    game.WritePNG("parts.png", 13 * 40, 40, [](int x, int) { return (kColours[x / 40] << 8) | 0xffu; });
    const std::string resizable = R"LUA(
local widget = require( "widget" )
local k = display.getDefault( "graphicsCompatibility" ) == 1 and 255 or 1
display.setDefault( "background", 0.2 * k, 0.2 * k, 0.2 * k )
-- Corners, edges, fades, the middle row's lines and the separator.
local sizes = { { 12, 12 }, { 4, 8 }, { 10, 14 }, { 6, 4 }, { 8, 4 }, { 14, 10 }, { 4, 6 },
	{ 12, 12 }, { 4, 30 }, { 4, 20 }, { 4, 3 }, { 4, 3 }, { 4, 4 } }
local frames = {}
for i, s in ipairs( sizes ) do frames[i] = { x = ( i - 1 ) * 40 + 4, y = 4, width = s[1], height = s[2] } end
local sheet = graphics.newImageSheet( "parts.png", { frames = frames } )
widget.newPickerWheel( { x = 160, y = 200, width = 240, height = 200, rowHeight = 40, style = "resizable", sheet = sheet,
	topLeftFrame = 1, topMiddleFrame = 2, topRightFrame = 3, middleLeftFrame = 4, middleRightFrame = 5,
	bottomLeftFrame = 6, bottomMiddleFrame = 7, bottomRightFrame = 8, topFadeFrame = 9, bottomFadeFrame = 10,
	middleSpanTopFrame = 11, middleSpanBottomFrame = 12, separatorFrame = 13, middleSpanOffset = 5, borderPadding = 10,
	columnColor = { 0.9 * k, 0.9 * k, 0.9 * k }, fontColor = { 0, 0, 0 }, fontColorSelected = { 0, 0, 0 }, fontSize = 20,
	columns = {
		{ labels = { "Ia", "Ib", "Ic" }, align = "left", labelPadding = 30, startIndex = 2, width = 120 },
		{ labels = { "x", "y", "z" }, align = "right", labelPadding = 20 } } } )
)LUA";
    // The picker spans 40 to 280 across and 100 to 300 down; its columns
    // 50 to 270 and 110 to 290, split at 170; the middle row 180 to 220.
    const GameCase c = {
        "resizable", resizable, "", {}, { "frameIndex", "WARNING", "ERROR" },
        {
            { 46, 106, kColours[0] },  { 51, 111, kColours[0] },  // top left, 12 x 12
            { 60, 104, kColours[1] },  { 260, 107, kColours[1] }, // top middle, 8 high
            { 271, 113, kColours[2] }, { 275, 101, kColours[2] }, // top right, 10 x 14
            { 43, 150, kColours[3] },  { 45, 280, kColours[3] },  // middle left, 6 wide
            { 275, 116, kColours[4] }, { 273, 280, kColours[4] }, // middle right, 8 wide
            { 53, 291, kColours[5] },  { 41, 299, kColours[5] },  // bottom left, 14 x 10
            { 60, 297, kColours[6] },  { 260, 295, kColours[6] }, // bottom middle, 6 high
            { 269, 289, kColours[7] }, { 279, 299, kColours[7] }, // bottom right, 12 x 12
            { 53, 111, kColours[8] },  { 130, 138, kColours[8] }, // top fade, 30 high
            { 130, 142, 0xe6e6e6 },                              // the column colour below it
            { 130, 272, kColours[9] }, { 267, 288, kColours[9] }, // bottom fade, 20 high
            { 130, 268, 0xe6e6e6 },
            { 130, 173, kColours[10] }, { 130, 171, 0xe6e6e6 },  // the line over the middle row
            { 130, 226, kColours[11] }, { 130, 229, 0xe6e6e6 },  // and under it
            { 169, 150, kColours[12] }, { 171, 250, kColours[12] }, { 173, 150, 0xe6e6e6 }, // separator
            { 39, 200, 0x333333 }, { 281, 200, 0x333333 }, { 160, 99, 0x333333 }, { 160, 301, 0x333333 },
        },
        3,
    };
    const Played p = Check(c, game);
    // Under graphics compatibility 1 every part lies where it lies under
    // graphics 2.0: the pictures are the same.
    GameFolder v1;
    v1.WritePNG("parts.png", 13 * 40, 40, [](int x, int) { return (kColours[x / 40] << 8) | 0xffu; });
    const Played one = Check(c, v1, "application = { content = { width = 320, height = 480, graphicsCompatibility = 1 } }\n");
    int differing = 0, first = -1;
    for (int y = 0; y < one.screen.height && y < p.screen.height; ++y)
    {
        for (int x = 0; x < one.screen.width && x < p.screen.width; ++x)
        {
            if (!Near(one.screen.At(x, y), p.screen.At(x, y), 24))
            {
                first = first < 0 ? y * one.screen.width + x : first;
                ++differing;
            }
        }
    }
    EXPECT_EQ(0, differing) << "first at " << (first % 320) << "," << (first / 320);
    // Labels: the left column's start 30 from its left edge, the right
    // column's end 20 from its right edge.
    auto dark = [&](int x, int y) { return (p.screen.At(x, y) & 0xff) < 100; };
    const InkMask left = InkMaskIn(52, 188, 168, 212, dark);
    ASSERT_GT(left.count, 10);
    EXPECT_GE(left.left, 80);
    EXPECT_LE(left.left, 83);
    const InkMask right = InkMaskIn(174, 188, 268, 212, dark);
    ASSERT_GT(right.count, 10);
    EXPECT_LE(right.left + right.width, 250);
    EXPECT_GE(right.left + right.width, 247);

    // The theme's style with columnColor and a column's labelPadding.
    const GameCase themed = {
        "theme's style",
        R"LUA(
local widget = require( "widget" )
widget.newPickerWheel( { x = 160, y = 200, columnColor = { 0, 1, 0 }, fontColor = { 0, 0, 0 }, fontColorSelected = { 0, 0, 0 },
	columns = { { labels = { "I" }, align = "left", labelPadding = 40 } } } )
)LUA",
        "", {}, { "WARNING", "ERROR" }, { { 160, 200, kGreen }, { 250, 210, kGreen } }, 3,
    };
    GameFolder second;
    const Played t = Check(themed, second);
    const InkMask label = InkMaskIn(12, 185, 308, 215, [&](int x, int y) { return (t.screen.At(x, y) >> 8 & 0xff) < 100; });
    ASSERT_GT(label.count, 5);
    EXPECT_GE(label.left, 12 + 40);
    EXPECT_LE(label.left, 12 + 43);
}

// The options and arguments above, given values they cannot take, are
// refused at the game's line, naming them.
TEST(WidgetScrolling, BadValuesOfTheseOptionsAreRefusedAtTheGamesLine)
{
    const struct { const char* call; const char* message; } kCases[] = {
        { "widget.newScrollView( { topPadding = 'x' } )",
          "bad argument #1 to 'newScrollView' (field 'topPadding': number expected, got string)" },
        { "widget.newScrollView( { rightPadding = -4 } )",
          "bad argument #1 to 'newScrollView' (field 'rightPadding': number from 0 to 3.40282e+38 expected, got -4)" },
        { "widget.newScrollView( { isBounceEnabled = 1 } )",
          "bad argument #1 to 'newScrollView' (field 'isBounceEnabled': boolean expected, got number)" },
        { "widget.newTableView( { bottomPadding = 0/0 } )",
          "bad argument #1 to 'newTableView' (field 'bottomPadding': finite number expected, got nan)" },
        { "widget.newTableView( { rowTouchDelay = -5 } )",
          "bad argument #1 to 'newTableView' (field 'rowTouchDelay': number from 0 to 3.40282e+38 expected, got -5)" },
        { "widget.newTableView( { onRowUpdate = 5 } )",
          "bad argument #1 to 'newTableView' (field 'onRowUpdate': function expected, got number)" },
        { "widget.newPickerWheel( { columnColor = 'red', columns = {} } )",
          "bad argument #1 to 'newPickerWheel' (field 'columnColor': table expected, got string)" },
        { "widget.newPickerWheel( { columns = { { labels = {}, labelPadding = {} } } } )",
          "bad argument #1 to 'newPickerWheel' (field 'columns[1].labelPadding': number expected, got table)" },
        { "widget.newPickerWheel( { style = 'resizable', topLeftFrame = 'a', columns = {} } )",
          "bad argument #1 to 'newPickerWheel' (field 'topLeftFrame': number expected, got string)" },
        { "widget.newPickerWheel( { borderPadding = -1, columns = {} } )",
          "bad argument #1 to 'newPickerWheel' (field 'borderPadding': number from 0 to 3.40282e+38 expected, got -1)" },
        { "picker:selectValue( 1, 2, 'soon' )", "bad argument #3 to 'selectValue' (number or boolean expected, got string)" },
        { "picker:scrollToIndex( 1, 2, {} )", "bad argument #3 to 'scrollToIndex' (number or boolean expected, got table)" },
    };
    std::string main = "local widget = require( 'widget' )\n"
                       "local picker = widget.newPickerWheel( { columns = { { labels = { 1, 2 } } } } )\n";
    GameFolder game;
    GameCase c = { "bad values", "", "", {}, { "attempt to", "?:" }, {}, 2 };
    int line = 3;
    for (const auto& k : kCases)
    {
        main += std::string("print( 'E', select( 2, pcall( function() ") + k.call + " end ) ) )\n";
        c.said.push_back("E\t" + game.Path() + "/main.lua:" + std::to_string(line++) + ": " + k.message);
    }
    c.main = main;
    Check(c, game);
}
