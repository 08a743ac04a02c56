-- The class of the engine's Lua libraries: a library has a name, a
-- publisher id, a version and a revision, and may delegate the keys it does
-- not hold to an interchangeable provider module ("ZolvinProvider." plus the
-- library name, plus "." and the provider name for a named one).
--
-- `new` turns the table it is given into the library, an instance of a
-- class of its own derived from Library, so lookups run library, its class,
-- Library, ZolvinPrototype.

local type, rawget, rawset, tostring, pcall, require, print =
	type, rawget, rawset, tostring, pcall, require, print
local format = string.format

local Prototype = require "ZolvinPrototype"
local args = require "ZolvinArgs"

local Library = Prototype:newClass( "Library", { shouldNewConvertFirstParameterToInstance = true } )
Library.name = "anonymous"
Library.publisherId = "anonymous"
Library.version = 1
Library.revision = 1

local libraryCount = 1

-- A library's methods refuse a receiver that is no library (a call with
-- a dot, or on another value) at the game's line.
local function checkLibrary( self, name )
	if not ( type( self ) == "table" and self.class ~= nil and Prototype.instanceOf( self, Library ) ) then
		args.error( 1, name, args.expected( "library", self ) )
	end
end

-- A provider name becomes part of a module name: nil (the base provider),
-- a string, or a number as Lua writes it.
local function checkProviderName( name, providerName )
	local t = type( providerName )
	if providerName ~= nil and t ~= "string" and t ~= "number" then
		args.error( 2, name, args.expected( "provider name", providerName ) )
	end
end

function Library:new( t, options )
	args.receiver( self, "new", "class", "class" )
	if t ~= nil and type( t ) ~= "table" then
		args.assertion( "Bad argument #1 to new() (Expected table. Got " .. type( t ) .. ".)" )
	end
	t = t or {}
	local class = Prototype.newClass( self, rawget( t, "name" ), { shouldNewConvertFirstParameterToInstance = true } )
	return Prototype.new( class, t, options )
end

local function checkProperty( library, key, expected )
	local value = rawget( library, key )
	if value ~= nil and type( value ) ~= expected then
		args.assertion( "Expected " .. expected .. " for library property '" .. key .. "'. Got " .. type( value ) .. " instead." )
	end
end

function Library:initialize( options )
	args.receiver( self, "initialize", "library" )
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
	checkLibrary( self, "initializeProvider" )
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
	checkLibrary( self, "providerNameToModuleName" )
	checkProviderName( "providerNameToModuleName", providerName )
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
	checkLibrary( self, "requireProvider" )
	checkProviderName( "requireProvider", providerName )
	local ok, result = pcall( require, self:providerNameToModuleName( providerName ) )
	if ok then
		return result
	end
	if not isSimulator() then
		args.assertion( format( "ERROR: Could not load provider (%s) due to the following reason: %s.",
			tostring( providerName ), tostring( result ) ) )
	end
	print( "WARNING: The '" .. tostring( self.name ) .. "' provider (" .. tostring( providerName ) .. ") is not available on the simulator" )
	return nil
end

function Library:getProvider()
	checkLibrary( self, "getProvider" )
	return rawget( self, "_provider" )
end

function Library:getCurrentProvider()
	checkLibrary( self, "getCurrentProvider" )
	return rawget( self, "_providerName" )
end

function Library:setCurrentProvider( providerName )
	checkLibrary( self, "setCurrentProvider" )
	checkProviderName( "setCurrentProvider", providerName )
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
