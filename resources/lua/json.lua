-- JSON over dkjson. decode and encode are dkjson's, with a clear error for a
-- nil string and an encoder that writes a marker for values JSON cannot hold
-- (functions, cycles) instead of raising; decodeFile and prettify are ours.

local dkjson = require "dkjson"
local args = require "ZolvinArgs"

local json = {}

json.version = dkjson.version .. "-1"

-- The text (a number reads as its Lua text), the position to start at and
-- the metatables given to objects and arrays, checked at the game's line
-- before dkjson reads them.
local function checkDecode( name, str, pos, nullval, ... )
	args.check( 1, name, str, "string|number", "string" )
	args.optNumber( 2, name, pos, nil, "finite" )
	if select( "#", ... ) > 0 then
		args.opt( 4, name, ( ... ), "table" )
		args.opt( 5, name, ( select( 2, ... ) ), "table" )
	end
end

function json.decode( str, ... )
	if str == nil then
		args.raise( "json.decode called with nil string" )
	end
	checkDecode( "decode", str, ... )
	return dkjson.decode( str, ... )
end

-- The caller's state table may carry dkjson's buffer outputs, so it is used
-- as given; the default handler is taken out again afterwards.
function json.encode( value, state )
	state = args.opt( 2, "encode", state, "table" ) or {}
	-- dkjson reads these while it writes: a wrong one would fail deep
	-- inside it, or half way through the caller's buffer.
	args.field( 2, "encode", state, "exception", "function" )
	args.field( 2, "encode", state, "keyorder", "table" )
	args.field( 2, "encode", state, "buffer", "table" )
	args.field( 2, "encode", state, "tables", "table" )
	args.numberField( 2, "encode", state, "level", "size" )
	args.numberField( 2, "encode", state, "bufferlen", "size" )
	-- dkjson raises what its handler does not take (a key JSON cannot
	-- hold, a handler's own refusal) from inside: at the game's line here.
	if state.exception ~= nil then
		return args.results( pcall( dkjson.encode, value, state ) )
	end
	state.exception = dkjson.encodeexception
	local ok, result = pcall( dkjson.encode, value, state )
	state.exception = nil
	if not ok then
		args.rethrow( result )
	end
	-- One value, as dkjson answers: file:write( json.encode( t ) ) and
	-- print( json.encode( t ) ) see the text alone.
	return result
end

function json.decodeFile( path, ... )
	args.check( 1, "decodeFile", path, "string|number", "string" )
	if select( "#", ... ) > 0 then
		checkDecode( "decodeFile", "", ... )
	end
	local file, err = io.open( path, "r" )
	if not file then
		return nil, 0, "Cannot open file " .. tostring( err )
	end
	local text = file:read( "*a" )
	file:close()
	local value, pos, msg = json.decode( text, ... )
	if msg ~= nil then
		return nil, pos, msg
	end
	return value, 0, nil
end

-- Numbers first, then strings, each in their own order; other keys by their
-- text, so that a table with keys of mixed types still sorts.
local function keyBefore( a, b )
	local ta, tb = type( a ), type( b )
	if ta ~= tb then
		if ta == "number" or tb == "number" then
			return ta == "number"
		end
		return ta < tb
	end
	if ta == "number" or ta == "string" then
		return a < b
	end
	return tostring( a ) < tostring( b )
end

function json.prettify( x )
	local value
	local kind = type( x )
	if x == nil then
		args.raise( "json.prettify called with nil string" )
	elseif kind == "string" then
		local pos, msg
		value, pos, msg = json.decode( x )
		if msg ~= nil then
			args.raise( "json.prettify: invalid input: " .. tostring( msg ) )
		end
		-- Trailing white space, such as a file's last newline, is not data.
		if not string.find( x, "^%s*$", pos ) then
			print( "Warning: json.prettify: extra data at end of JSON" )
			return nil
		end
	elseif kind == "table" then
		value = x
	else
		args.raise( "json.prettify takes a string or a table (got " .. kind .. ")" )
	end

	-- The keys JSON can hold, in order; any other key is reported by the
	-- encoder as json.encode reports it ("type 'boolean' is not supported
	-- as a key by JSON."), not tripped over on the way.
	local keys = {}
	if type( value ) == "table" then
		for k in pairs( value ) do
			local t = type( k )
			if t == "string" or t == "number" then
				keys[#keys + 1] = k
			end
		end
		table.sort( keys, keyBefore )
	end
	return json.encode( value, { indent = true, keyorder = keys } )
end

return json
