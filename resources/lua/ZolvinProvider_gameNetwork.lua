-- The base provider of the gameNetwork library ("ZolvinProvider.gameNetwork"): a stub
-- class that says the library is not available. A named provider module
-- replaces it when gameNetwork.init switches to it.
local Provider = require "ZolvinProvider"

local Stub = Provider:newClass( "ZolvinProvider.gameNetwork" )

local function notAvailable()
	print( "WARNING: The 'gameNetwork' library is not available on this platform." )
end

for _, name in ipairs{ "init", "request", "show" } do
	Stub[name] = notAvailable
end

return Stub
