-- Records what a game sees of input devices and sensors, one line each, in
-- the global EVENTS. FRAME counts frames.
EVENTS = {}
FRAME = 0

local function add( text )
	EVENTS[#EVENTS + 1] = text
	print( "EVENT " .. text )
end
local function fmt( v ) return string.format( "%.4f", v ) end
local function desc( d ) return d and d.descriptor or "-" end

Runtime:addEventListener( "enterFrame", function() FRAME = FRAME + 1 end )

Runtime:addEventListener( "inputDeviceStatus", function( e )
	add( string.format( "status %s %s changed=%s reconfigured=%s", desc( e.device ), e.device.connectionState,
		tostring( e.connectionStateChanged ), tostring( e.reconfigured ) ) )
	print( "DEVICES " .. DEVICES() )
end )
Runtime:addEventListener( "key", function( e )
	add( string.format( "key %s %s %d %s", e.phase, e.keyName, e.nativeKeyCode, e.device and e.descriptor or "-" ) )
end )
Runtime:addEventListener( "axis", function( e )
	add( string.format( "axis %d %s %s %s", e.axis.number, e.axis.type, fmt( e.rawValue ), desc( e.device ) ) )
end )

-- The devices as system.getInputDevices lists them.
function DEVICES()
	local out = {}
	for _, d in ipairs( system.getInputDevices() ) do
		local axes = {}
		for _, a in ipairs( d:getAxes() ) do axes[#axes + 1] = a.number .. ":" .. a.type end
		out[#out + 1] = string.format( "%s %s player=%s driver=%s name=%s axes=%s", d.descriptor,
			tostring( d.MFiProfile ), tostring( d.playerNumber ), tostring( d.driver ), tostring( d.displayName ),
			table.concat( axes, "," ) )
	end
	return table.concat( out, "; " )
end

local sensors = {
	accelerometer = function( e )
		add( string.format( "accelerometer %s %s %s shake=%s dt=%s %s", fmt( e.xGravity ), fmt( e.yGravity ),
			fmt( e.zGravity ), tostring( e.isShake ), fmt( e.deltaTime ), desc( e.device ) ) )
	end,
	gyroscope = function( e )
		add( string.format( "gyroscope %s %s %s dt=%s frame=%d", fmt( e.xRotation ), fmt( e.yRotation ),
			fmt( e.zRotation ), fmt( e.deltaTime ), FRAME ) )
	end,
	location = function( e )
		if e.errorCode then
			add( string.format( "location error %d %s", e.errorCode, e.errorMessage ) )
		else
			add( string.format( "location %s %s", fmt( e.latitude ), fmt( e.longitude ) ) )
			LOCATION_TIME = e.time
		end
	end,
	heading = function( e ) add( string.format( "heading %s %s", fmt( e.geographic ), fmt( e.magnetic ) ) ) end,
	orientation = function( e ) add( "orientation " .. e.type ) end,
}
function LISTEN( name ) Runtime:addEventListener( name, sensors[name] ) end
function UNLISTEN( name ) Runtime:removeEventListener( name, sensors[name] ) end

-- Sensors the player's arguments ask for from the start.
for name in string.gmatch( os.getenv( "DEVICES_LISTEN" ) or "", "%a+" ) do LISTEN( name ) end
system.setAccelerometerInterval( 100 )
