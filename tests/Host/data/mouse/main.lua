-- Records the mouse events it sees, one line each on standard output
-- ("MOUSE ..."), with the touches and taps for their order. The green box
-- (content 220..280 x 20..80) listens to "mouse" itself and takes what it
-- gets; Runtime hears the rest.
local function describe( who, e )
	local buttons = ( e.isPrimaryButtonDown and "P" or "-" ) .. ( e.isSecondaryButtonDown and "S" or "-" )
		.. ( e.isMiddleButtonDown and "M" or "-" )
	local mods = ""
	if e.isShiftDown then mods = mods .. " shift" end
	if e.isAltDown then mods = mods .. " alt" end
	if e.isCtrlDown then mods = mods .. " ctrl" end
	if e.isCommandDown then mods = mods .. " cmd" end
	print( string.format( "MOUSE %s %s %g,%g %s clicks %d scroll %g,%g%s", who, tostring( e.type ), e.x, e.y,
		buttons, e.clickCount, e.scrollX, e.scrollY, mods ) )
end

local box = display.newRect( 250, 50, 60, 60 )
box:setFillColor( 0, 1, 0 )
box:addEventListener( "mouse", function( e )
	describe( "box", e )
	return true
end )
Runtime:addEventListener( "mouse", function( e ) describe( "runtime", e ) end )
Runtime:addEventListener( "touch", function( e ) print( string.format( "TOUCH %s %g,%g", e.phase, e.x, e.y ) ) end )
Runtime:addEventListener( "tap", function( e ) print( string.format( "TAP %d", e.numTaps ) ) end )
print( "MOUSE SOURCE", system.hasEventSource( "mouse" ) )
