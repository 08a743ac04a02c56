-- Launch analytics are not collected: the table only answers "none".
local launchpad = {}

function launchpad.launchAnalytics()
	return "none"
end

ZolvinLaunchAnalytics = launchpad

return launchpad
