-- The gameNetwork library: init picks and starts a provider ("zolvin" when
-- none is named) with all of its arguments; request, show and the rest come
-- from the current provider.
local Library = require "ZolvinLibrary"

local type, tostring, print = type, tostring, print

local lib = Library:new{ name = "gameNetwork", publisherId = "com.zolvinworks", usesProviders = true }

local initialized = {}

function lib.init( ... )
	local providerName = ...
	if not providerName then
		providerName = "zolvin"
	end
	if type( providerName ) ~= "string" then
		print( "WARNING: gameNetwork.init() expects first parameter to be a string for the providerName." )
		return false
	end
	if initialized[providerName] then
		print( "WARNING: gameNetwork.init() was already called for " .. providerName .. "." )
		return false
	end
	if not lib:setCurrentProvider( providerName ) then
		return false
	end
	local result = lib:getProvider().init( ... )
	initialized[providerName] = result
	return result
end

return lib
