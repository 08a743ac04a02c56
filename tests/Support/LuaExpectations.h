// Lua helpers that the chunks of a test may use, in the Lua test state and
// in every headless game: expectEq(actual, expected, what),
// expectNear(actual, expected, tolerance, what) and expectError(text, f, ...)
// (f must raise an error whose message holds text; the message is
// returned). A mismatch raises an error that names it, at the caller's line.
#ifndef KEL_TESTS_SUPPORT_LUA_EXPECTATIONS_H
#define KEL_TESTS_SUPPORT_LUA_EXPECTATIONS_H

namespace Kel
{
namespace Test
{

constexpr const char kLuaExpectations[] = R"lua(
local function show( v )
	if type( v ) == "number" then
		return string.format( "%.17g", v )
	end
	if type( v ) == "string" then
		return string.format( "%q", v )
	end
	return tostring( v )
end

function expectEq( actual, expected, what )
	if actual ~= expected then
		error( ( what or "value" ) .. ": expected " .. show( expected ) .. ", got " .. show( actual ), 2 )
	end
end

function expectNear( actual, expected, tolerance, what )
	if type( actual ) ~= "number" or math.abs( actual - expected ) > tolerance then
		error( ( what or "value" ) .. ": expected " .. show( expected ) .. " +- " .. show( tolerance ) .. ", got " .. show( actual ), 2 )
	end
end

function expectError( text, fn, ... )
	local ok, msg = pcall( fn, ... )
	if ok then
		error( "expected the error '" .. text .. "', but the call succeeded", 2 )
	end
	if not string.find( tostring( msg ), text, 1, true ) then
		error( "expected the error '" .. text .. "', got '" .. tostring( msg ) .. "'", 2 )
	end
	return msg
end
)lua";

} // namespace Test
} // namespace Kel

#endif
