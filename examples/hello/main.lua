-- Hello: says hello, then counts frames and reports once every second of
-- game time.
print( "Hello from Zolvin!" )

local frames = 0
local nextReport = 1000

local function onEnterFrame( event )
	frames = frames + 1
	if event.time >= nextReport then
		print( string.format( "frame %d at %.3f s", event.frame, event.time / 1000 ) )
		nextReport = nextReport + 1000
	end
end
Runtime:addEventListener( "enterFrame", onEnterFrame )

local function onSystem( event )
	if event.type == "applicationStart" then
		print( "The game has started." )
	elseif event.type == "applicationExit" then
		print( string.format( "Goodbye after %d frames.", frames ) )
	end
end
Runtime:addEventListener( "system", onSystem )
