// What the scene manager's tests share: scene modules that log every event
// they hear with the frame it came in, the prelude of main.lua that counts
// frames and keeps their times, and the models of when a movement of the
// transition library ends, worked out from those frame times.
#ifndef KEL_TESTS_LUA_MODULES_COMPOSER_GAME_H
#define KEL_TESTS_LUA_MODULES_COMPOSER_GAME_H

#include "tests/Support/GameFolder.h"
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace Kel
{
namespace Test
{

// A scene module: its name is the module name; on create it fills its view
// with a rectangle over the content in COLORS[name] (white without one).
// Each event goes into EVENTS as "name event[ phase]@frame", and into the
// engine's log as "SCENE " and the same; the event tables are kept in
// HEARD[name][event name].
constexpr const char kSceneModule[] = R"lua(
local composer = require "composer"
local name = ...
local scene = composer.newScene()
RUNS = RUNS or {}
RUNS[name] = ( RUNS[name] or 0 ) + 1
HEARD = HEARD or {}
HEARD[name] = {}

local function log( event )
	local line = name .. " " .. event.name .. ( event.phase and ( " " .. event.phase ) or "" ) .. "@" .. tostring( FRAME )
	EVENTS[#EVENTS + 1] = line
	HEARD[name][event.name] = event
	print( "SCENE " .. line )
end

function scene:create( event )
	log( event )
	local color = COLORS and COLORS[name] or { 1, 1, 1 }
	local r = display.newRect( self.view, display.contentCenterX, display.contentCenterY,
		display.contentWidth, display.contentHeight )
	r:setFillColor( unpack( color ) )
end
function scene:show( event ) log( event ) end
function scene:hide( event ) log( event ) end
function scene:destroy( event ) log( event ) end

for _, n in ipairs{ "create", "show", "hide", "destroy" } do
	scene:addEventListener( n, scene )
end
return scene
)lua";

// The start of main.lua: the library, a frame counter (FRAME, the frame in
// which a line ran; 0 while main.lua runs) and the frame times (TIMES).
constexpr const char kComposerPrelude[] = R"lua(
composer = require "composer"
FRAME, TIMES, EVENTS = 0, {}, {}
Runtime:addEventListener( "enterFrame", function( e )
	FRAME = FRAME + 1
	TIMES[FRAME] = e.time
end )
function takeEvents()
	local s = table.concat( EVENTS, ", " )
	EVENTS = {}
	return s
end
-- The same without the frames.
function takeNames()
	return ( string.gsub( takeEvents(), "@%d+", "" ) )
end
)lua";

inline void WriteScenes(const GameFolder& game, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        game.Write(std::string(name) + ".lua", kSceneModule);
    }
}

// The numbers of a Lua array of numbers, exactly.
inline std::vector<double> LuaNumbers(HeadlessGame& game, const std::string& array)
{
    std::vector<double> result;
    std::istringstream in(game.Eval("(function() local t = {} for i, v in ipairs(" + array
                                    + ") do t[i] = string.format('%.17g', v) end return table.concat(t, ' ') end)()"));
    double v;
    while (in >> v)
    {
        result.push_back(v);
    }
    return result;
}

// Frame numbers count from 1; times[f - 1] is the time of frame f. The
// first frame after `after` for which done(time) holds (0 when none).
inline long FirstFrameAfter(const std::vector<double>& times, long after, const std::function<bool(double)>& done)
{
    for (long f = after + 1; f <= (long)times.size(); ++f)
    {
        if (done(times[f - 1]))
        {
            return f;
        }
    }
    return 0;
}

inline double OutQuad(double t, double d, double begin, double change)
{
    t /= d;
    return -change * t * (t - 2) + begin;
}

} // namespace Test
} // namespace Kel

#endif
