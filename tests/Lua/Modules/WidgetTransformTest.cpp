// Widgets inside a scaled or turned group, as games put them in zoomed menus
// and in boards turned towards the second player: each widget sits at the
// origin of a group in the middle of the screen, and the touch script is
// written in the widget's own coordinates, mapped onto the screen through
// the group's scale and turn. A widget that reads the finger in its own
// coordinates hears the same thing whatever the transform: the content
// stays under the finger, the part under the finger acts.
#include "WidgetGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using namespace Kel::Test;

namespace {

// The group holding the widget: at the middle of the 320 x 480 screen,
// scaled and turned (degrees, clockwise).
struct Transform
{
    const char* name;
    double scale;
    double rotation;
};

// One touch of the script, at a point of the widget's own coordinates.
struct Touch
{
    double time;
    const char* action; // down, move, up
    double x, y;
};

struct WidgetCase
{
    const char* name;
    std::string make;                // makes the widget in the group g
    std::vector<Touch> touches;
    std::vector<std::string> said;   // lines printed, in this order
    std::vector<std::string> unsaid; // text never printed
};

// The touch script of the touches, each point carried onto the screen
// through the group's transform.
std::string Script(const std::vector<Touch>& touches, const Transform& t)
{
    const double a = t.rotation * M_PI / 180.0;
    std::string script;
    for (const Touch& touch : touches)
    {
        const double x = 160 + t.scale * (touch.x * std::cos(a) - touch.y * std::sin(a));
        const double y = 240 + t.scale * (touch.x * std::sin(a) + touch.y * std::cos(a));
        char line[96];
        std::snprintf(line, sizeof(line), "%g %s 1 %.3f %.3f\n", touch.time, touch.action, x, y);
        script += line;
    }
    return script;
}

const char* const kGame = R"LUA(
local widget = require( "widget" )
local g = display.newGroup()
g.x, g.y = 160, 240
g.xScale, g.yScale = scale, scale
g.rotation = rotation
local function say( ... ) print( "W", ... ) end
local function round( v ) return math.floor( v + 0.5 ) end
)LUA";

// A tap at the point (lifted before a row's press or a stepper's hold).
std::vector<Touch> Tap(double time, double x, double y)
{
    return { { time, "down", x, y }, { time + 0.05, "up", x, y } };
}

std::vector<Touch> Join(std::vector<std::vector<Touch>> parts)
{
    std::vector<Touch> all;
    for (const auto& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const std::vector<WidgetCase>& Cases()
{
    static const std::vector<WidgetCase> cases = {
        // Dragged 40 left and 50 up, lifted still: the content went as far.
        { "scroll view",
          R"LUA(
local sv
sv = widget.newScrollView( { x = 0, y = 0, width = 120, height = 120, scrollWidth = 600, scrollHeight = 600,
	listener = function( e )
		if e.phase == "stopped" then local x, y = sv:getContentPosition() say( "at", round( x ), round( y ) ) end
	end } )
g:insert( sv )
)LUA",
          { { 0.1, "down", 30, 30 }, { 0.2, "move", 20, 10 }, { 0.3, "move", -10, -20 }, { 0.7, "up", -10, -20 } },
          { "W\tat\t-40\t-50" },
          {} },
        // Dragged 60 up; then a tap 20 below the view's top lands on row 3,
        // and a slide left along the row 100 below its top swipes row 5.
        { "table view",
          R"LUA(
local list
list = widget.newTableView( { x = 0, y = 0, width = 120, height = 160,
	listener = function( e ) if e.phase == "stopped" then say( "at", round( list:getContentPosition() ) ) end end,
	onRowTouch = function( e ) say( "row", e.phase, e.row.index ) end } )
for i = 1, 20 do list:insertRow( { rowHeight = 40 } ) end
g:insert( list )
)LUA",
          Join({ { { 0.1, "down", 0, 60 }, { 0.15, "move", 0, 30 }, { 0.2, "move", 0, 0 }, { 0.6, "up", 0, 0 } },
                 Tap(1.0, 0, -60),
                 { { 1.3, "down", 40, 20 }, { 1.35, "move", 10, 20 }, { 1.4, "move", -20, 20 }, { 1.45, "up", -20, 20 } } }),
          { "W\tat\t-60", "W\trow\ttap\t3", "W\trow\tswipeLeft\t5" },
          { "swipeRight", "press" } },
        // A drag of two rows up, lifted still: two rows on.
        { "picker wheel",
          R"LUA(
local picker
picker = widget.newPickerWheel( { x = 0, y = 0, width = 140, height = 120, rowHeight = 30, fontSize = 16,
	columns = { { labels = { "A", "B", "C", "D", "E", "F" }, startIndex = 2 } },
	onValueSelected = function( e ) say( "picked", e.row, picker:getValues()[1].value ) end } )
g:insert( picker )
)LUA",
          { { 0.1, "down", 0, 30 }, { 0.2, "move", 0, 0 }, { 0.3, "move", 0, -30 }, { 0.7, "up", 0, -30 } },
          { "W\tpicked\t4\tD" },
          { "picked\t3", "picked\t5", "picked\t6" } },
        { "segmented control",
          R"LUA(
g:insert( widget.newSegmentedControl( { x = 0, y = 0, segments = { "Easy", "Normal", "Hard" }, segmentWidth = 45,
	onPress = function( e ) say( "segment", e.segmentNumber, e.segmentLabel ) end } ) )
)LUA",
          Join({ Tap(0.1, 45, 0), Tap(0.4, -45, 0) }),
          { "W\tsegment\t3\tHard", "W\tsegment\t1\tEasy" },
          {} },
        { "stepper",
          R"LUA(
g:insert( widget.newStepper( { x = 0, y = 0, initialValue = 5, onPress = function( e ) say( "step", e.phase, e.value ) end } ) )
)LUA",
          Join({ Tap(0.1, 24, 0), Tap(0.4, -24, 0) }),
          { "W\tstep\tincrement\t6", "W\tstep\tdecrement\t5" },
          {} },
        // Its track runs from -50 to 50: a quarter, a half, three quarters.
        { "slider",
          R"LUA(
g:insert( widget.newSlider( { x = 0, y = 0, width = 120, frameWidth = 10, value = 0,
	listener = function( e ) say( "slider", e.phase, e.value ) end } ) )
)LUA",
          { { 0.1, "down", -25, 0 }, { 0.2, "move", 0, 0 }, { 0.3, "up", 25, 0 } },
          { "W\tslider\tbegan\t25", "W\tslider\tmoved\t50", "W\tslider\tended\t75" },
          {} },
        // Upright, from 0 at the bottom (50 below its middle) to 100 at the top.
        { "vertical slider",
          R"LUA(
g:insert( widget.newSlider( { x = 0, y = 0, orientation = "vertical", height = 120, frameWidth = 10, value = 0,
	listener = function( e ) say( "slider", e.phase, e.value ) end } ) )
)LUA",
          { { 0.1, "down", 0, 25 }, { 0.2, "move", 0, 0 }, { 0.3, "up", 0, -25 } },
          { "W\tslider\tbegan\t25", "W\tslider\tmoved\t50", "W\tslider\tended\t75" },
          {} },
        { "tab bar",
          R"LUA(
local function tab( id ) return { id = id, label = id, onPress = function( e ) say( "tab", e.target.id ) end } end
g:insert( widget.newTabBar( { x = 0, y = 0, width = 150, buttons = { tab( "a" ), tab( "b" ), tab( "c" ) } } ) )
)LUA",
          Join({ Tap(0.1, 50, 0), Tap(0.4, -50, 0) }),
          { "W\ttab\tc", "W\ttab\ta" },
          { "W\ttab\tb" } },
        // Lifted off the switch (40 below its middle), then tapped.
        { "switch",
          R"LUA(
g:insert( widget.newSwitch( { x = 0, y = 0,
	onEvent = function( e ) if e.phase == "ended" then say( "switch", e.target.isOn ) end end } ) )
)LUA",
          Join({ { { 0.1, "down", 0, 0 }, { 0.2, "move", 0, 40 }, { 0.3, "up", 0, 40 } }, Tap(0.6, 0, 0) }),
          { "W\tswitch\tfalse", "W\tswitch\ttrue" },
          {} },
        // Dragged off the button (40 below its middle) and lifted: no
        // release; then tapped.
        { "button",
          R"LUA(
local releases = 0
g:insert( widget.newButton( { x = 0, y = 0, width = 100, height = 40, label = "Go",
	onRelease = function() releases = releases + 1 end,
	onEvent = function( e ) if e.phase == "ended" then say( "button", releases ) end end } ) )
)LUA",
          Join({ { { 0.1, "down", 0, 0 }, { 0.2, "move", 0, 40 }, { 0.3, "up", 0, 40 } }, Tap(0.6, 0, 0) }),
          { "W\tbutton\t0", "W\tbutton\t1" },
          {} },
    };
    return cases;
}

class WidgetTransform : public ::testing::TestWithParam<Transform>
{
};

void PrintTo(const Transform& t, std::ostream* os)
{
    *os << t.name;
}

} // namespace

// Every widget in the group hears the touches of its own coordinates.
TEST_P(WidgetTransform, WidgetsReadTheFingerInTheirOwnCoordinates)
{
    const Transform& t = GetParam();
    char prologue[64];
    std::snprintf(prologue, sizeof(prologue), "local scale, rotation = %g, %g\n", t.scale, t.rotation);
    for (const WidgetCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        GameFolder game;
        const WidgetPlay p = PlayWidgetGame(game, "application = { content = { width = 320, height = 480 } }\n",
                                            prologue + std::string(kGame) + c.make, Script(c.touches, t), 60);
        ASSERT_EQ(0, p.run.status) << p.run.output;
        size_t at = 0;
        for (const std::string& line : c.said)
        {
            const size_t found = p.run.output.find(line + "\n", at);
            EXPECT_NE(std::string::npos, found) << "'" << line << "' (in order) in:\n" << p.run.output;
            at = found == std::string::npos ? at : found + line.size();
        }
        for (const std::string& text : c.unsaid)
        {
            EXPECT_EQ(std::string::npos, p.run.output.find(text)) << "'" << text << "' in:\n" << p.run.output;
        }
        EXPECT_EQ(std::string::npos, p.run.output.find("ERROR")) << p.run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, WidgetTransform,
                         ::testing::Values(Transform{ "AsPlaced", 1, 0 }, Transform{ "ScaledTwice", 2, 0 },
                                           Transform{ "ScaledHalf", 0.5, 0 }, Transform{ "Turned180", 1, 180 },
                                           Transform{ "Turned90", 1, 90 }),
                         [](const ::testing::TestParamInfo<Transform>& info) { return std::string(info.param.name); });
