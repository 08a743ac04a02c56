-- The analytics library: init picks and starts a provider; every other key
-- (logEvent and the rest) comes from the current provider, the stub base
-- provider until init switched.
local Library = require "ZolvinLibrary"
local args = require "ZolvinArgs"

local type, tostring, print, format = type, tostring, print, string.format

local lib = Library:new{ name = "analytics", publisherId = "com.zolvinworks", usesProviders = true }

local initialized = {}

local function showAlert( title, message )
	local native = native
	if native and type( native.showAlert ) == "function" then
		native.showAlert( title, message, { "OK" } )
	end
end

-- analytics.init( appId ) starts the default provider "flurry";
-- analytics.init( providerName, appId [, listener] ) a named one.
function lib.init( a, b, listener )
	local providerName, appId = a, b
	if b == nil then
		providerName, appId = "flurry", a
	end
	-- The name becomes a module name: refused at the game's line when it
	-- is no string (nil names no provider, and the call returns false).
	args.opt( 1, "init", providerName, "string" )
	if initialized[providerName] then
		print( "WARNING: analytics.init() was already called for " .. tostring( providerName ) .. "." )
		return false
	end
	if not lib:setCurrentProvider( providerName ) then
		return false
	end
	local provider = lib:getProvider()
	if type( appId ) ~= "string" then
		appId = provider.testAppId
		showAlert( "Warning", format( "No app id was supplied to analytics.init(). Using test app id (%s) instead for analytics provider '%s'",
			tostring( appId or "" ), tostring( providerName ) ) )
	end
	if appId == "" then
		print( "WARNING: An invalid app ID was given to the analytics.init() function. This ID must be set to a non-empty string." )
		return false
	end
	local result = provider.init( providerName, appId, listener )
	initialized[providerName] = result
	return result
end

return lib
