-- The base provider of the ads library ("ZolvinProvider.ads"): a stub
-- class that says the library is not available. A named provider module
-- replaces it when ads.init switches to it.
local Provider = require "ZolvinProvider"

local Stub = Provider:newClass( "ZolvinProvider.ads" )

local function notAvailable()
	print( "WARNING: The 'ads' library is not available on this platform." )
end

for _, name in ipairs{ "init", "show", "hide", "height", "load", "isLoaded" } do
	Stub[name] = notAvailable
end
Stub.isStub = true
Stub.testAppId = "No_TestAppId_Exists"

return Stub
