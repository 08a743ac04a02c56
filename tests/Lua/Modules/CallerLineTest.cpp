// The libraries written in Lua (widgets, composer and its scenes, the
// runtime's dispatchers and helpers, json, the library classes and the ads,
// analytics and gameNetwork libraries) answer a bad value as the C++
// bindings do: a Lua error at the game's own line, in the bindings' words,
// never an error raised somewhere inside the engine's own chunks (whose
// positions read "?:0:"). A table of calls shows the checks of a method's
// receiver and of the controls' options; two sweeps give a dozen bad values
// (a huge number and a removed display object among them) to every method
// of every such object and to every option of every control.
#include "tests/Support/HeadlessGame.h"
#include "tests/Support/RunZolvin.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kel::Test;

namespace {

// The objects of the table test: a control of each family, a scene, a
// dispatcher, a display object.
const char kObjects[] = R"lua(
    widget = require "widget"
    composer = require "composer"
    json = require "json"
    b = widget.newButton{ label = "b", x = 60, y = 20 }
    sv = widget.newScrollView{ left = 0, top = 100, width = 100, height = 100 }
    g = display.newGroup()
    r = display.newRect( 0, 0, 10, 10 )
    scene = composer.newScene()
    d = system.newEventDispatcher()
)lua";

TEST(LuaSideChecks, BadReceiversAndOptionsAreRefusedAtTheCallersLine)
{
    // A 320 by 480 game in which kObjects makes the button, scroll view, group, rect, scene and
    // dispatcher the cases call on.
    HeadlessGame game(320, 480, PixelContent(320, 480));
    KEL_REQUIRE_HEADLESS_GAME(game);
    // Every case uses these objects, so the test stops if they could not be made.
    ASSERT_TRUE(game.Run(kObjects));
    // The stage's child count before the cases, compared after them to show that no refused call
    // left a display object behind.
    const int children = int(game.Number("display.getCurrentStage().numChildren"));
    // b:touch( 5 ) passes the right receiver but a number as the event, so its report asks for a
    // table. Option cases name the field's path inside argument #1, e.g. strokeColor.default[2]
    // for the second component of the default stroke colour. Too-large sizes are refused with the
    // allowed range written into the message.
    const struct { const char* call; const char* message; } cases[] = {
        // A method's receiver: called with a dot, or on another value.
        { "b.removeSelf( 5 )", "bad argument #1 to 'removeSelf' (widget expected, got number)" },
        { "b.touch( nil, {} )", "bad argument #1 to 'touch' (widget expected, got nil)" },
        { "b:touch( 5 )", "bad argument #1 to 'touch' (table expected, got number)" },
        { "g.removeSelf( 5 )", "ERROR: table expected. If this is a function call, you might have used '.' instead of ':'" },
        { "scene.addEventListener( 5, 'create', print )", "bad argument #1 to 'addEventListener' (event dispatcher expected, got number)" },
        { "scene.getObjectByName( nil, 'x' )", "bad argument #1 to 'getObjectByName' (scene expected, got nil)" },
        { "scene:dispatchEvent( 'create' )", "bad argument #1 to 'dispatchEvent' (event table expected, got string)" },
        { "scene:startPhysics( 'down' )", "bad argument #1 to 'startPhysics' (number expected, got string)" },
        { "d.removeEventListener( true, 'x', print )", "bad argument #1 to 'removeEventListener' (event dispatcher expected, got boolean)" },
        { "d.getOrCreateTable( d, 'x', 'string' )", "addEventListener: listener cannot be nil: nil" },
        { "Runtime.Object.new( 5 )", "bad argument #1 to 'new' (class expected, got number)" },
        { "d.newClass( {} )", "bad argument #1 to 'newClass' (class expected, got table)" },
        { "scene.new( true )", "bad argument #1 to 'new' (scene class expected, got boolean)" },
        { "require( 'widget_momentumScrolling' )._setPosition( {}, 0, 0 )",
          "bad argument #1 to '_setPosition' (scroll view expected, got table)" },
        { "r.addEventListener( {}, 'tap', print )", "bad argument #1 to 'addEventListener' (display object expected, got table)" },
        { "Runtime:dispatchEvent( 'tap' )", "bad argument #1 to 'dispatchEvent' (event table expected, got string)" },
        { "Runtime:callListener( {}, 'tap' )", "bad argument #1 to 'callListener' (table listener's field 'tap' is not a function)" },
        // The controls' options and colours.
        { "widget.newButton{ label = 'x', fillColor = 5 }", "bad argument #1 to 'newButton' (field 'fillColor': table expected, got number)" },
        { "widget.newButton{ label = 'x', labelColor = -1 }", "bad argument #1 to 'newButton' (field 'labelColor': table expected, got number)" },
        { "widget.newButton{ label = 'x', strokeColor = { default = { 1, 'red' } } }",
          "bad argument #1 to 'newButton' (field 'strokeColor.default[2]': number expected, got string)" },
        { "widget.newButton{ label = 'x', onRelease = 'go' }", "bad argument #1 to 'newButton' (field 'onRelease': function expected, got string)" },
        { "widget.newButton{ label = {} }", "bad argument #1 to 'newButton' (field 'label': string or number expected, got table)" },
        { "widget.newButton{ label = 'x', x = 0/0 }", "bad argument #1 to 'newButton' (field 'x': finite number expected, got nan)" },
        { "widget.newButton{ label = 'x', parent = {} }", "bad argument #1 to 'newButton' (field 'parent': display group expected, got table)" },
        { "widget.newTabBar{ buttons = 5 }", "bad argument #1 to 'newTabBar' (field 'buttons': table expected, got number)" },
        { "widget.newTabBar{ buttons = { { label = 'a' }, 5 } }", "bad argument #1 to 'newTabBar' (field 'buttons[2]': table expected, got number)" },
        { "widget.newTabBar{ buttons = { { onPress = 1 } } }", "bad argument #1 to 'newTabBar' (field 'buttons[1].onPress': function expected, got number)" },
        { "widget.newPickerWheel{ columns = { { labels = 'abc' } } }", "bad argument #1 to 'newPickerWheel' (field 'columns[1].labels': table expected, got string)" },
        { "widget.newSegmentedControl{ segments = { 'a', true } }", "bad argument #1 to 'newSegmentedControl' (field 'segments[2]': string or number expected, got boolean)" },
        { "widget.newTableView{ backgroundColor = {} }", "bad argument #1 to 'newTableView' (field 'backgroundColor': 1 to 4 colour components expected, got 0)" },
        { "widget.newSlider{ listener = 5 }", "bad argument #1 to 'newSlider' (field 'listener': function expected, got number)" },
        { "widget.newSpinner{ incrementEvery = 0 }", "bad argument #1 to 'newSpinner' (field 'incrementEvery': positive number expected, got 0)" },
        { "widget.newStepper{ timerIncrementSpeed = 'fast' }", "bad argument #1 to 'newStepper' (field 'timerIncrementSpeed': number expected, got string)" },
        { "widget.setTheme( 5 )", "bad argument #1 to 'setTheme' (string expected, got number)" },
        { "b:setFillColor( 'red' )", "bad argument #1 to 'setFillColor' (number expected, got string)" },
        { "b:setStrokeColor( { 1, 0/0 } )", "bad argument #1 to 'setStrokeColor' (colour[2]: finite number expected, got nan)" },
        { "sv:insert( 5 )", "bad argument #1 to 'insert' (display object expected, got number)" },
        { "sv:remove( 0/0 )", "bad argument #1 to 'remove' (finite number expected, got nan)" },
        { "sv:takeFocus{ x = 1, y = 2, xStart = 'a', yStart = 3 }", "bad argument #1 to 'takeFocus' (field 'xStart': number expected, got string)" },
        { "sv:takeFocus{ x = 1, y = 2, yStart = {} }", "bad argument #1 to 'takeFocus' (field 'yStart': number expected, got table)" },
        // Sizes and positions the display cannot hold.
        { "widget.newSearchField{ width = 1e300 }", "bad argument #1 to 'newSearchField' (field 'width': number from 0 to 3.40282e+38 expected, got 1e+300)" },
        { "widget.newSegmentedControl{ segments = { 'a' }, segmentWidth = 1e300 }",
          "bad argument #1 to 'newSegmentedControl' (field 'segmentWidth': number from 0 to 3.40282e+38 expected, got 1e+300)" },
        { "widget.newButton{ label = 'x', x = -1e300 }",
          "bad argument #1 to 'newButton' (field 'x': number from -3.40282e+38 to 3.40282e+38 expected, got -1e+300)" },
        // composer: a NaN is no scene name, and a time must be one.
        { "composer.gotoScene( 'nowhere' )", "module 'nowhere' not found:" },
        { "composer.newScene( 0/0 )", "bad argument #1 to 'newScene' (table key expected, got nan)" },
        { "composer.gotoScene( 'b', { effect = 'fade', time = 1/0 } )", "bad argument #2 to 'gotoScene' (field 'time': finite number expected, got inf)" },
        { "composer.hideOverlay( 'fade', -1 )", "bad argument #2 to 'hideOverlay' (number from 0 to 3.40282e+38 expected, got -1)" },
        // json: a key JSON cannot hold, as encode reports it.
        { "json.prettify( { [true] = 1 } )", "type 'boolean' is not supported as a key by JSON." },
        { "json.prettify( { a = 1, [print] = 2 } )", "type 'function' is not supported as a key by JSON." },
        { "json.encode( { [{}] = 1 } )", "type 'table' is not supported as a key by JSON." },
        { "json.decode( {} )", "bad argument #1 to 'decode' (string expected, got table)" },
        { "json.decode( '[1]', 'x' )", "bad argument #2 to 'decode' (number expected, got string)" },
        { "json.decodeFile( {} )", "bad argument #1 to 'decodeFile' (string expected, got table)" },
        { "json.prettify( 5 )", "json.prettify takes a string or a table (got number)" },
        // The runtime's own helpers and wrappers.
        { "require( 'nowhere' )", "module 'nowhere' not found:" },
        { "require( {} )", "bad argument #1 to 'require' (string expected, got table)" },
        { "collectgarbage( 'sweep' )", "bad argument #1 to 'collectgarbage' (invalid option 'sweep')" },
        { "math.round( 'x' )", "bad argument #1 to 'round' (number expected, got string)" },
        { "( 'abc' ):starts( {} )", "bad argument #1 to 'starts' (string expected, got table)" },
        { "cloneArray( 5 )", "bad argument #1 to 'cloneArray' (table expected, got number)" },
        { "display.newRetinaText( true )", "bad argument #1 to 'newRetinaText' (string expected, got boolean)" },
        { "native.newTextField( 'left', 0, 10, 10 )", "bad argument #1 to 'newTextField' (number expected, got string)" },
    };
    for (const auto& c : cases)
    {
        // SCOPED_TRACE puts the call into every failure reported for this case.
        SCOPED_TRACE(c.call);
        const std::string error = game.Try(c.call);
        // A result of 0 from find requires the error to start with the caller's position and then
        // the message, and any text after the message is allowed. 'module 'nowhere' not found:'
        // therefore matches whatever follows it.
        EXPECT_EQ(0u, error.find(std::string("test.lua:1: ") + c.message)) << error;
    }
    // The class system raises its own reports as assert raises them from the
    // engine's chunks: the words alone, without a position.
    EXPECT_EQ("Bad argument #1 to new() (Expected table. Got number.)", game.Try("require( 'ZolvinPrototype' ):new( 5 )"));
    // Nothing was made or changed by the refused calls.
    EXPECT_EQ(children, int(game.Number("display.getCurrentStage().numChildren")));
    // The refused calls changed no library state: scene b was never loaded, and the anchorX
    // default and the widget theme are as before.
    game.ExpectAll("", {
        "composer.loadedScenes.b == nil",
        "display.getDefault( 'anchorX' ) == 0.5",
        "widget.themeName == 'widget_theme_ios7'",
    });
    // Where a library's own rule gives an answer to a bad value, it stands.
    const LuaCase answers[] = {
        { "display.remove( 5 ) display.remove( 'x' ) display.remove( true ) return 'ignored'", "ignored" },
        { "return d:removeEventListener( nil ), d:hasEventListener( nil ), d:hasEventListener( 0/0, print )", "nil false false" },
        { "return composer.removeScene( 0/0 )", "" },
        { "return math.round( 1/0 ), math.round( '2.5' )", "inf 3" },
        // Controls narrower than their ends have no middle; a removed
        // display object given as the options is read as a table.
        { "return widget.newSlider{ width = 4 }.value, widget.newSegmentedControl{ segments = { 'a', 'b' }, segmentWidth = 2 }.segmentNumber",
          "50 1" },
        { "local r = display.newRect( 0, 0, 10, 10 ) r:removeSelf() return type( widget.newSlider( r ) )", "table" },
        { "return Runtime:verifyListener( r ), select( '#', Runtime:verifyListener( r, 'tap' ) )", "nil 1" },
    };
    // Results answers a chunk's results joined by spaces, so three results read 'nil false false'.
    // composer.removeScene( 0/0 ) is expected to give ''.
    for (const LuaCase& c : answers)
    {
        EXPECT_EQ(c.expected, game.Results(c.chunk)) << c;
    }
}

// The sweeps. Each names its failures: the object, the method or option,
// the bad value, and the error as raised. An error is as it should be when
// it begins with the calling line, carries no position inside the engine's
// chunks ("?:0:"), is no error of the Lua machine on the engine's values
// ("attempt to ..."), and, when it is an argument error, names the
// function the game called.
const char kSweep[] = R"lua(
    widget = require "widget"
    composer = require "composer"
    local here = debug.getinfo( 1, "S" ).short_src
    local names = { "nil", "false", "true", "0", "-1", "0/0", "1/0", "'x'", "{}", "function", "1e300",
                    "removed" }
    local function badValue( i )
        if names[i] == "removed" then
            local removed = display.newRect( 0, 0, 4, 4 )
            removed:removeSelf()
            return removed
        end
        local values = { nil, false, true, 0, -1, 0 / 0, 1 / 0, "x", {}, function() end, 1e300 }
        return values[i]
    end
    failures = {}
    calls = 0

    -- The class system's reports through assert carry no position.
    local classReports = { "^Bad argument #%d to new%(%) %(Expected table%. Got %a+%.%)$",
                           "^Expected %a+ for library property '%w+'%. Got %a+ instead%.$",
                           "^ERROR: Could not load provider %(" }

    local function wrong( err, line, name )
        if type( err ) ~= "string" then
            return true
        end
        for _, report in ipairs( classReports ) do
            if err:find( report ) then
                return false
            end
        end
        local at = here .. ":" .. line .. ":"
        return err:sub( 1, #at ) ~= at or err:find( "%?:%-?%d+:" ) or err:find( "attempt to" )
            or ( err:find( "bad argument #%d+ to '" ) and not err:find( "to '" .. name .. "'", 1, true ) )
    end

    local function report( what, i, err )
        failures[#failures + 1] = what .. "=" .. names[i] .. ": "
            .. ( type( err ) == "string" and err:gsub( "\n.*", "" ) or "<" .. type( err ) .. ">" )
    end

    -- The Lua functions of an object: its fields and those of the tables
    -- its lookups go through (metatables' __index, the class chain).
    local function methods( object )
        local found, seen = {}, {}
        local function walk( t )
            if type( t ) ~= "table" or seen[t] then
                return
            end
            seen[t] = true
            for k, v in pairs( t ) do
                -- (metamethods are not the game's to call)
                if type( k ) == "string" and not k:find( "^__" ) and type( v ) == "function"
                    and debug.getinfo( v, "S" ).source == "=?" then
                    found[k] = true
                end
            end
            local mt = getmetatable( t )
            if type( mt ) == "table" then
                walk( rawget( mt, "__index" ) )
                walk( mt )
            end
            walk( rawget( t, "__metatableOrig" ) )
        end
        walk( object )
        local list = {}
        for k in pairs( found ) do
            list[#list + 1] = k
        end
        table.sort( list )
        return list
    end

    -- The helpers the controls share among themselves, which no game calls.
    local private = { _self = true, _touchArgs = true, _colourArgs = true, _checkField = true, _checkOptions = true,
                      _colourProblem = true, _callerLevel = true }

    -- Each method of the objects make() makes, called with each bad value
    -- as its receiver and as each of its first three arguments (the ones
    -- before it nil); or, for a library of plain functions (dot), as each
    -- of its first three.
    function sweep( label, make, dot, only )
        local list = only or methods( make() )
        for _, m in ipairs( list ) do
            if not private[m] then
                for at = dot and 1 or 0, 3 do
                    for i = 1, #names do
                        local object = make()
                        -- The arguments up to the bad one: no more, as a game
                        -- would call.
                        local a, n = {}, dot and at or at + 1
                        if dot then
                            a[at] = badValue( i )
                        else
                            a[1] = object
                            a[at + 1] = badValue( i )
                        end
                        calls = calls + 1
                        local line = debug.getinfo( 1, "l" ).currentline + 1
                        local ok, err = pcall( function() local r = object[m]( unpack( a, 1, n ) ) return r end )
                        if not ok and wrong( err, line, m ) then
                            report( label .. "." .. m .. ( ( not dot and at == 0 ) and " self" or ( " #" .. at ) ), i, err )
                        end
                    end
                end
            end
        end
    end

    -- Each option of a constructor given each bad value in turn, the others
    -- good; a control made anyway is touched (began, moved, ended) and
    -- removed.
    function sweepOptions( ctor, base, keys )
        for key in keys:gmatch( "%S+" ) do
            for i = 1, #names do
                local options = {}
                for k, v in pairs( base ) do
                    options[k] = v
                end
                options[key] = badValue( i )
                local control
                local line = debug.getinfo( 1, "l" ).currentline + 1
                local ok, err = pcall( function() control = widget[ctor]( options ) end )
                if not ok and wrong( err, line, ctor ) then
                    report( ctor .. "." .. key, i, err )
                end
                if control and type( control.touch ) == "function" then
                    for _, phase in ipairs{ "began", "moved", "ended" } do
                        local x, y = control.x, control.y
                        local event = { name = "touch", phase = phase, x = x, y = y, xStart = x, yStart = y, id = 1, time = 0 }
                        local touched, e = pcall( control.touch, control, event )
                        if not touched then
                            report( ctor .. "." .. key .. " (touch " .. phase .. ")", i, e )
                            break
                        end
                    end
                end
                if control then
                    local removed, e = pcall( control.removeSelf, control )
                    if not removed then
                        report( ctor .. "." .. key .. " (removeSelf)", i, e )
                    end
                end
            end
        end
    end
)lua";

// The objects swept: how each is made (afresh for every call), and whether
// its functions are called with a dot.
const struct { const char* label; const char* make; bool dot; } kTargets[] = {
    { "widget", "return widget", true },
    { "button", "return widget.newButton{ label = 'b', x = 100, y = 100 }", false },
    { "shape button", "return widget.newButton{ label = 'b', shape = 'roundedRect', x = 100, y = 100 }", false },
    { "slider", "return widget.newSlider{ x = 100, y = 100 }", false },
    { "switch", "return widget.newSwitch{ x = 40, y = 80 }", false },
    { "radio", "return widget.newSwitch{ x = 40, y = 80, style = 'radio' }", false },
    { "checkbox", "return widget.newSwitch{ x = 40, y = 80, style = 'checkbox' }", false },
    { "stepper", "return widget.newStepper{ x = 160, y = 120, minimumValue = 0, maximumValue = 10 }", false },
    { "progress view", "return widget.newProgressView{ x = 160, y = 160, width = 200 }", false },
    { "segmented control", "return widget.newSegmentedControl{ x = 160, y = 200, segments = { 'a', 'b', 'c' } }", false },
    { "tab bar", "return widget.newTabBar{ left = 0, top = 430, buttons = { { id = 'x', label = 'X' }, { id = 'y', label = 'Y' } } }", false },
    { "picker wheel", "return widget.newPickerWheel{ x = 160, y = 300, columns = { { labels = { 'p', 'q', 'r' } } } }", false },
    { "table view", "local t = widget.newTableView{ left = 0, top = 0, width = 320, height = 200 } t:insertRow{} t:insertRow{} return t", false },
    { "scroll view", "return widget.newScrollView{ left = 0, top = 0, width = 320, height = 200 }", false },
    { "spinner", "return widget.newSpinner{ x = 20, y = 20 }", false },
    { "search field", "return widget.newSearchField{ x = 160, y = 20, width = 200 }", false },
    { "scrolling", "return require 'widget_momentumScrolling'", true },
    { "composer", "return composer", true },
    { "scene", "return composer.newScene()", false },
    { "dispatcher", "return system.newEventDispatcher()", false },
    { "Runtime", "return Runtime", false },
    { "json", "return require 'json'", true },
    { "library class", "return require 'ZolvinLibrary'", false },
    { "class root", "return require 'ZolvinPrototype'", false },
    { "provider class", "return require 'ZolvinProvider'", false },
    { "runtime helpers", "return { loadRemoteImage = display.loadRemoteImage, remove = display.remove, "
                         "newRetinaText = display.newRetinaText, collectgarbage = collectgarbage, require = require, "
                         "cloneArray = cloneArray, sendLaunchAnalytics = sendLaunchAnalytics, indexOf = table.indexOf, "
                         "copy = table.copy, round = math.round, starts = string.starts, ends = string.ends, "
                         "getInfo = system.getInfo, newEventDispatcher = system.newEventDispatcher }", true },
    { "native wrappers", "return native", true },
};

// For a method at argument 2 the call is object[m]( object, nil, bad ); for a dot library at 2 it
// is object[m]( nil, bad ). Any error that is not a caller's error goes into failures.
TEST(LuaSideSweep, ADozenBadValuesThroughEveryMethodNameTheCallersLine)
{
    for (const auto& t : kTargets)
    {
        // Names the target in every failure of this iteration.
        SCOPED_TRACE(t.label);
        // A game of its own for each object: a sweep may change a library's
        // state with values it takes.
        HeadlessGame game(320, 480, PixelContent(320, 480));
        KEL_REQUIRE_HEADLESS_GAME(game);
        // kSweep defines sweep, sweepOptions and the failures and calls globals in this game.
        ASSERT_TRUE(game.Run(kSweep));
        std::string log;
        // Builds e.g. sweep( 'button', function() return widget.newButton{ ... } end, false ). The
        // sweep itself must raise nothing, so Try must answer an empty error.
        const std::string error = game.Try(std::string("sweep( '") + t.label + "', function() " + t.make + " end, "
                                           + (t.dot ? "true" : "false") + " )", &log);
        EXPECT_EQ("", error);
        // One method yields 3 × 12 = 36 calls with a dot or 4 × 12 = 48 without. More than 30
        // calls therefore means methods() found at least one function to call.
        EXPECT_LT(30, game.Number("calls")) << "the object's methods were found";
        // Joined with newlines, so each failure shows on a line of its own.
        EXPECT_EQ("", game.Eval("table.concat( failures, '\\n' )"));
        // Nothing the calls left behind fails later inside the engine.
        LogCapture frames;
        // Three frames run after the sweep so that anything the calls left scheduled gets its
        // turn. A failure there shows in the captured log as 'Runtime error'.
        game.RunFrames(3);
        log += frames.Take();
        EXPECT_EQ(std::string::npos, log.find("Runtime error")) << log;
    }
}

// The provider libraries come with the player, and native text fields with
// its host: their checks and their sweep run in a game of its own. Each
// call is a chunk of its own, named "call".
TEST(LuaSideSweep, TheProviderLibrariesInThePlayer)
{
    // atCaller defaults to true, and the message must then follow 'call:1: '. The last case sets
    // it false, since its report carries no position.
    const struct { const char* call; const char* message; bool atCaller = true; } cases[] = {
        { "ads.providerNameToModuleName( -1, 'x' )", "bad argument #1 to 'providerNameToModuleName' (library expected, got number)" },
        { "ads:providerNameToModuleName( {} )", "bad argument #1 to 'providerNameToModuleName' (provider name expected, got table)" },
        { "ads.getProvider( {} )", "bad argument #1 to 'getProvider' (library expected, got table)" },
        { "analytics:setExtension( true )", "bad argument #1 to 'setExtension' (function expected, got boolean)" },
        { "gameNetwork.isClass( 5 )", "bad argument #1 to 'isClass' (object expected, got number)" },
        { "ads:setCurrentProvider( print )", "bad argument #1 to 'setCurrentProvider' (provider name expected, got function)" },
        // A provider name becomes a module name: nil names none.
        { "ads.init( {}, 'app' )", "bad argument #1 to 'init' (string expected, got table)" },
        { "analytics.init( 5, 'key' )", "bad argument #1 to 'init' (string expected, got number)" },
        // The class system's own report, without a position.
        { "ads.init( 'admob', 'app' )",
          "ERROR: Could not load provider (admob) due to the following reason: module 'ZolvinProvider.ads.admob' not found:",
          false },
    };
    // A folder holding main.lua, run by the player binary itself rather than by a HeadlessGame.
    GameFolder game;
    // try loads each call as a chunk named '=call', so errors inside it read 'call:1:'. It prints
    // CASE, the call and the error's first line, separated by tabs.
    std::string main = std::string(kSweep) + R"lua(
        ads, analytics, gameNetwork = require "ads", require "analytics", require "gameNetwork"
        local function try( call )
            local ok, err = pcall( loadstring( call, "=call" ) )
            print( "CASE\t" .. call .. "\t" .. tostring( err ):gsub( "\n.*", "" ) )
        end
    )lua";
    // The script is assembled from kSweep, the setup, one try line per case, then the final print
    // and the sweeps.
    for (const auto& c : cases)
    {
        // The calls use single quotes only, so wrapping them in double quotes keeps each a valid
        // Lua string.
        main += std::string("try( \"") + c.call + "\" )\n";
    }
    // UNCHANGED prints the current providers and stub flags after the refused inits, and what
    // ads.init answers for a nil provider name. The sweeps then run over the three libraries and a
    // native text field.
    main += R"lua(
        print( "UNCHANGED", ads:getCurrentProvider(), analytics:getCurrentProvider(), ads.isStub, analytics.isStub,
               ads.init( nil, "app" ) )
        sweep( "ads", function() return ads end, false )
        sweep( "analytics", function() return analytics end, false )
        sweep( "gameNetwork", function() return gameNetwork end, false )
        sweep( "text field", function() return native.newTextField( 10, 10, 100, 30 ) end, false )
        print( "FAILURES<" .. table.concat( failures, "\n" ) .. ">" )
    )lua";
    game.Write("main.lua", main);
    // Two headless frames; everything the run prints comes back in r.output.
    const RunResult r = RunZolvin("--headless --frames 2 " + game.Path());
    EXPECT_EQ(0, r.status) << r.output;
    for (const auto& c : cases)
    {
        // For example 'CASE', a tab, ads.init( {}, 'app' ), a tab, then 'call:1: bad argument #1
        // to ...'. A case without atCaller expects the message right after the tab.
        EXPECT_NE(std::string::npos, r.output.find(std::string("CASE\t") + c.call + (c.atCaller ? "\tcall:1: " : "\t") + c.message))
            << c.call << "\n" << r.output;
    }
    // Neither library has a provider set, both remain stubs, and ads.init( nil, 'app' ) answered
    // false.
    EXPECT_NE(std::string::npos, r.output.find("UNCHANGED\tnil\tnil\ttrue\ttrue\tfalse")) << r.output;
    // Nothing stands between the brackets only when no sweep recorded a failure.
    EXPECT_NE(std::string::npos, r.output.find("FAILURES<>")) << r.output;
    // No error was raised from the frames either.
    EXPECT_EQ(std::string::npos, r.output.find("Runtime error")) << r.output;
}

// The method names are passed as the only list, so methods() is not consulted. Each of these seven
// is called on a fresh rect every time.
TEST(LuaSideSweep, TheDisplayObjectsDispatcherMethodsToo)
{
    HeadlessGame game(320, 480, PixelContent(320, 480));
    KEL_REQUIRE_HEADLESS_GAME(game);
    // The sweep code is loaded again, since each HeadlessGame starts without it.
    ASSERT_TRUE(game.Run(kSweep));
    ASSERT_TRUE(game.Run("sweep( 'rect', function() return display.newRect( 0, 0, 10, 10 ) end, false, { "
                         "'addEventListener', 'removeEventListener', 'hasEventListener', 'dispatchEvent', "
                         "'respondsToEvent', 'getOrCreateTable', 'didRemoveListener' } )"));
    EXPECT_EQ("", game.Eval("table.concat( failures, '\\n' )"));
}

// sweepOptions gives each named option each bad value in turn over a copy of the base options.
// newSpinner, for one, has 5 keys plus the 10 common ones, so 15 × 12 = 180 constructions. All
// controls share one game.
TEST(LuaSideSweep, ADozenBadValuesInEveryOptionOfEveryControlNameTheCallersLine)
{
    // Starts with a space because it is appended straight after each control's key list, which
    // ends without one. These keys are tried for every control.
    const char* const common = " x y left top id baseDir parent style sheet data";
    const struct { const char* ctor; const char* base; const char* keys; } controls[] = {
        { "newButton", "{ label = 'b', x = 100, y = 100 }",
          "cornerRadius defaultFile defaultFrame fillColor font fontSize height isEnabled label labelAlign labelColor "
          "labelXOffset labelYOffset onEvent onPress onRelease overFile overFrame radius shape strokeColor strokeWidth "
          "textOnly width" },
        { "newButton", "{ label = 'b', shape = 'roundedRect', x = 100, y = 100 }",
          "cornerRadius fillColor font fontSize height labelColor radius strokeColor strokeWidth width onPress onRelease "
          "onEvent labelAlign" },
        { "newPickerWheel", "{ x = 160, y = 300, columns = { { labels = { 'p', 'q', 'r' } } } }",
          "columns font fontColor fontColorSelected fontSize height onValueSelected rowHeight width" },
        { "newProgressView", "{ x = 160, y = 160, width = 200 }", "frameHeight frameWidth isAnimated width" },
        { "newScrollView", "{ left = 0, top = 0, width = 320, height = 200 }",
          "backgroundColor friction height hideBackground hideScrollBar horizontalScrollDisabled isLocked listener "
          "scrollHeight scrollWidth verticalScrollDisabled width" },
        { "newSearchField", "{ x = 160, y = 20, width = 200 }", "edgeWidth height listener magnifyingGlassSize placeholder width" },
        { "newSegmentedControl", "{ x = 160, y = 200, segments = { 'a', 'b', 'c' } }",
          "defaultSegment height labelColor labelFont labelSize onPress segmentWidth segments" },
        { "newSlider", "{ x = 100, y = 100 }",
          "frameHeight frameWidth handleHeight handleWidth height listener orientation value width" },
        { "newSpinner", "{ x = 20, y = 20 }", "deltaAngle height incrementEvery startFrame width" },
        { "newStepper", "{ x = 160, y = 120, minimumValue = 0, maximumValue = 10 }",
          "changeSpeedAtIncrement height initialValue maximumValue minimumValue onEvent onHold onPress stepValue "
          "timerIncrementSpeed width" },
        { "newSwitch", "{ x = 40, y = 80 }", "frameOff frameOn height initialSwitchState onEvent onPress onRelease style width" },
        { "newSwitch", "{ x = 40, y = 80, style = 'radio' }", "frameOff frameOn height width onPress onRelease onEvent" },
        { "newTabBar", "{ left = 0, top = 430, buttons = { { id = 'x', label = 'X' }, { id = 'y', label = 'Y' } } }",
          "buttons height onPress width" },
        { "newTableView", "{ left = 0, top = 0, width = 320, height = 200 }",
          "backgroundColor friction height hideBackground hideScrollBar isLocked listener noLines onRowRender onRowTouch "
          "rowHeight width" },
    };
    HeadlessGame game(320, 480, PixelContent(320, 480));
    KEL_REQUIRE_HEADLESS_GAME(game);
    ASSERT_TRUE(game.Run(kSweep));
    // The stage's child count before any control is made. sweepOptions removes every control it
    // makes, so the count must come back to this.
    const int children = int(game.Number("display.getCurrentStage().numChildren"));
    for (const auto& c : controls)
    {
        SCOPED_TRACE(c.ctor);
        std::string log;
        // Expands to e.g. sweepOptions( 'newSpinner', { x = 20, y = 20 }, 'deltaAngle ... width x
        // y left ...' ), with the base options written as a Lua table literal.
        EXPECT_EQ("", game.Try(std::string("sweepOptions( '") + c.ctor + "', " + c.base + ", '" + c.keys + common + "' )", &log));
        EXPECT_EQ("", game.Eval("table.concat( failures, '\\n' )"));
        // failures is cleared so that the next control's failures are reported under its own
        // trace, not added to this one's.
        game.Run("failures = {}");
        LogCapture frames;
        // Frames run after each control so that its scheduled work runs before the next control is
        // swept.
        game.RunFrames(3);
        log += frames.Take();
        EXPECT_EQ(std::string::npos, log.find("Runtime error")) << log;
    }
    // Every control made was removed; none was left half made.
    EXPECT_EQ(children, int(game.Number("display.getCurrentStage().numChildren")));
    // The anchor defaults are still 0.5, so no refused option changed them.
    EXPECT_EQ("0.5 0.5", game.Results("return display.getDefault( 'anchorX' ), display.getDefault( 'anchorY' )"));
}

} // namespace
