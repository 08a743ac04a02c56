-- The class of the engine's Lua libraries: a library has a name, a
-- publisher id, a version and a revision, and may delegate the keys it does
-- not hold to an interchangeable provider module ("ZolvinProvider." plus the
-- library name, plus "." and the provider name for a named one).
--
-- `new` turns the table it is given into the library, an instance of a
-- class of its own derived from Library, so lookups run library, its class,
-- Library, ZolvinPrototype.

local type, assert, rawget, rawset, tostring, pcall, require, print =
	type, assert, rawget, rawset, tostring, pcall, require, print
local format = string.format

local Prototype = require "ZolvinPrototype"

local Library = Prototype:newClass( "Library", { shouldNewConvertFirstParameterToInstance = true } )
Library.name = "anonymous"
Library.publisherId = "anonymous"
Library.version = 1
Library.revision = 1

local libraryCount = 1

function Library:new( t, options )
	assert( t == nil or type( t ) == "table", "Bad argument #1 to new() (Expected table. Got " .. type( t ) .. ".)" )
	t = t or {}
	local class = Prototype.newClass( self, rawget( t, "name" ), { shouldNewConvertFirstParameterToInstance = true } )
	return Prototype.new( class, t, options )
end

local function checkProperty( library, key, expected )
	local value = rawget( library, key )
	assert( value == nil or type( value ) == expected,
		"Expected " .. expected .. " for library property '" .. key .. "'. Got " .. type( value ) .. " instead." )
end

function Library:initialize( options )
	checkProperty( self, "name", "string" )
	checkProperty( self, "publisherId", "string" )
	checkProperty( self, "version", "number" )
	checkProperty( self, "revision", "number" )
	if rawget( self, "name" ) == nil then
		rawset( self, "name", "anonymous" .. libraryCount )
		libraryCount = libraryCount + 1
	end
	if self.usesProviders then
		self:initializeProvider()
	end
end

function Library:initializeProvider()
	local provider = self:requireProvider()
	if type( provider ) == "table" then
		rawset( self, "_provider", provider )
		rawset( self, "_providerName", nil )
		self:setExtension( function( t, key )
			local current = rawget( t, "_provider" )
			return current and current[key]
		end )
	end
end

function Library:providerNameToModuleName( providerName )
	local name = "ZolvinProvider." .. self.name
	if providerName then
		name = name .. "." .. providerName
	end
	return name
end

local function isSimulator()
	local getInfo = system and system.getInfo
	return getInfo and getInfo( "environment" ) == "simulator"
end

function Library:requireProvider( providerName )
	local ok, result = pcall( require, self:providerNameToModuleName( providerName ) )
	if ok then
		return result
	end
	if not isSimulator() then
		assert( false, format( "ERROR: Could not load provider (%s) due to the following reason: %s.",
			tostring( providerName ), tostring( result ) ) )
	end
	print( "WARNING: The '" .. tostring( self.name ) .. "' provider (" .. tostring( providerName ) .. ") is not available on the simulator" )
	return nil
end

function Library:getProvider()
	return rawget( self, "_provider" )
end

function Library:getCurrentProvider()
	return rawget( self, "_providerName" )
end

function Library:setCurrentProvider( providerName )
	if providerName == rawget( self, "_providerName" ) then
		return false
	end
	local provider = self:requireProvider( providerName )
	if provider then
		rawset( self, "_provider", provider )
		rawset( self, "_providerName", providerName )
		return true
	end
	if not isSimulator() then
		print( "ERROR: Could not find provider (" .. self:providerNameToModuleName( providerName )
			.. ") for library (" .. tostring( self.name ) .. ")." )
	end
	return false
end

return Library
