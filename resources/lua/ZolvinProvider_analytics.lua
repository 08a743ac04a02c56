-- The base provider of the analytics library ("ZolvinProvider.analytics"): a stub
-- class that says the library is not available. A named provider module
-- replaces it when analytics.init switches to it.
local Provider = require "ZolvinProvider"

local Stub = Provider:newClass( "ZolvinProvider.analytics" )

local function notAvailable()
	print( "WARNING: The 'analytics' library is not available on this platform." )
end

for _, name in ipairs{ "init", "logEvent" } do
	Stub[name] = notAvailable
end
Stub.isStub = true

return Stub
