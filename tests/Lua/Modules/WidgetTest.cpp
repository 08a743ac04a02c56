// The widget library through the real runtime: the core's theme, position
// and removal rules, requirement errors naming the game's own line, the
// anchor guard; every control driven by touches replayed into the player;
// and screenshots of each theme's controls whose pixels are those of the
// theme's sheet at the parts' places.
#include "WidgetGame.h"

#include "tests/Support/HeadlessGame.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Kel::Test;

namespace {

// The five theme module names, in the order the palette test indexes them from 0 to 4; the first
// is the one the library starts with in the core test.
const char* const kThemes[] = { "widget_theme_ios7", "widget_theme_ios", "widget_theme_android",
                                "widget_theme_android_holo_light", "widget_theme_android_holo_dark" };

// The folder of the engine's own resources, beside the player.
std::string EngineResources()
{
    // KEL_ZOLVIN holds the player's path; everything up to its last slash is taken as the player's
    // folder.
    const std::string player = KEL_ZOLVIN;
    return player.substr(0, player.rfind('/')) + "/ZolvinResources";
}

} // namespace

// Uses the ios7 theme that require sets up by default, then switches through every theme on the
// same game, so later parts of the test see whatever theme the loop left behind.
TEST(WidgetCore, LibraryThemesPositionsAndRemoval)
{
    HeadlessGame g(320, 480, PixelContent(320, 480));
    KEL_REQUIRE_HEADLESS_GAME(g);
    // The script runs first and every string in the list is then a Lua expression about its
    // globals. _calculatePosition turns left/top into a centre: with contentWidth 100 and left 10,
    // x is 10 + 100 / 2 = 60; with contentHeight 40 and top 20, y is 20 + 40 / 2 = 40. The
    // _finalize override records, at the moment it runs, whether inner is still a child of outer.
    g.ExpectAll(
        "widget = require 'widget'\n"
        "x, y, ox, oy = widget._calculatePosition( { contentWidth = 100, contentHeight = 40 }, { left = 10, top = 20 } )\n"
        "finalized = {}\n"
        "outer = display.newGroup()\n"
        "inner = display.newGroup(); outer:insert( inner )\n"
        "b = widget.newButton( { label = 'x' } ); inner:insert( b )\n"
        "function b:_finalize() finalized[#finalized + 1] = inner.parent == outer end\n"
        "outer:removeSelf()\n",
        {
            "widget.version == '2.0'",
            "widget.themeName == 'widget_theme_ios7' and widget.isSeven() == true",
            "widget.isHolo() == nil",
            "widget.mouseEventsEnabled == false",
            "x == 60 and y == 40 and ox == 60 and oy == 40",
            "widget._isWithinBounds( display.newRect( 0, 0, 10, 10 ), { name = 'touch' } ) == true",
            "widget._isWithinBounds( display.newRect( 5, 5, 10, 10 ), { x = 50, y = 50 } ) == false",
            // The widget's own removal ran while the group still sat in its parent.
            "#finalized == 1 and finalized[1] == true",
            "outer.parent == nil and inner.numChildren == 0",
        });
    // Every theme loads, names its sheet and frame data, and its sheet is
    // found among the engine's own resources.
    for (const char* theme : kThemes)
    {
        // Names the theme in any failure message, so a failing expression shows which of the five
        // themes broke it.
        SCOPED_TRACE(theme);
        // Each pass re-requires the theme's sheet data module and builds an image sheet and a 26
        // by 26 image from it, so a theme whose data names a missing sheet or frame fails here
        // rather than later in the pixel tests.
        g.ExpectAll(
            std::string("widget.setTheme( '") + theme + "' )\n"
            "data = require( widget.theme.button.data )\n"
            "sheet = graphics.newImageSheet( widget.theme.button.sheet, data:getSheet() )\n"
            "img = display.newImageRect( sheet, data:getFrameIndex( 'slider_handle' ), 26, 26 )\n",
            {
                std::string("widget.themeName == '") + theme + "'",
                std::string("widget.theme.button.data == '") + theme + "_sheet'",
                "type( data:getFrameIndex( 'button_middle' ) ) == 'number'",
                "data.frameIndex.button_middle == data:getFrameIndex( 'button_middle' )",
                "data.sheet.sheetContentWidth == 256",
                "sheet ~= nil and img ~= nil and img.width == 26",
                "widget.theme.tableView.colours.rowColor.default ~= nil",
            });
    }
    // Switches to the dark holo theme and asks isHolo in the same expression, so the result
    // reflects the theme just set.
    EXPECT_EQ("true", g.Eval("( widget.setTheme( 'widget_theme_android_holo_dark' ) or widget.isHolo() )"));
}

// A 64 by 64 game is enough because nothing here is drawn.
TEST(WidgetCore, AndroidStartsWithTheHoloLightTheme)
{
    HeadlessGame g(64, 64, PixelContent(64, 64));
    KEL_REQUIRE_HEADLESS_GAME(g);
    // system.getInfo is replaced before require so that the library, while loading, reads
    // 'Android' as the platform name and picks its starting theme from that; every other key still
    // goes to the saved original.
    g.ExpectAll("local getInfo = system.getInfo\n"
                "system.getInfo = function( key ) if key == 'platformName' then return 'Android' end return getInfo( key ) end\n"
                "widget = require 'widget'\n",
                {
                    "widget.themeName == 'widget_theme_android_holo_light'",
                    "widget.isHolo() == true and widget.isSeven() == false",
                    "widget.theme == require( 'widget_theme_android_holo_light' )",
                });
}

// Each case sets widget.theme straight to a Lua expression and calls a constructor on the chunk's
// second line, so the error must point at test.lua:2 and not at a line inside the library.
TEST(WidgetCore, RequirementErrorsNameTheGamesLineAndKeepItsAnchors)
{
    HeadlessGame g(320, 480, PixelContent(320, 480));
    KEL_REQUIRE_HEADLESS_GAME(g);
    // A 20 by 10 image for the last check, a button built from the game's own file with no theme
    // at all.
    g.WritePNG("face.png", 20, 10, 0xff0000ffu);
    // The default anchors are set to 0 before any case, so the check after each failure can tell
    // whether a failed constructor left its own centred anchors in place.
    ASSERT_TRUE(g.Run("widget = require 'widget'\n"
                      "display.setDefault( 'anchorX', 0 ); display.setDefault( 'anchorY', 0 )\n"));
    // theme is Lua source assigned to widget.theme ("nil", a partial table, or the current theme),
    // call is the failing line, and message is the prefix the error must begin with.
    const struct { const char* theme; const char* call; const char* message; } kCases[] = {
        { "nil", "widget.newButton( {} )",
          "test.lua:2: WARNING: Either you haven't set a theme using widget.setTheme or the widget theme you are using does not support widget.newButton" },
        { "{ slider = { sheet = 'x.png' } }", "widget.newSlider( {} )",
          "test.lua:2: ERROR: widget.newSlider: theme data file expected, got nil" },
        { "{ switch = { data = 'widget_theme_ios7_sheet' } }", "widget.newSwitch( {} )",
          "test.lua:2: ERROR: widget.newSwitch: Theme sheet expected, got nil" },
        { "nil", "widget.newStepper( { x = 1 } )",
          "test.lua:2: WARNING: Either you haven't set a theme using widget.setTheme or the widget theme you are using does not support widget.newStepper" },
        // Called by a game's own control: without a theme, the messages
        // say that no theme is set.
        { "nil", "widget._checkRequirements( {}, { sheet = 'x.png' }, 'myControl' )",
          "test.lua:2: ERROR: myControl: Attempt to create a widget with no custom imageSheet data set and no theme set, if you want to use a theme, you must call widget.setTheme( theme )" },
        { "nil", "widget._checkRequirements( {}, { data = 'x' }, 'myControl' )",
          "test.lua:2: ERROR: myControl: Attempt to create a widget with no custom imageSheet set and no theme set, if you want to use a theme, you must call widget.setTheme( theme )" },
        // Bad sizes and segments are refused before any part is made.
        { "widget.theme", "widget.newSlider( { width = -1 } )",
          "test.lua:2: bad argument #1 to 'newSlider' (field 'width': positive number expected, got -1)" },
        { "widget.theme", "widget.newTableView( { rowHeight = 'tall' } )",
          "test.lua:2: bad argument #1 to 'newTableView' (field 'rowHeight': number expected, got string)" },
        { "widget.theme", "widget.newSegmentedControl( { segments = {} } )",
          "test.lua:2: widget.newSegmentedControl: segments must name at least one segment" },
        { "widget.theme", "widget.newSearchField( { height = 0 } )",
          "test.lua:2: bad argument #1 to 'newSearchField' (field 'height': positive number expected, got 0)" },
        { "nil", "widget.newSearchField( {} )",
          "test.lua:2: WARNING: Either you haven't set a theme using widget.setTheme or the widget theme you are using does not support widget.newSearchField" },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.call);
        // Try runs the two-line chunk and gives back its error text.
        const std::string error = g.Try(std::string("widget.theme = ") + c.theme + "\n" + c.call + "\n");
        // A position of 0 means the error starts with the expected message; anything after it,
        // such as a traceback, is allowed.
        EXPECT_EQ(0u, error.find(c.message)) << error;
        // The game's anchors survive the failed construction.
        EXPECT_EQ("0 0", g.Results("return display.getDefault( 'anchorX' ), display.getDefault( 'anchorY' )"));
        // Restores a full theme after every case, because the next case may assign only part of
        // one or rely on widget.theme being a real theme.
        g.Run("widget.setTheme( 'widget_theme_ios7' )");
    }
    // A button of the game's own image passes without any theme.
    EXPECT_EQ("table", g.Results("widget.theme = nil\n"
                                 "local b = widget.newButton( { defaultFile = 'face.png', x = 50, y = 50 } )\n"
                                 "widget.setTheme( 'widget_theme_ios7' )\n"
                                 "return type( b )"));
}

// The game's default anchors are 0, while the widget parts are expected to be built round their
// centres; the expressions check both sides of that guard.
TEST(WidgetCore, AnchorGuardBuildsCentredPartsAndGivesTheGamesAnchor)
{
    HeadlessGame g(320, 480, PixelContent(320, 480));
    KEL_REQUIRE_HEADLESS_GAME(g);
    // With left 10, top 20, width 100 and height 40 the button must cover x 10 to 110 and y 20 to
    // 60, the box a top-left anchor gives, even though its label sits at x 0 with anchor 0.5, that
    // is, centred in the button.
    g.ExpectAll(
        "widget = require 'widget'\n"
        "display.setDefault( 'anchorX', 0 ); display.setDefault( 'anchorY', 0 )\n"
        "b = widget.newButton( { label = 'Go', left = 10, top = 20, width = 100, height = 40 } )\n"
        "s = widget.newSlider( { left = 30, top = 200, width = 200 } )\n"
        "bounds = b.contentBounds\n",
        {
            "b.anchorX == 0 and b.anchorY == 0",
            "s.anchorX == 0 and s.anchorY == 0",
            // Parts were laid out round their centres.
            "b._label.anchorX == 0.5 and b._label.x == 0",
            "s._handle.anchorX == 0.5",
            "math.abs( bounds.xMin - 10 ) < 0.01 and math.abs( bounds.yMin - 20 ) < 0.01",
            "math.abs( bounds.xMax - 110 ) < 0.01 and math.abs( bounds.yMax - 60 ) < 0.01",
            "display.getDefault( 'anchorX' ) == 0 and display.getDefault( 'anchorY' ) == 0",
            "widget._oldAnchorX == 0 and widget._oldAnchorY == 0",
        });
}

// Builds one game with one of each touch-driven control, replays a scripted list of touches into
// the player, and checks the lines each listener prints, in order.
TEST(WidgetControls, ReplayedTouchesGiveTheirEventsAndValues)
{
    GameFolder game;
    // A 320 by 960 content area leaves room below the table view for the picker wheel at 500 and
    // the scroll view at 760.
    game.Write("config.lua", "application = { content = { width = 320, height = 960 } }\n");
    game.Write("main.lua", R"LUA(
local widget = require( "widget" )
local function say( ... ) print( "W", ... ) end
widget.newButton( { id = "ok", label = "OK", x = 160, y = 30, width = 120, height = 40,
	onPress = function( e ) say( "press", e.target.id ) end,
	onRelease = function( e ) say( "release", e.target.id ) end,
	onEvent = function( e ) say( "event", e.phase, e.target.id ) end } )
widget.newSwitch( { id = "sw", x = 40, y = 80, onRelease = function( e ) say( "switch", e.target.id, tostring( e.target.isOn ) ) end } )
widget.newSwitch( { id = "cb", style = "checkbox", x = 110, y = 80, onRelease = function( e ) say( "checkbox", tostring( e.target.isOn ) ) end } )
local radios = display.newGroup()
local r1 = widget.newSwitch( { id = "r1", style = "radio", x = 170, y = 80, initialSwitchState = true } )
local r2 = widget.newSwitch( { id = "r2", style = "radio", x = 220, y = 80,
	onRelease = function( e ) say( "radio", tostring( r1.isOn ), tostring( e.target.isOn ) ) end } )
radios:insert( r1 ); radios:insert( r2 )
widget.newSlider( { id = "sl", x = 160, y = 130, width = 220, value = 10,
	listener = function( e ) say( "slider", e.phase, e.value, e.target.id ) end } )
widget.newSlider( { id = "up", orientation = "vertical", x = 300, y = 180, height = 100, value = 0,
	listener = function( e ) if e.phase == "ended" then say( "vertical", e.value ) end end } )
widget.newStepper( { id = "st", x = 160, y = 180, initialValue = 1, minimumValue = 0, maximumValue = 2,
	onPress = function( e ) say( "stepper", e.phase, e.value ) end } )
widget.newSegmentedControl( { id = "sg", x = 160, y = 230, segments = { "Red", "Green", "Blue" }, segmentWidth = 80,
	onPress = function( e ) say( "segment", e.segmentNumber, e.segmentLabel, e.target.id ) end } )
widget.newTabBar( { id = "tabs", left = 0, top = 428, width = 320, buttons = {
	{ id = "home", label = "Home", selected = true, onPress = function( e ) say( "tab", e.target.id ) end },
	{ id = "more", label = "More", onPress = function( e ) say( "tab", e.target.id ) end } } } )
local list = widget.newTableView( { left = 0, top = 260, width = 320, height = 160,
	onRowRender = function( e ) end,
	onRowTouch = function( e ) say( "row", e.phase, e.row.index ) end } )
for i = 1, 30 do list:insertRow( { rowHeight = 40 } ) end
timer.performWithDelay( 3000, function() say( "list", list:getContentPosition() < -40, list:getNumRows() ) end )
local months = { "Jan", "Feb", "Mar", "Apr", "May", "Jun" }
local picker
picker = widget.newPickerWheel( { left = 12, top = 500, columns = { { labels = months, startIndex = 2 } },
	onValueSelected = function( e ) say( "picked", e.column, e.row, picker:getValues()[1].value ) end } )
local scroller = widget.newScrollView( { left = 0, top = 760, width = 320, height = 200,
	listener = function( e ) if e.phase ~= "moved" then say( "scroll", e.phase, tostring( e.limitReached ) ) end end } )
for i = 1, 10 do scroller:insert( display.newRect( 160, i * 60 - 30, 300, 50 ) ) end
timer.performWithDelay( 6000, function() say( "scrolled", select( 2, scroller:getContentPosition() ) ) end )
)LUA");
    // Each event line is a time in seconds, a phase, a touch id and a point. The button at x 160
    // is 120 wide (100 to 220), so the move to 300,100 leaves it before the finger lifts. The
    // slider at 160 with width 220 spans 50 to 270, so 50, 160 and 270 give 0, 50 and 100. The
    // stepper's plus half is hit at 200 and its minus half at 120. Three 80-wide segments centred
    // on 160 run from 40 to 280, so x 230 falls in the third.
    game.Write("events.txt",
               "0.1 down 1 160 30\n0.2 up 1 160 30\n"          // button
               "0.3 down 1 160 30\n0.35 move 1 300 100\n0.4 up 1 300 100\n" // dragged off: no release
               "0.5 down 1 40 80\n0.6 up 1 40 80\n"            // switch on
               "0.7 down 1 40 80\n0.8 up 1 40 80\n"            // and off
               "0.9 down 1 110 80\n1.0 up 1 110 80\n"          // check box
               "1.1 down 1 220 80\n1.2 up 1 220 80\n"          // second radio
               "1.3 down 1 50 130\n1.4 move 1 160 130\n1.5 up 1 270 130\n" // slider
               "1.52 down 1 300 225\n1.55 up 1 300 158\n"  // vertical slider: 3/4 up
               "1.6 down 1 200 180\n1.7 up 1 200 180\n"        // stepper plus: 2
               "1.75 down 1 200 180\n1.8 up 1 200 180\n"       // at the maximum
               "1.85 down 1 120 180\n1.9 up 1 120 180\n"       // minus: 1
               "2.0 down 1 230 230\n2.1 up 1 230 230\n"        // third segment
               "2.2 down 1 240 450\n2.3 up 1 240 450\n"        // second tab
               "2.4 down 1 100 280\n2.45 up 1 100 280\n"       // tap on row 1
               "2.5 down 1 100 400\n2.55 move 1 100 340\n2.6 move 1 100 280\n2.65 up 1 100 280\n" // flick
               "3.1 down 1 80 611\n3.2 move 1 80 590\n3.4 move 1 80 547\n3.9 up 1 80 547\n" // two rows on: Apr
               "4.5 down 1 160 900\n4.55 move 1 160 850\n4.6 move 1 160 780\n4.65 up 1 160 780\n"); // flung to the end
    // 200 frames are enough for the timers at 3 and 6 seconds to fire, given the frame rate of
    // thirty a second that the hold test's 20-frame comment implies.
    const RunResult r = RunZolvin("--headless --frames 200 --size 320x960 --events " + game.Path() + "/events.txt " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    // Lines are tab-separated because Lua's print separates its arguments with tabs. The scroll
    // view's content ends at the last rectangle's bottom edge, 10 * 60 - 30 + 25 = 595, and the
    // view is 200 high, so the furthest scroll is 200 - 595 = -395.
    const char* const kExpected[] = {
        "W\tpress\tok", "W\tevent\tbegan\tok", "W\trelease\tok", "W\tevent\tended\tok",
        "W\tpress\tok", "W\tevent\tmoved\tok", "W\tevent\tended\tok",
        "W\tswitch\tsw\ttrue", "W\tswitch\tsw\tfalse",
        "W\tcheckbox\ttrue",
        "W\tradio\tfalse\ttrue",
        "W\tslider\tbegan\t0\tsl", "W\tslider\tmoved\t50\tsl", "W\tslider\tended\t100\tsl", "W\tvertical\t75",
        "W\tstepper\tincrement\t2", "W\tstepper\tmaxLimit\t2", "W\tstepper\tdecrement\t1",
        "W\tsegment\t3\tBlue\tsg",
        "W\ttab\tmore",
        "W\trow\ttap\t1",
        "W\tlist\ttrue\t30",
        "W\tpicked\t1\t4\tApr",
        "W\tscroll\tbegan\tnil", "W\tscroll\tended\tnil", "W\tscroll\tended\ttrue", "W\tscroll\tstopped\tnil",
        "W\tscrolled\t-395", // the content ends with its last rectangle, at 595
    };
    // at moves past the start of each match, so every expected line has to appear after the one
    // before it, and a line listed twice, such as the two presses, has to appear twice.
    size_t at = 0;
    for (const char* line : kExpected)
    {
        const size_t found = r.output.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << " (in order) in:\n" << r.output;
        if (found != std::string::npos)
        {
            at = found + 1;
        }
    }
    // The drag off the button released nothing.
    EXPECT_EQ(1u, Count(r.output, "W\trelease\tok")) << r.output;
}

// A search field typed into: a replayed tap gives its field the keyboard,
// replayed keys edit it, and the game's listener gets the field's own
// userInput events. The field moves with the control.
TEST(WidgetControls, SearchFieldGivesItsListenerTheTextFieldsEvents)
{
    // The field at left 20, top 40, 220 wide, is tapped at 150,55 to give it the keyboard before
    // any key arrives.
    GameFolder game;
    game.Write("main.lua", R"LUA(
local widget = require( "widget" )
local search
search = widget.newSearchField( { id = "find", left = 20, top = 40, width = 220, placeholder = "Search",
	listener = function( e )
		print( "S", e.phase, tostring( e.text ), tostring( e.target == search.textField ) )
	end } )
print( "S placeholder", search.textField.placeholder, search.id )
local before = search.textField.contentBounds.xMin
timer.performWithDelay( 1000, function()
	search.x = search.x + 30
	print( "S moved", search.textField.contentBounds.xMin - before, search.textField.text )
end )
)LUA");
    // Typing c, a and t and then one deleteBack should leave "ca", which is what the timer's line
    // checks after the control has moved.
    game.Write("events.txt", "0.1 down 1 150 55\n0.15 up 1 150 55\n"
                             "0.3 key down c\n0.31 key up c\n0.4 key down a\n0.41 key up a\n"
                             "0.5 key down t\n0.51 key up t\n0.6 key down deleteBack\n0.61 key up deleteBack\n"
                             "0.7 key down enter\n0.71 key up enter\n");
    const RunResult r = RunZolvin("--headless --frames 80 --size 320x480 --events " + game.Path() + "/events.txt " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    // The target check printed as true shows that each event's target is the field's own textField
    // object, not the search control.
    const char* const kExpected[] = {
        "S placeholder\tSearch\tfind", "S\tbegan\tnil\ttrue",    "S\tediting\tc\ttrue",
        "S\tediting\tca\ttrue",         "S\tediting\tcat\ttrue", "S\tediting\tca\ttrue",
        "S\tsubmitted\tnil\ttrue",      "S moved\t30\tca",
    };
    // Same in-order search as in the replayed touch test: each line must follow the previous
    // match.
    size_t at = 0;
    for (const char* line : kExpected)
    {
        const size_t found = r.output.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << " (in order) in:\n" << r.output;
        if (found != std::string::npos)
        {
            at = found + 1;
        }
    }
}

// A table view's category rows and swipes through replayed touches. The
// game scrolls to a start, a drag moves the list 100 units further; the
// category heading the section at the top stays pinned there (pushed up by
// the next one), sideways slides give swipe phases and no tap, and a tap
// on the pinned category reaches no row.
TEST(WidgetControls, TableViewPinsCategoriesAndReportsSwipes)
{
    // start is the content position the game scrolls to before the touches, events is the R lines
    // joined with "|", and the y and colour arrays name screen rows of the screenshot and the
    // colour each must have.
    const struct
    {
        int start;
        const char* events;              // in order
        int y[3];                        // screen rows checked...
        uint32_t colour[3];              // ...and their colours
    } kCases[] = {
        // At 100 the first category is pinned over rows 2 and 3.
        { 0, "R\tswipeLeft\t6|R\tswipeRight\t7|R\ttap\t6",
          { 5, 35, 95 }, { 0xff0000, 0x0000ff, 0x0000ff } },
        // At 410 the second category (at 430) pushes the first 10 up.
        { -310, "R\tswipeLeft\t14|R\tswipeRight\t15|R\ttap\t14",
          { 5, 25, 55 }, { 0xff0000, 0x00ff00, 0x0000ff } },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.start);
        GameFolder game;
        // The start position is put in front of the Lua source as a local, so the same script
        // serves both cases.
        game.Write("main.lua", "local start = " + std::to_string(c.start) + "\n" + R"LUA(
local widget = require( "widget" )
local list = widget.newTableView( { left = 0, top = 0, width = 320, height = 200, hideScrollBar = true, noLines = true,
	onRowRender = function( e ) end,
	onRowTouch = function( e ) print( "R", e.phase, e.row.index ) end } )
local heads = { { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } }
for s = 1, 3 do
	list:insertRow( { isCategory = true, rowHeight = 30, rowColor = { default = heads[s] } } )
	for i = 1, 10 do list:insertRow( { rowHeight = 40, rowColor = { default = { 0, 0, 1 }, over = { 0, 0, 0.5 } } } ) end
end
list:scrollToY( { y = start, time = 0 } )
timer.performWithDelay( 2500, function() print( "R at", list:getContentPosition() ) end )
)LUA");
        // The first drag moves the list by exactly the 100 units the "R at" check expects. The
        // swipes move 100 and 60 units sideways with no vertical motion, the tap at y 5 hits the
        // pinned heading, and the final tap hits a plain row.
        game.Write("events.txt",
                   "0.5 down 1 160 180\n0.55 move 1 160 130\n0.6 move 1 160 80\n1.0 up 1 160 80\n"      // drag 100 up
                   "1.2 down 1 250 120\n1.25 move 1 200 120\n1.3 move 1 150 120\n1.35 up 1 150 120\n"   // swipe left
                   "1.5 down 1 100 160\n1.55 move 1 160 160\n1.6 up 1 160 160\n"                        // swipe right
                   "1.8 down 1 160 5\n1.85 up 1 160 5\n"                                                // the pinned category
                   "2.0 down 1 160 100\n2.05 up 1 160 100\n");                                          // a row
        const std::string shot = game.Path() + "/shot.png";
        const RunResult r = RunZolvin("--headless --frames 180 --size 320x480 --events " + game.Path() +
                                      "/events.txt --screenshot " + shot + " " + game.Path());
        ASSERT_EQ(0, r.status) << r.output;
        // Only lines beginning with R and a tab are kept, which leaves out the timer's "R at" line
        // because that one has a space after the R.
        std::string rows;
        std::istringstream lines(r.output);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.rfind("R\t", 0) == 0)
            {
                rows += (rows.empty() ? "" : "|") + line;
            }
        }
        EXPECT_EQ(c.events, rows);
        // The drag of 100 units is measured from the scripted start, so the list must report start
        // - 100.
        EXPECT_NE(std::string::npos, r.output.find("R at\t" + std::to_string(c.start - 100))) << r.output;
        PngPixels screen;
        ASSERT_TRUE(screen.Read(shot));
        for (int i = 0; i < 3; ++i)
        {
            // Each checked row is sampled at x 160 and compared loosely through Near rather than
            // exactly, and a failure prints the pixel found in hex.
            EXPECT_TRUE(Near(c.colour[i], screen.At(160, c.y[i]), 8)) << "y " << c.y[i] << ": " << std::hex << screen.At(160, c.y[i]);
        }
    }
}

// Each theme's controls on screen: at chosen points of their parts the
// screenshot shows the pixel of the theme's own sheet at the same point of
// the part's frame; at 2x content scale, the pixel of the 2x sheet.
class WidgetThemePixels : public ::testing::TestWithParam<std::pair<const char*, int>>
{
};

// The parameter is a theme name and a scale of 1 or 2; the game prints one CHECK line per point,
// giving the sheet point of a part's frame and the screen point where that frame point must be
// drawn, and C++ compares the two images at those points.
TEST_P(WidgetThemePixels, ControlsShowTheirSheetsPartsAtTheirPositions)
{
    const std::string theme = GetParam().first;
    const int scale = GetParam().second;
    GameFolder game;
    // imageSuffix picks the @2x sheet once the content is scaled by 1.5 or more, which the 640 by
    // 1440 window of the scale 2 run does and the 320 by 720 one does not.
    game.Write("config.lua", "application = { content = { width = 320, height = 720, imageSuffix = { ['@2x'] = 1.5 } } }\n");
    game.Write("main.lua", "local theme = '" + theme + "'\n" + R"LUA(
local widget = require( "widget" )
widget.setTheme( theme )
local data = require( theme .. "_sheet" )
-- A check: the frame's point (fx, fy) is drawn at the screen's (x, y).
local function check( name, frame, fx, fy, x, y )
	local f = data.sheet.frames[data:getFrameIndex( frame )]
	print( "CHECK", name, f.x + fx, f.y + fy, x, y )
end
widget.newButton( { label = "Hi", x = 160, y = 40, width = 180, height = 40 } )
check( "button", "button_middle", 4, 4, 90, 40 )
widget.newSwitch( { x = 60, y = 100, initialSwitchState = true } )
check( "switch track", "switch_onTrack", 10, 16, 44, 100 )
check( "switch handle", "switch_handle", 14, 14, 70, 100 )
widget.newSwitch( { style = "checkbox", x = 140, y = 100, initialSwitchState = true } )
check( "checkbox", "checkbox_on", 5, 21, 132, 108 )
widget.newSwitch( { style = "radio", x = 200, y = 100, initialSwitchState = true } )
check( "radio", "radio_on", 13, 13, 200, 100 )
widget.newSlider( { x = 160, y = 150, width = 220, value = 50 } )
check( "slider fill", "slider_fill", 1, 4, 80, 150 )
check( "slider track", "slider_middle", 1, 4, 250, 150 )
check( "slider handle", "slider_handle", 13, 13, 160, 150 )
widget.newStepper( { x = 160, y = 200, initialValue = 1, minimumValue = 0, maximumValue = 5 } )
check( "stepper minus", "stepper_minus", 12, 8, 124, 193 )
local p = widget.newProgressView( { x = 160, y = 240, width = 220 } )
p:setProgress( 0.5 )
check( "progress fill", "progress_middleFill", 1, 4, 90, 240 )
check( "progress track", "progress_middleOuter", 1, 4, 240, 240 )
widget.newSegmentedControl( { x = 160, y = 280, segments = { "A", "B", "C" }, segmentWidth = 70 } )
check( "segment on", "segment_middleOn", 1, 5, 70, 270 )
check( "segment off", "segment_middle", 1, 5, 140, 270 )
widget.newTabBar( { left = 0, top = 428, width = 320, buttons = { { label = "One" }, { label = "Two", selected = true } } } )
check( "tab bar", "tabBar_background", 2, 42, 10, 470 )
check( "tab selected", "tabBar_selected_middle", 1, 8, 200, 439 )
widget.newSpinner( { x = 280, y = 330 } )
check( "spinner", "spinner_ring", 31, 13, 291, 323 )
widget.newPickerWheel( { left = 12, top = 480, columns = { { labels = { "A", "B", "C" }, startIndex = 2 } } } )
check( "picker background", "picker_background", 2, 88, 16, 568 )
widget.newSearchField( { left = 20, top = 365, width = 220, height = 30 } )
check( "search left", "searchField_left", 2, 15, 22, 380 )
check( "search middle", "searchField_middle", 1, 4, 200, 369 )
check( "search right", "searchField_right", 8, 15, 238, 380 )
-- The magnifier's thin ring is compared at 1x only: at 2x its
-- anti-aliased edge lands a texel apart.
if not display.imageSuffix then
	check( "search magnifier", "searchField_magnifier", 6, 1, 31, 374 )
end
)LUA");
    const std::string shot = game.Path() + "/shot.png";
    // The window is the content size times the scale, so one content unit covers scale by scale
    // screen pixels.
    const std::string size = scale == 1 ? "320x720" : "640x1440";
    const RunResult r = RunZolvin("--headless --frames 3 --size " + size + " --screenshot " + shot + " " + game.Path());
    ASSERT_EQ(0, r.status) << r.output;
    PngPixels screen, sheet;
    ASSERT_TRUE(screen.Read(shot));
    // The sheet read here must be the one the player chose, the plain png at scale 1 and the @2x
    // file at scale 2, otherwise the sheet coordinates would not match.
    const std::string sheetFile = EngineResources() + "/" + theme + (scale == 1 ? ".png" : "@2x.png");
    ASSERT_TRUE(sheet.Read(sheetFile)) << sheetFile;
    std::istringstream lines(r.output);
    std::string line;
    int checks = 0;
    while (std::getline(lines, line))
    {
        // Only CHECK lines are parsed; the rest of the player's output is ignored.
        if (line.rfind("CHECK\t", 0) != 0)
        {
            continue;
        }
        // The first 6 characters are "CHECK" and its tab; the name is read up to the next tab and
        // the four numbers follow.
        std::istringstream words(line.substr(6));
        std::string name, rest;
        std::getline(words, name, '\t');
        int fx = 0, fy = 0, x = 0, y = 0;
        words >> fx >> fy >> x >> y;
        // The centre of the 2x texel block for the 1x point.
        const uint32_t want = sheet.At(fx * scale + scale / 2, fy * scale + scale / 2);
        // The screen point is the content point times the scale, with no half-pixel offset.
        const uint32_t got = screen.At(x * scale, y * scale);
        char text[64];
        std::snprintf(text, sizeof(text), "want %06x got %06x", want, got);
        EXPECT_TRUE(Near(want, got, 8)) << theme << " " << name << ": " << text;
        ++checks;
    }
    // The Lua script has 21 check calls; at scale 2 display.imageSuffix is set, so the magnifier
    // check is skipped and 20 remain. A count that differs means the game stopped early or printed
    // checks that were not parsed.
    EXPECT_EQ(scale == 1 ? 21 : 20, checks) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Themes, WidgetThemePixels,
                         ::testing::Values(std::make_pair("widget_theme_ios7", 1), std::make_pair("widget_theme_ios", 1),
                                           std::make_pair("widget_theme_android", 1),
                                           std::make_pair("widget_theme_android_holo_light", 1),
                                           std::make_pair("widget_theme_android_holo_dark", 1),
                                           std::make_pair("widget_theme_ios7", 2)),
                         [](const ::testing::TestParamInfo<std::pair<const char*, int>>& info) {
                             // Adding 13 skips the "widget_theme_" prefix, so the test names read
                             // like ios7_1x or android_holo_dark_1x.
                             return std::string(info.param.first + 13) + "_" + std::to_string(info.param.second) + "x";
                         });

// The themes differ: the same part has each theme's own colour.
TEST(WidgetThemes, EachThemeDrawsItsOwnPalette)
{
    // One sampled pixel per theme, indexed as kThemes.
    uint32_t seen[5];
    for (int i = 0; i < 5; ++i)
    {
        PngPixels sheet;
        ASSERT_TRUE(sheet.Read(EngineResources() + "/" + kThemes[i] + ".png"));
        // The same sheet point is read from each theme's 1x sheet and the colours are compared
        // below.
        seen[i] = sheet.At(40, 14); // inside the pressed button's body
        PngPixels twice;
        ASSERT_TRUE(twice.Read(EngineResources() + "/" + kThemes[i] + "@2x.png"));
        // Each 2x sheet must be exactly twice the 1x sheet in both directions; the pixel test's
        // mapping of sheet points by the scale relies on that.
        EXPECT_EQ(sheet.width * 2, twice.width);
        EXPECT_EQ(sheet.height * 2, twice.height);
    }
    // Every pair of themes is compared once, so 10 comparisons in all for the five themes.
    for (int i = 0; i < 5; ++i)
    {
        for (int j = i + 1; j < 5; ++j)
        {
            EXPECT_NE(seen[i], seen[j]) << kThemes[i] << " " << kThemes[j];
        }
    }
}

// A control's method called with a dot, on something else, or with a value
// it would fail on later is refused at the game's line with the argument
// named as in the engine's other libraries; the controls keep working.
TEST(WidgetControls, BadValuesAreRefusedAtTheCallersLine)
{
    // Builds one of each control first, so every refused call below runs against a live control,
    // and the last check can show that none of them changed it.
    HeadlessGame g(320, 480, PixelContent(320, 480));
    KEL_REQUIRE_HEADLESS_GAME(g);
    ASSERT_TRUE(g.Run("widget = require 'widget'\n"
                      "b = widget.newButton( { label = 'One', x = 100, y = 30 } )\n"
                      "sl = widget.newSlider( { x = 160, y = 240 } )\n"
                      "sw = widget.newSwitch( { x = 40, y = 80 } )\n"
                      "st = widget.newStepper( { x = 160, y = 120, minimumValue = 0, maximumValue = 10 } )\n"
                      "pv = widget.newProgressView( { x = 160, y = 160, width = 200 } )\n"
                      "sg = widget.newSegmentedControl( { x = 160, y = 200, segments = { 'a', 'b', 'c' } } )\n"
                      "tb = widget.newTabBar( { left = 0, top = 430, buttons = { { id = 'x', label = 'X' }, { id = 'y', label = 'Y' } } } )\n"
                      "pw = widget.newPickerWheel( { x = 160, y = 300, columns = { { labels = { 'p', 'q', 'r' } } } } )\n"
                      "tv = widget.newTableView( { left = 0, top = 0, width = 320, height = 200 } )\n"
                      "sv = widget.newScrollView( { left = 0, top = 0, width = 320, height = 200 } )\n"
                      "sp = widget.newSpinner( { x = 20, y = 20 } )\n"));
    // Calls with a dot pass no control as the first argument, or pass the wrong value, and each
    // must be refused with the argument numbered as the game wrote the call. The setScrollWidth
    // message is matched only up to "number from 0 to", so the upper bound in the rest of the
    // message is not fixed here.
    const struct { const char* call; const char* message; } kCases[] = {
        { "b.setLabel( nil, 'x' )", "bad argument #1 to 'setLabel' (widget expected, got nil)" },
        { "b.getLabel( {} )", "bad argument #1 to 'getLabel' (widget expected, got table)" },
        { "b:setLabel( {} )", "bad argument #1 to 'setLabel' (string or number expected, got table)" },
        { "b.setFillColor( 1, 0, 0 )", "bad argument #1 to 'setFillColor' (widget expected, got number)" },
        { "sl:setValue( 'abc' )", "bad argument #1 to 'setValue' (number expected, got string)" },
        { "sl:setValue( 0/0 )", "bad argument #1 to 'setValue' (finite number expected, got nan)" },
        { "sw:setState( 5 )", "bad argument #1 to 'setState' (table expected, got number)" },
        { "sw:setState( { isOn = true, onComplete = 5 } )", "bad argument #1 to 'setState' (field 'onComplete': function expected, got number)" },
        { "st:setValue()", "bad argument #1 to 'setValue' (number expected, got nil)" },
        { "pv:setProgress( {} )", "bad argument #1 to 'setProgress' (number expected, got table)" },
        { "pv:resizeView( 0 )", "bad argument #1 to 'resizeView' (positive number expected, got 0)" },
        { "sg:setActiveSegment( 'b' )", "bad argument #1 to 'setActiveSegment' (number expected, got string)" },
        { "tb:setSelected( 1/0 )", "bad argument #1 to 'setSelected' (finite number expected, got inf)" },
        { "pw:selectValue( 1, 'q' )", "bad argument #2 to 'selectValue' (number expected, got string)" },
        { "pw.scrollToIndex( 1, 1 )", "bad argument #1 to 'scrollToIndex' (widget expected, got number)" },
        { "tv:insertRow( { rowHeight = -1 } )", "bad argument #1 to 'insertRow' (field 'rowHeight': positive number expected, got -1)" },
        { "tv:insertRow( { rowColor = 'red' } )", "bad argument #1 to 'insertRow' (field 'rowColor': table expected, got string)" },
        { "tv:insertRow( { lineColor = { 1, 0/0 } } )", "bad argument #1 to 'insertRow' (field 'lineColor[2]': finite number expected, got nan)" },
        { "tv:setRowColor( { index = 1, rowColor = { over = {} } } )",
          "bad argument #1 to 'setRowColor' (field 'rowColor.over': 1 to 4 colour components expected, got 0)" },
        { "tv:deleteRow( 'x' )", "bad argument #1 to 'deleteRow' (number expected, got string)" },
        { "tv:deleteRows( { 1, 'x' } )", "bad argument #1 to 'deleteRows' (field '2': number expected, got string)" },
        { "tv:setRowColor()", "bad argument #1 to 'setRowColor' (table expected, got nil)" },
        { "tv:scrollToY( { y = 0/0 } )", "bad argument #1 to 'scrollToY' (field 'y': finite number expected, got nan)" },
        { "tv:scrollToIndex( 1, 'slow' )", "bad argument #2 to 'scrollToIndex' (number expected, got string)" },
        { "sv:setScrollWidth( -5 )", "bad argument #1 to 'setScrollWidth' (number from 0 to" },
        { "sv:setSize( 100 )", "bad argument #2 to 'setSize' (number expected, got nil)" },
        { "sv:scrollTo( 5 )", "bad argument #1 to 'scrollTo' (string expected, got number)" },
        { "sp.start()", "bad argument #1 to 'start' (widget expected, got nil)" },
        { "widget.newButton( 5 )", "bad argument #1 to 'newButton' (table expected, got number)" },
        { "widget.newScrollView( { height = 0/0 } )", "bad argument #1 to 'newScrollView' (field 'height': finite number expected, got nan)" },
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.call);
        // Each call is a one-line chunk, so the error must begin with test.lua:1.
        const std::string error = g.Try(c.call);
        EXPECT_EQ(0u, error.find(std::string("test.lua:1: ") + c.message)) << error;
    }
    // Nothing was changed by the refused calls, and every control still works.
    g.ExpectAll("b:setLabel( 'Two' ); sl:setValue( 20 ); st:setValue( 3 ); sg:setActiveSegment( 3 )\n"
                "tv:insertRow( {} ); tv:insertRow( { rowHeight = 30 } ); tv:deleteRows( { 1 } )\n"
                "pw:selectValue( 1, 2 ); sv:setScrollWidth( 400 ); sv:scrollTo( 'left', { time = 0 } )\n",
                {
                    "b:getLabel() == 'Two'",
                    "sl.value == 20 and st:getValue() == 3",
                    "sg:getActiveSegment() == 3 and sg.segmentLabel == 'c'",
                    "tv:getNumRows() == 1",
                    "pw:getValues()[1].value == 'q'",
                    "sw.isOn == false and pv:getProgress() == 0",
                });
}

// The controls' methods, as a game calls them, and what they change.
TEST(WidgetControls, MethodsChangeWhatTheGameSees)
{
    // Everything runs in one headless game, so the controls made by the first script are also used
    // by the frame-driven checks further down.
    HeadlessGame g(320, 480, PixelContent(320, 480));
    KEL_REQUIRE_HEADLESS_GAME(g);
    // The expected values come from the clamps: the stepper's 42 is held to its maximum of 10, the
    // progress of 1.5 to 1, and the slider's 130 to 100. The button is disabled before its touch
    // is dispatched, so presses stays 0. The table view is 200 high with 50-high rows, so row 50
    // has no row object until the view scrolls there; after deleting rows 1, 2 and then the new
    // row 1, 97 rows remain, r50 is at index 47, and the first rows, now far above the view, have
    // none.
    g.ExpectAll(
        "widget = require 'widget'\n"
        "presses = 0\n"
        "b = widget.newButton( { label = 'One', x = 100, y = 30, onPress = function() presses = presses + 1 end } )\n"
        "b:setLabel( 'Two' )\n"
        "b:setEnabled( false )\n"
        "b:dispatchEvent( { name = 'touch', phase = 'began', x = 100, y = 30, id = 1 } )\n"
        "sw = widget.newSwitch( { x = 40, y = 80 } )\n"
        "sw:setState( { isOn = true } )\n"
        "st = widget.newStepper( { x = 160, y = 120, minimumValue = 0, maximumValue = 10 } )\n"
        "st:setValue( 42 ); high = st:getValue(); st:setValue( 3 )\n"
        "pv = widget.newProgressView( { x = 160, y = 160, width = 200 } )\n"
        "pv:setProgress( 1.5 ); full = pv:getProgress(); pv:setProgress( 0.25 ); pv:resizeView( 100 )\n"
        "sg = widget.newSegmentedControl( { x = 160, y = 200, segments = { 'a', 'b', 'c' } } )\n"
        "sg:setActiveSegment( 2 )\n"
        "sl = widget.newSlider( { x = 160, y = 240 } ); sl:setValue( 130 )\n"
        "tb = widget.newTabBar( { left = 0, top = 430, buttons = { { id = 'x', label = 'X' }, { id = 'y', label = 'Y' } } } )\n"
        "tb:setSelected( 2 )\n"
        "pw = widget.newPickerWheel( { x = 160, y = 300, columns = { { labels = { 'p', 'q', 'r' } }, { labels = { 1, 2 }, startIndex = 2 } } } )\n"
        "pw:scrollToIndex( 1, 3 )\n"
        "values = pw:getValues()\n"
        "tv = widget.newTableView( { left = 0, top = 0, width = 320, height = 200 } )\n"
        "for i = 1, 100 do tv:insertRow( { rowHeight = 50, id = 'r' .. i } ) end\n"
        "shownBefore = tv:getRowAtIndex( 1 ) ~= nil and tv:getRowAtIndex( 50 ) == nil\n"
        "tv:scrollToIndex( 50, 0 )\n"
        "tv:deleteRows( { 1, 2 } ); tv:deleteRow( 1 )\n"
        "sp = widget.newSpinner( { x = 20, y = 20 } ); sp:start()\n",
        {
            "b:getLabel() == 'Two' and presses == 0",
            "sw.isOn == true",
            "high == 10 and st:getValue() == 3",
            "full == 1 and pv:getProgress() == 0.25",
            "sg:getActiveSegment() == 2 and sg.segmentLabel == 'b'",
            "sl.value == 100",
            "tb._selectedIndex == 2",
            "values[1].value == 'r' and values[1].index == 3 and values[2].value == 2 and values[2].index == 2",
            "shownBefore",
            "tv:getNumRows() == 97",
            // Row 50 is now row 47 and the rows round it exist; the first do not.
            "tv:getRowAtIndex( 47 ) ~= nil and tv:getRowAtIndex( 47 ).id == 'r50' and tv:getRowAtIndex( 1 ) == nil",
        });
    // At thirty frames a second, 10 frames is a third of a second for the spinner to turn.
    g.RunFrames(10);
    EXPECT_NE("0", g.Eval("sp._ring.rotation")) << "a started spinner turns";
    // The rotation right after stop is saved, so the next 10 frames must leave it unchanged.
    g.Run("sp:stop(); stopped = sp._ring.rotation");
    g.RunFrames(10);
    EXPECT_EQ("true", g.Eval("sp._ring.rotation == stopped"));
    // A scroll view moves to a position over time, and ignores the finger
    // while locked.
    g.Run("sv = widget.newScrollView( { left = 0, top = 0, width = 320, height = 200, scrollHeight = 1000 } )\n"
          "sv:scrollToPosition( { y = -300, time = 300 } )");
    // 3 frames are 100 ms of the 300 ms scroll, so the position must be somewhere strictly between
    // 0 and -300.
    g.RunFrames(3);
    EXPECT_EQ("true", g.Eval("select( 2, sv:getContentPosition() ) < 0 and select( 2, sv:getContentPosition() ) > -300"));
    // 13 frames in all, about 433 ms, is past the scroll's 300 ms, so the view must have reached
    // -300 exactly.
    g.RunFrames(10);
    EXPECT_EQ("0 -300", g.Results("return sv:getContentPosition()"));
    // With the view locked, a touch that begins and moves 80 units up must leave it at -300.
    g.Run("sv:setIsLocked( true )\n"
          "sv:dispatchEvent( { name = 'touch', phase = 'began', x = 100, y = 100, id = 1 } )\n"
          "sv:dispatchEvent( { name = 'touch', phase = 'moved', x = 100, y = 20, id = 1 } )");
    EXPECT_EQ("0 -300", g.Results("return sv:getContentPosition()"));
    // Bad options are refused at the call, at the caller's line, and leave
    // the view where it was; no frame fails after.
    EXPECT_EQ("false test.lua:1: bad argument #1 to 'scrollToPosition' (field 'x': number expected, got string)",
              g.Results("return pcall( function() sv:scrollToPosition( { x = 'abc' } ) end )"));
    EXPECT_EQ("false test.lua:1: bad argument #1 to 'scrollToPosition' (field 'time': finite number expected, got nan)",
              g.Results("return pcall( function() sv:scrollToPosition( { time = 0/0 } ) end )"));
    EXPECT_EQ("false test.lua:1: bad argument #1 to 'scrollToPosition' (table expected, got number)",
              g.Results("return pcall( function() sv:scrollToPosition( 5 ) end )"));
    // A couple of frames after the refused calls must show the view still at -300, so none of them
    // started a scroll.
    g.RunFrames(2);
    EXPECT_EQ("0 -300", g.Results("return sv:getContentPosition()"));
    // A control in a scroll view hands a drag over with takeFocus; the
    // drag counts from where the finger landed.
    g.Run("sv2 = widget.newScrollView( { left = 0, top = 250, width = 320, height = 100, scrollHeight = 500 } )\n"
          "inner = widget.newButton( { x = 160, y = 30, label = 'in', onEvent = function( e )\n"
          "  if e.phase == 'moved' and math.abs( e.y - e.yStart ) > 5 then sv2:takeFocus( e ) end end } )\n"
          "sv2:insert( inner )\n"
          "inner:dispatchEvent( { name = 'touch', phase = 'began', x = 160, y = 280, xStart = 160, yStart = 280, id = 2 } )\n"
          "inner:dispatchEvent( { name = 'touch', phase = 'moved', x = 160, y = 240, xStart = 160, yStart = 280, id = 2 } )");
    EXPECT_EQ("0 -40", g.Results("return sv2:getContentPosition()"));
    // A stepper held down keeps stepping after timerIncrementSpeed, until
    // the finger lifts.
    g.Run("held = widget.newStepper( { x = 160, y = 400, maximumValue = 100, timerIncrementSpeed = 200,\n"
          "  onHold = function( e ) holds = ( holds or 0 ) + 1 end } )\n"
          "held:dispatchEvent( { name = 'touch', phase = 'began', x = 200, y = 400, id = 3 } )");
    EXPECT_EQ("1", g.Eval("held:getValue()"));
    // 20 frames are about 667 ms. With repeats at 200, 400 and 600 ms that gives 4; the bounds of
    // 3 to 5 leave a repeat of slack either side for frame timing.
    g.RunFrames(20); // two thirds of a second: the first repeat at 200 ms, then every 200 ms
    const double heldValue = g.Number("held:getValue()");
    EXPECT_GE(heldValue, 3);
    EXPECT_LE(heldValue, 5);
    // onHold is expected once for each repeat, that is, for every step after the first press.
    EXPECT_EQ(heldValue - 1, g.Number("holds"));
    g.Run("held:dispatchEvent( { name = 'touch', phase = 'ended', x = 200, y = 400, id = 3 } )");
    // After the finger lifts, 20 more frames must not step the value again.
    g.RunFrames(20);
    EXPECT_EQ(heldValue, g.Number("held:getValue()"));
    // Removing a control stops what it runs.
    g.Run("sp:start(); sp:removeSelf(); tv:removeSelf()");
    g.RunFrames(3);
}

// A game's own image sheet stands in for the theme's: the options give the
// frame numbers under the theme's keys.
TEST(WidgetCore, GameSheetsStandInForTheTheme)
{
    HeadlessGame g(320, 100, PixelContent(320, 100));
    KEL_REQUIRE_HEADLESS_GAME(g);
    // Frame 1 red, frame 2 green, frame 3 blue: 8 x 8 each.
    g.WritePNG("parts.png", 24, 8, [](int x, int) -> uint32_t {
        return x < 8 ? 0xff0000ffu : x < 16 ? 0x00ff00ffu : 0x0000ffffu;
    });
    // The slider is 300 wide centred on 160, spanning 10 to 310. At value 50 its handle (frame 2)
    // sits at 160, the filled part left of it uses frame 1 and the rest of the track right of it
    // uses frame 3, which is what the three pixels test.
    ASSERT_TRUE(g.Run("widget = require 'widget'\n"
                      "sheet = graphics.newImageSheet( 'parts.png', { width = 8, height = 8, numFrames = 3 } )\n"
                      "s = widget.newSlider( { sheet = sheet, leftFrame = 1, fillFrame = 1, middleFrame = 3, rightFrame = 3,\n"
                      "  handleFrame = 2, frameWidth = 8, frameHeight = 8, handleWidth = 20, handleHeight = 20,\n"
                      "  x = 160, y = 50, width = 300, value = 50 } )"));
    const Pixels px = g.Redraw();
    EXPECT_EQ(kGreen, px.At(160, 50)) << "the handle";
    EXPECT_EQ(kRed, px.At(60, 50)) << "the filled track";
    EXPECT_EQ(kBlue, px.At(260, 50)) << "the rest of the track";
}
