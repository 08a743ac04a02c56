-- Records every input and life-cycle event the game sees, one line each,
-- in the global EVENTS and on standard output ("EVENT ...").
EVENTS = {}
local now = 0
local ids, nextId = {}, 1

local function add( text )
	EVENTS[#EVENTS + 1] = text
	print( "EVENT " .. text )
end

local function touchId( id )
	if id == nil then return "-" end
	if not ids[id] then ids[id] = nextId; nextId = nextId + 1 end
	return tostring( ids[id] )
end

Runtime:addEventListener( "enterFrame", function( e ) now = e.time end )

Runtime:addEventListener( "touch", function( e )
	add( string.format( "touch %s %d,%d from %d,%d id %s", e.phase, e.x, e.y, e.xStart, e.yStart, touchId( e.id ) ) )
	return true
end )
Runtime:addEventListener( "tap", function( e )
	add( string.format( "tap %d at %d,%d", e.numTaps, e.x, e.y ) )
	return true
end )
Runtime:addEventListener( "drag", function( e )
	add( string.format( "drag %d,%d", e.xDelta, e.yDelta ) )
end )
Runtime:addEventListener( "key", function( e )
	local mods = ""
	if e.isShiftDown then mods = mods .. " shift" end
	if e.isCtrlDown then mods = mods .. " ctrl" end
	if e.isAltDown then mods = mods .. " alt" end
	if e.isCommandDown then mods = mods .. " cmd" end
	add( string.format( "key %s %s %d%s", e.phase, e.keyName, e.nativeKeyCode, mods ) )
	return false
end )
Runtime:addEventListener( "character", function( e )
	add( "character " .. e.character )
end )
Runtime:addEventListener( "system", function( e )
	add( "system " .. e.type )
end )
Runtime:addEventListener( "memoryWarning", function( e )
	add( "memoryWarning" )
end )
