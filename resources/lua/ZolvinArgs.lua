-- Argument checks of the libraries written in Lua, with the reports of the
-- engine's C++ bindings (LuaArgs): "bad argument #N to 'name' (number
-- expected, got string)", "finite number expected, got nan", "field 'time':
-- ...". The texts are the same as LuaArgs's, so a game reads one language
-- whichever half of the engine refused its value.
--
-- Every report is raised at the game's line: the first function up the
-- stack that is not the engine's own. The engine's chunks are stripped, so
-- their functions have the source "=?"; C functions (a pcall inside a
-- library) and tail calls are passed over. However deep in a library a
-- value is refused, the game sees its own call. As in Lua's own argument
-- errors, a method called with a colon does not count self: its first
-- argument after self is #1, and a bad self is "calling 'name' on bad self".
-- The one exception is assertion: the library classes' own reports, which
-- carry no position, as Lua's assert raises them.
--
-- Nothing here runs on the way of a good value beyond a type test.

local type, tostring, tonumber, error, format = type, tostring, tonumber, error, string.format
local floor, huge = math.floor, math.huge
local getinfo = debug and debug.getinfo

local M = {}

-- The level, as error() counts from the function that calls this one's
-- caller, of the game's code; and the level of the engine function it
-- called, if any.
local function gameLevels()
	if not getinfo then
		return 3, nil
	end
	local engine
	local level = 3
	while true do
		local info = getinfo( level, "S" )
		if not info then
			return 3, nil
		end
		local what = info.what
		if what ~= "C" and what ~= "tail" and info.source ~= "=?" then
			return level - 1, engine and engine - 1
		end
		if what ~= "C" and what ~= "tail" then
			engine = level
		end
		level = level + 1
	end
end

-- The value as a report names it: numbers as Lua prints them (nan, inf),
-- anything else by its type.
function M.valueText( v )
	if type( v ) == "number" then
		if v ~= v then
			return "nan"
		elseif v == huge then
			return "inf"
		elseif v == -huge then
			return "-inf"
		end
		return format( "%.14g", v )
	end
	return type( v )
end

-- "<expected> expected, got <type>".
function M.expected( expected, v )
	return expected .. " expected, got " .. type( v )
end

-- Raises message, with the game's position before it.
function M.raise( message )
	local level = gameLevels()
	error( message, level )
end

-- Raises message alone, without a position, as Lua's assert raises it from
-- the engine's own chunks (which carry no lines): the reports the library
-- classes make through assert, whose words a plugin may compare whole.
function M.assertion( message )
	error( message, 0 )
end

-- Raises again an error that a library caught on the game's behalf (from
-- a C function it called, whose report has no position since the engine's
-- chunks carry no lines): a message without a position gets the game's,
-- one with the engine's empty position ("?:0: ") gets the game's instead.
-- A message that names a place already (the game's own code raised it)
-- and an error value that is no string pass on as they are.
function M.rethrow( err )
	if type( err ) == "string" then
		err = err:gsub( "^%?:%-?%d+: ", "", 1 )
		if not err:find( "^[^\n:]+:%d+: " ) then
			local level = gameLevels()
			error( err, level )
		end
	end
	error( err, 0 )
end

-- The results of a pcall: passed on when it succeeded, else its error
-- raised again as rethrow does.
function M.results( ok, ... )
	if ok then
		return ...
	end
	M.rethrow( ( ... ) )
end

-- Raises Lua's argument error for argument n of the function name. The
-- name the game called the function by wins, as in Lua's own reports: a
-- check inside transition.to names moveTo when the game called moveTo.
function M.error( n, name, text )
	local level, engine = gameLevels()
	local called = getinfo and engine and getinfo( engine, "n" )
	-- "?" is Lua's name for a function reached through a computed key.
	if called and called.name and called.name ~= "?" then
		name = called.name
	end
	if called and called.namewhat == "method" then
		n = n - 1
		if n == 0 then
			error( format( "calling '%s' on bad self (%s)", name, text ), level )
		end
	end
	error( format( "bad argument #%d to '%s' (%s)", n, name, text ), level )
end

-- The receiver of the method name: a table, and, when key is given, one
-- whose field key is set (of the Lua type kind, when given), which tells
-- the object the method belongs to. Anything else (a call with a dot, a
-- method called on another value) is refused at the game's line: "calling
-- 'name' on bad self (<what> expected, got <type>)".
function M.receiver( self, name, what, key, kind )
	if type( self ) == "table" then
		if key == nil then
			return self
		end
		local v = self[key]
		if kind == nil then
			if v ~= nil then
				return self
			end
		elseif type( v ) == kind then
			return self
		end
	end
	M.error( 1, name, M.expected( what, self ) )
end

-- What is wrong with v as a number of the rule, or nil when nothing is.
-- Rules: nil (any number but NaN), "finite", "size" (finite, not
-- negative), "positive" (finite, above 0), "integer" (finite, whole).
local function numberProblem( v, rule )
	if type( v ) ~= "number" then
		return "number expected, got " .. type( v )
	elseif v ~= v then
		return "finite number expected, got nan"
	elseif rule == nil then
		return nil
	elseif v == huge or v == -huge then
		return "finite number expected, got " .. M.valueText( v )
	elseif rule == "size" and v < 0 then
		return "number from 0 to " .. format( "%g", 3.4028234663852886e38 ) .. " expected, got " .. M.valueText( v )
	elseif rule == "positive" and v <= 0 then
		return "positive number expected, got " .. M.valueText( v )
	elseif rule == "integer" and v ~= floor( v ) then
		return "integer expected, got " .. M.valueText( v )
	end
	return nil
end
M.numberProblem = numberProblem

-- Argument n of name: a number of the rule (a numeric string converts, as
-- Lua reads numbers).
function M.number( n, name, v, rule )
	if type( v ) == "string" then
		v = tonumber( v ) or v
	end
	local problem = numberProblem( v, rule )
	if problem then
		M.error( n, name, problem )
	end
	return v
end

function M.optNumber( n, name, v, fallback, rule )
	if v == nil then
		return fallback
	end
	return M.number( n, name, v, rule )
end

-- Argument n of name must be of the Lua type kind (a list of kinds joined
-- by "|" accepts each); what names it in the report (default: the kinds).
-- The types a kind such as "table|userdata" admits, read once per kind:
-- a good value costs a type test and a table read.
local kindTypes = setmetatable( {}, { __index = function( sets, kind )
	local set = {}
	for k in kind:gmatch( "[^|]+" ) do
		set[k] = true
	end
	sets[kind] = set
	return set
end } )

function M.check( n, name, v, kind, what )
	local t = type( v )
	if t == kind or kindTypes[kind][t] then
		return v
	end
	M.error( n, name, ( what or kind:gsub( "|", " or " ) ) .. " expected, got " .. t )
end

function M.opt( n, name, v, kind, what )
	if v == nil then
		return nil
	end
	return M.check( n, name, v, kind, what )
end

-- Field key of the table argument n: nil, or of the kind (or a number of
-- the rule when kind is "number"). The report names the field.
function M.field( n, name, t, key, kind, rule )
	local v = t[key]
	if v == nil then
		return nil
	end
	local problem
	if kind == "number" then
		if type( v ) == "string" then
			v = tonumber( v ) or v
		end
		problem = numberProblem( v, rule )
	elseif type( v ) ~= kind and not kindTypes[kind][type( v )] then
		problem = kind:gsub( "|", " or " ) .. " expected, got " .. type( v )
	end
	if problem then
		M.error( n, name, "field '" .. tostring( key ) .. "': " .. problem )
	end
	return v
end

-- Field key of the table argument n when the library keeps the value as
-- stored and compares it later: nil or a number of the rule; a numeric
-- string is refused, since comparing it with a number would fail later.
function M.numberField( n, name, t, key, rule )
	local v = t[key]
	local problem = v ~= nil and numberProblem( v, rule )
	if problem then
		M.error( n, name, "field '" .. tostring( key ) .. "': " .. problem )
	end
	return v
end

-- A key for a table: nil and NaN cannot be one.
function M.key( n, name, v )
	if v == nil or v ~= v then
		M.error( n, name, "table key expected, got " .. M.valueText( v ) )
	end
	return v
end

return M
