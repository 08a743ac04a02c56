-- The ads library: what a game sees of advertising. Every key the library
-- does not hold itself comes from the current provider: the stub base
-- provider ("ZolvinProvider.ads") until init switches to a named one
-- ("ZolvinProvider.ads." plus its name), which a plugin supplies.
local Library = require "ZolvinLibrary"
local args = require "ZolvinArgs"

local type, tostring, print, format = type, tostring, print, string.format

local lib = Library:new{ name = "ads", publisherId = "com.zolvinworks", usesProviders = true }

-- First result of each provider's init, by provider name.
local initialized = {}

local function showAlert( title, message )
	local native = native
	if native and type( native.showAlert ) == "function" then
		native.showAlert( title, message, { "OK" } )
	end
end

function lib.init( providerName, appId, listener )
	-- The name becomes a module name: refused at the game's line when it
	-- is no string (nil names no provider, and the call returns false).
	args.opt( 1, "init", providerName, "string" )
	if providerName ~= nil and initialized[providerName] then
		print( "WARNING: ads.init() was already called for " .. tostring( providerName ) .. "." )
		return false
	end
	if not lib:setCurrentProvider( providerName ) then
		return false
	end
	local provider = lib:getProvider()
	if type( appId ) ~= "string" then
		appId = provider.testAppId
		showAlert( "Warning", format( "No app id was supplied to ads.init(). Using test app id (%s) instead for ad network '%s'",
			tostring( appId or "" ), tostring( providerName ) ) )
	end
	if appId == "" then
		print( "WARNING: An invalid app ID was given to the ads.init() function. This ID must be set to a non-empty string." )
		return false
	end
	local result = provider.init( providerName, appId, listener )
	initialized[providerName] = result
	return result
end

return lib
