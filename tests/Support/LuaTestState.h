// Kel::Test::LuaTestState: a Lua state of the engine's Lua core for tests
// that need Lua without a runtime. Two set-ups:
//
// kStandardLibraries: the standard libraries only, for the tests of the Lua
// core itself; Call() runs a chunk and answers its status and first result.
//
// kBuiltInModules (the default): just enough around the state to run the
// built-in Lua modules (timer, transition, easing, json) the way a game sees
// them:
// - every embedded module in package.preload, under its preload name;
// - a `Runtime` object whose addEventListener, removeEventListener,
//   hasEventListener and dispatchEvent follow the engine's dispatch rules
//   (function listeners before table listeners, listeners added during a
//   dispatch are not called by it, removed ones are skipped, every listener
//   runs and the last true value returned is the result);
// - `system.getTimer` over a clock that only moves when a test moves it;
// - `fixture.step(ms)`, one frame: the clock advances by ms (or the frame
//   interval) and Runtime dispatches "enterFrame" with `frame` and `time`;
// - the expectation helpers of LuaExpectations.h.
// `print` is captured into `fixture.printed`.
//
// Header-only so that the benchmarks can use it too. The engine's own Lua
// context replaces all of this in a running game.
#ifndef KEL_TESTS_SUPPORT_LUA_TEST_STATE_H
#define KEL_TESTS_SUPPORT_LUA_TEST_STATE_H

#include "tests/Support/LuaExpectations.h"

#include "Lua/EmbeddedChunks.h"

#include <cstring>
#include <limits>
#include <string>

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

namespace Kel {
namespace Test {

class LuaTestState
{
public:
    // Chunks whose preload name differs from their chunk name. The engine's
    // Lua context must register the same mapping.
    struct PreloadName
    {
        const char* chunk;
        const char* preload;
    };

    static constexpr PreloadName kPreloadNames[] = {
        { "transition_v1", "transition-v1" },
    };

    static const char* PreloadNameOf(const char* chunk)
    {
        for (const PreloadName& p : kPreloadNames)
        {
            if (0 == strcmp(p.chunk, chunk))
            {
                return p.preload;
            }
        }
        return chunk;
    }

    // package.preload[name] for every embedded module: a loader that loads
    // the chunk and calls it with require's arguments, keeping one result.
    static void RegisterEmbeddedModules(lua_State* L)
    {
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        for (const Kel_EmbeddedChunk* c = Kel_EmbeddedChunks(); c->name; ++c)
        {
            lua_pushlightuserdata(L, const_cast<Kel_EmbeddedChunk*>(c));
            lua_pushcclosure(L, &LoadEmbedded, 1);
            lua_setfield(L, -2, PreloadNameOf(c->name));
        }
        lua_pop(L, 2);
    }

    enum Setup
    {
        kStandardLibraries,
        kBuiltInModules,
    };

    explicit LuaTestState(Setup setup = kBuiltInModules)
        : L(luaL_newstate())
    {
        luaL_openlibs(L);
        if (kStandardLibraries == setup)
        {
            return;
        }
        RegisterEmbeddedModules(L);
        if (0 != luaL_loadbuffer(L, kLuaExpectations, strlen(kLuaExpectations), "=expectations")
            || 0 != lua_pcall(L, 0, 0, 0)
            || 0 != luaL_loadbuffer(L, kEnvironment, strlen(kEnvironment), "=fixture")
            || 0 != lua_pcall(L, 0, 0, 0))
        {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }

    ~LuaTestState() { lua_close(L); }

    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    // Runs code in a protected call, the chunk named by its text, and
    // answers its status; text receives the first result (or the error
    // message) as a string.
    int Call(const char* code, std::string* text = nullptr)
    {
        const int top = lua_gettop(L);
        int status = luaL_loadstring(L, code);
        if (0 == status)
        {
            status = lua_pcall(L, 0, 1, 0);
        }
        if (text)
        {
            const char* s = lua_tostring(L, -1);
            *text = s ? s : "";
        }
        lua_settop(L, top);
        return status;
    }

    // Runs code as a chunk named "test"; on failure returns false and leaves
    // the message (with a traceback) in error.
    bool Run(const char* code)
    {
        lua_getglobal(L, "debug");
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
        int handler = lua_gettop(L);
        int status = luaL_loadbuffer(L, code, strlen(code), "=test");
        if (0 == status)
        {
            status = lua_pcall(L, 0, 0, handler);
        }
        if (0 != status)
        {
            const char* msg = lua_tostring(L, -1);
            error = msg ? msg : "(error object is not a string)";
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return 0 == status;
    }

    // Evaluates a Lua expression to a number (NaN when it is not one).
    double Number(const std::string& expression)
    {
        std::string code = "return " + expression;
        double result = std::numeric_limits<double>::quiet_NaN();
        if (0 == luaL_loadbuffer(L, code.c_str(), code.size(), "=expr") && 0 == lua_pcall(L, 0, 1, 0))
        {
            if (lua_isnumber(L, -1))
            {
                result = lua_tonumber(L, -1);
            }
        }
        lua_pop(L, 1);
        return result;
    }

    // One frame: advance the clock by ms (the frame interval when negative).
    // Returns false, with the message in error, when a listener raised.
    bool Step(double ms = -1.0)
    {
        lua_getglobal(L, "fixture");
        lua_getfield(L, -1, "step");
        lua_remove(L, -2);
        if (ms >= 0.0)
        {
            lua_pushnumber(L, ms);
        }
        else
        {
            lua_pushnil(L);
        }
        if (0 != lua_pcall(L, 1, 0, 0))
        {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return false;
        }
        return true;
    }

    lua_State* const L;
    std::string error;

private:
    static int LoadEmbedded(lua_State* L)
    {
        auto* chunk = static_cast<const Kel_EmbeddedChunk*>(lua_touserdata(L, lua_upvalueindex(1)));
        int nargs = lua_gettop(L);
        if (0 != chunk->load(L))
        {
            return lua_error(L);
        }
        lua_insert(L, 1);
        lua_call(L, nargs, 1);
        return 1;
    }

    static constexpr const char* kEnvironment = R"lua(
local clock, frame = 0, 0

fixture = { frameInterval = 1000 / 30, printed = {} }

system = system or {}
function system.getTimer()
	return clock
end

function fixture.setTime( t )
	clock = t
end

function fixture.step( ms )
	clock = clock + ( ms or fixture.frameInterval )
	frame = frame + 1
	return Runtime:dispatchEvent{ name = "enterFrame", frame = frame, time = clock }
end

-- Steps frames until the clock reaches t (the last frame lands on t).
function fixture.stepTo( t )
	while clock + fixture.frameInterval < t do
		fixture.step()
	end
	if clock < t then
		fixture.step( t - clock )
	end
end

function print( ... )
	local parts = {}
	for i = 1, select( "#", ... ) do
		parts[i] = tostring( ( select( i, ... ) ) )
	end
	fixture.printed[#fixture.printed + 1] = table.concat( parts, "\t" )
end

-- Listener storage and dispatch as the engine's Runtime does them.
local storageFor = { ["function"] = "_functionListeners", ["table"] = "_tableListeners" }

local Dispatcher = {}
Dispatcher.__index = Dispatcher

local function defaulted( self, name, listener )
	if not listener and self[name] then
		return self
	end
	return listener
end

function Dispatcher:addEventListener( name, listener )
	listener = defaulted( self, name, listener )
	local key = storageFor[type( listener )]
	if not key then
		error( "addEventListener: listener cannot be nil: " .. tostring( key ) )
	end
	local storage = rawget( self, key ) or {}
	rawset( self, key, storage )
	local list = storage[name] or {}
	storage[name] = list
	list[#list + 1] = listener
	return true
end

function Dispatcher:removeEventListener( name, listener )
	listener = defaulted( self, name, listener )
	local storage = rawget( self, storageFor[type( listener )] or "" )
	local list = storage and storage[name]
	if list then
		for i = 1, #list do
			if rawequal( list[i], listener ) then
				table.remove( list, i )
				if #list == 0 then
					storage[name] = nil
				end
				return true
			end
		end
	end
	return nil
end

function Dispatcher:hasEventListener( name, listener )
	listener = defaulted( self, name, listener )
	local storage = rawget( self, storageFor[type( listener )] or "" )
	local list = storage and storage[name]
	if list then
		for i = 1, #list do
			if rawequal( list[i], listener ) then
				return true
			end
		end
	end
	return false
end

function Dispatcher:dispatchEvent( event )
	local result = false
	local name = event.name
	local functions = rawget( self, "_functionListeners" )
	functions = functions and functions[name]
	if functions and #functions > 0 then
		local copy = { unpack( functions ) }
		for _, listener in ipairs( copy ) do
			if self:hasEventListener( name, listener ) then
				local r = listener( event )
				if r then result = r end
			end
		end
	end
	local tables = rawget( self, "_tableListeners" )
	tables = tables and tables[name]
	if tables and #tables > 0 then
		local copy = { unpack( tables ) }
		for _, listener in ipairs( copy ) do
			if self:hasEventListener( name, listener ) and type( listener[name] ) == "function" then
				local r = listener[name]( listener, event )
				if r then result = r end
			end
		end
	end
	return result
end

Runtime = setmetatable( {}, Dispatcher )

-- Until the library class modules are embedded, a stand-in that makes the
-- given table an instance of a class of its own, as theirs does.
if not package.preload.ZolvinLibrary then
	package.preload.ZolvinLibrary = function()
		local Library = { name = "anonymous", publisherId = "anonymous", version = 1, revision = 1 }
		Library.__index = Library
		function Library:new( t )
			t = t or {}
			local class = setmetatable( { name = t.name }, self )
			class.__index = class
			return setmetatable( t, class )
		end
		return Library
	end
end
)lua";
};

} // namespace Test
} // namespace Kel

#endif
