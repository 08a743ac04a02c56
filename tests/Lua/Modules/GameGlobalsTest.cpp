// A game's globals are its own: a game that sets `debug` as its flag or
// helper, replaces `print`, or keeps its own `timer`, `transition` and
// `easing`, before it requires any library, still gets every engine
// library working as the engine made it, and its globals stay as it set
// them. Each case is one game run by the zolvin player: its first line
// assigns the case's globals, then it makes and uses every widget kind,
// moves through scenes and an overlay with effects (the scene manager's
// debug printer on), and runs transitions and timers of its own.
#include "tests/Support/GameFolder.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Kel::Test;

namespace {

// A scene that tells when it was shown and hidden.
constexpr const char kScene[] = R"lua(
local composer = require "composer"
local name = ...
local scene = composer.newScene()
function scene:create( event )
	display.newRect( self.view, display.contentCenterX, display.contentCenterY, 100, 100 )
end
scene:addEventListener( "show", function( event )
	if event.phase == "did" then SAY( "SCENE " .. name .. " shown" ) end
end )
scene:addEventListener( "hide", function( event )
	if event.phase == "did" then SAY( "SCENE " .. name .. " hidden" ) end
end )
return scene
)lua";

// What main.lua runs after the case's globals are set. The game speaks
// through the print it started with (say); HEARD counts what its own
// print, where it has one, was given; KEPT holds the globals as it set
// them. It reaches the libraries through require only.
constexpr const char kGame[] = R"lua(
local widget = require "widget"
local composer = require "composer"
local timers = require "timer"
local transitions = require "transition"
SAY = say
composer.isDebug = true

local function try( label, f, ... )
	local ok, result = pcall( f, ... )
	if not ok then
		say( "FAILED " .. label .. ": " .. tostring( result ) )
	end
	return result
end

-- Every widget kind: made and used at once; read back and removed later.
local kinds = {
	{ "button", function()
		local b = widget.newButton{ label = "One", x = 60, y = 20 }
		b:setLabel( "Two" )
		return b
	end, function( b ) return b:getLabel() end },
	{ "switch", function()
		local s = widget.newSwitch{ x = 40, y = 60 }
		s:setState{ isOn = true, isAnimated = true }
		return s
	end, function( s ) return s.isOn end },
	{ "stepper", function()
		-- Held on its plus half: it keeps stepping until the finger lifts.
		local s = widget.newStepper{ x = 160, y = 100, maximumValue = 50, timerIncrementSpeed = 100 }
		s:dispatchEvent{ name = "touch", phase = "began", x = 200, y = 100, id = 1 }
		timers.performWithDelay( 350, function()
			s:dispatchEvent{ name = "touch", phase = "ended", x = 200, y = 100, id = 1 }
		end )
		return s
	end, function( s ) return s:getValue() > 2 end },
	{ "progressView", function()
		local p = widget.newProgressView{ x = 160, y = 140, width = 200, isAnimated = true }
		p:setProgress( 0.5 )
		return p
	end, function( p ) return p:getProgress() end },
	{ "segmentedControl", function()
		local c = widget.newSegmentedControl{ x = 160, y = 180, segments = { "a", "b", "c" } }
		c:setActiveSegment( 2 )
		return c
	end, function( c ) return c:getActiveSegment() end },
	{ "slider", function()
		local s = widget.newSlider{ x = 160, y = 220 }
		s:setValue( 30 )
		return s
	end, function( s ) return s.value end },
	{ "tabBar", function()
		local pressed = 0
		local t = widget.newTabBar{ left = 0, top = 430, buttons = {
			{ id = "x", label = "X" }, { id = "y", label = "Y", onPress = function() pressed = pressed + 1 end } } }
		t:setSelected( 2, true )
		t.pressed = function() return pressed end
		return t
	end, function( t ) return t.pressed() end },
	{ "pickerWheel", function()
		local p = widget.newPickerWheel{ x = 160, y = 300, columns = { { labels = { "p", "q", "r" } } } }
		p:scrollToIndex( 1, 3, 100 )
		return p
	end, function( p ) return p:getValues()[1].value end },
	{ "scrollView", function()
		local v = widget.newScrollView{ left = 0, top = 0, width = 320, height = 200, scrollHeight = 1000 }
		v:scrollToPosition{ y = -100, time = 100 }
		return v
	end, function( v ) return select( 2, v:getContentPosition() ) end },
	{ "tableView", function()
		local v = widget.newTableView{ left = 0, top = 0, width = 320, height = 200 }
		for i = 1, 20 do v:insertRow{ rowHeight = 40 } end
		v:scrollToIndex( 10, 100 )
		return v
	end, function( v ) return v:getNumRows() end },
	{ "spinner", function()
		local s = widget.newSpinner{ x = 20, y = 20 }
		s:start()
		return s
	end, function( s ) s:stop(); return s._ring.rotation ~= 0 end },
	{ "searchField", function()
		return widget.newSearchField{ x = 160, y = 400, width = 200 }
	end, function( f ) return type( f ) end },
}
local made = {}
for i, kind in ipairs( kinds ) do
	made[i] = try( kind[1], kind[2] )
end
-- REFUSED: an error the library finds names this line.
say( "REFUSED " .. select( 2, pcall( function() widget.newSegmentedControl{ segments = {} } end ) ) )

local box = display.newRect( 0, 0, 10, 10 )
transitions.to( box, { x = 100, time = 100, onComplete = function( o ) say( "TO done " .. o.x ) end } )
local faded = display.newRect( 0, 0, 10, 10 )
transitions.from( faded, { alpha = 0, time = 100, delay = 100, onComplete = function( o ) say( "FROM done " .. o.alpha ) end } )
timers.performWithDelay( 50, function( e ) say( "TIMER fired " .. e.count ) end )
local paused = timers.performWithDelay( 100, function() say( "TIMER resumed fired" ) end )
timers.pause( paused )
timers.performWithDelay( 200, function() timers.resume( paused ) end )
local cancelled = timers.performWithDelay( 100, function() say( "TIMER cancelled fired" ) end )
timers.cancel( cancelled )

composer.gotoScene( "s1", { effect = "fade", time = 100 } )
timers.performWithDelay( 300, function() composer.showOverlay( "pop", { effect = "fade", time = 100 } ) end )
timers.performWithDelay( 500, function() composer.hideOverlay( "fade", 100 ) end )
timers.performWithDelay( 700, function() composer.gotoScene( "s2", { effect = "slideLeft", time = 100 } ) end )
timers.performWithDelay( 900, function()
	for i, kind in ipairs( kinds ) do
		if made[i] then
			try( kind[1], function() say( "WIDGET " .. kind[1] .. " " .. tostring( kind[3]( made[i] ) ) ) end )
			try( kind[1], function() made[i]:removeSelf() end )
		end
	end
	-- The debug printer reports the hidden scene it removes.
	composer.removeHidden()
	local kept = true
	for name, value in pairs( KEPT ) do
		kept = kept and rawget( _G, name ) == value
	end
	say( "KEPT " .. tostring( kept ) )
	say( "HEARD " .. #HEARD )
	say( "DONE" )
end )
)lua";

TEST(GameGlobals, EngineLibrariesKeepTheirOwnWhateverTheGameAssigns)
{
    const char* const kCases[] = {
        "debug = true",
        "debug = false",
        "debug = function( text ) end",
        "debug = {}",
        "print = function( ... ) HEARD[#HEARD + 1] = table.concat( { ... }, ' ' ) end",
        "timer, transition, easing = { mine = true }, { mine = true }, { mine = true }",
    };
    // What every case's game sees: each widget read back as it was set,
    // the transitions' and timers' callbacks, each scene change, and the
    // scene manager's own debug lines, which reach the engine's log and
    // never the game's print.
    const char* const kSeen[] = {
        "WIDGET button Two", "WIDGET switch true", "WIDGET stepper true", "WIDGET progressView 0.5",
        "WIDGET segmentedControl 2", "WIDGET slider 30", "WIDGET tabBar 1", "WIDGET pickerWheel r",
        "WIDGET scrollView -100", "WIDGET tableView 20", "WIDGET spinner true", "WIDGET searchField table",
        "TO done 100", "FROM done 1", "TIMER fired 1", "TIMER resumed fired",
        "SCENE s1 shown", "SCENE pop shown", "SCENE pop hidden", "SCENE s1 hidden", "SCENE s2 shown",
        "COMPOSER: \nA total of [1] scene(s) have been removed.\n",
        "KEPT true", "HEARD 0", "DONE",
    };
    for (const char* assignment : kCases)
    {
        SCOPED_TRACE(assignment);
        GameFolder game;
        for (const char* name : { "s1", "s2", "pop" })
        {
            game.Write(std::string(name) + ".lua", kScene);
        }
        const std::string head = std::string("local say = print\nHEARD = {}\n") + assignment + "\n"
                                 + "KEPT = { debug = debug, print = print, timer = timer, transition = transition, "
                                   "easing = easing }\n";
        const std::string main = head + kGame;
        game.Write("main.lua", main);
        const size_t refused = main.find("say( \"REFUSED");
        const std::string line = std::to_string(std::count(main.begin(), main.begin() + refused, '\n') + 1);

        const RunResult r = RunZolvin("--headless --frames 40 " + game.Path());
        EXPECT_EQ(0, r.status) << r.output;
        for (const char* seen : kSeen)
        {
            EXPECT_EQ(1u, Count(r.output, seen)) << seen << "\n" << r.output;
        }
        EXPECT_EQ(1u, Count(r.output, "main.lua:" + line
                                          + ": widget.newSegmentedControl: segments must name at least one segment"))
            << r.output;
        for (const char* wrong : { "FAILED", "ERROR", "attempt to", "TIMER cancelled fired" })
        {
            EXPECT_EQ(0u, Count(r.output, wrong)) << wrong << "\n" << r.output;
        }
    }
}

} // namespace
