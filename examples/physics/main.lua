-- Physics: crates and balls tumble down two ramps into a bin. Tap anywhere
-- to drop another one there; a laser sweeps the scene and shows where it
-- hits and where it would bounce; a ball on a pivot joint swings through,
-- and the bumper counts what hits it. The D key shows what the physics
-- sees (the "hybrid" draw mode).

local physics = require "physics"
physics.start()

local W, H = display.contentWidth, display.contentHeight
local cx = display.contentCenterX

display.setDefault( "background", 0.07, 0.08, 0.11 )

local title = display.newText( "Physics", cx, 24, native.systemFontBold, 22 )
title:setFillColor( 1, 0.85, 0.3 )
local hint = display.newText( "tap to drop a crate or a ball, D shows the physics", cx, H - 12, native.systemFont, 11 )
hint:setFillColor( 0.7, 0.75, 0.85 )

-------------------------------------------------------------------------------
-- The bin and the ramps: static bodies

local function wall( x, y, w, h )
	local r = display.newRect( x, y, w, h )
	r:setFillColor( 0.35, 0.38, 0.45 )
	physics.addBody( r, "static", { friction = 0.6 } )
end
wall( cx, H - 30, W, 16 )
wall( 4, H / 2, 8, H )
wall( W - 4, H / 2, 8, H )

-- A line with a fixture table becomes a static chain through its points.
local function ramp( ... )
	local line = display.newLine( ... )
	line:setStrokeColor( 0.55, 0.8, 0.55 )
	line.strokeWidth = 3
	physics.addBody( line, { friction = 0.2 } )
end
ramp( 10, 120, 140, 200, 190, 206 )
ramp( 310, 250, 180, 320, 130, 326 )

local bumper = display.newPolygon( cx, 380, { 0, -18, 26, 14, -26, 14 } )
bumper:setFillColor( 0.9, 0.45, 0.35 )
physics.addBody( bumper, "static", { shape = { 0, -18, 26, 14, -26, 14 }, bounce = 0.8 } )

local hits = 0
local score = display.newText( "bumper hits: 0", cx, 46, native.systemFont, 12 )
score:setFillColor( 0.9, 0.45, 0.35 )
bumper:addEventListener( "collision", function( event )
	if event.phase == "began" then
		hits = hits + 1
		score.text = "bumper hits: " .. hits
	end
end )

-------------------------------------------------------------------------------
-- A heavy ball on a pivot joint, let go from the side

local hook = display.newCircle( W - 80, 70, 4 )
hook:setFillColor( 0.6, 0.6, 0.65 )
physics.addBody( hook, "static", { radius = 4 } )
local wrecker = display.newCircle( W - 20, 70, 12 )
wrecker:setFillColor( 0.85, 0.85, 0.9 )
physics.addBody( wrecker, { radius = 12, density = 3 } )
physics.newJoint( "pivot", hook, wrecker, hook.x, hook.y )

local debugView = false
Runtime:addEventListener( "key", function( event )
	if event.phase == "up" and event.keyName == "d" then
		debugView = not debugView
		physics.setDrawMode( debugView and "hybrid" or "normal" )
	end
end )

-------------------------------------------------------------------------------
-- Crates and balls

local palette = { { 0.98, 0.7, 0.25 }, { 0.45, 0.85, 0.45 }, { 0.3, 0.7, 0.95 }, { 0.8, 0.5, 0.95 } }
local count = 0

local function drop( x, y )
	count = count + 1
	local c = palette[count % #palette + 1]
	local thing
	if count % 3 == 0 then
		local r = 8 + count % 5
		thing = display.newCircle( x, y, r )
		physics.addBody( thing, { radius = r, density = 1, friction = 0.3, bounce = 0.4 } )
	else
		local size = 14 + count % 4 * 3
		thing = display.newRect( x, y, size, size )
		thing.rotation = count * 17
		physics.addBody( thing, { density = 1, friction = 0.3, bounce = 0.1 } )
	end
	thing:setFillColor( c[1], c[2], c[3] )
end

for i = 1, 14 do
	drop( 30 + ( i * 37 ) % 120, 40 + i * 6 )
end

Runtime:addEventListener( "tap", function( event )
	drop( event.x, event.y )
	return true
end )

-------------------------------------------------------------------------------
-- The laser: the closest hit along a sweeping ray, and its reflection

local laser = display.newGroup()
local t = 0

Runtime:addEventListener( "enterFrame", function()
	t = t + 1
	display.remove( laser )
	laser = display.newGroup()
	local x1, y1 = 16, 60
	local angle = math.rad( 20 + 25 * math.sin( t / 90 ) )
	local x2, y2 = x1 + 600 * math.cos( angle ), y1 + 600 * math.sin( angle )
	local hits = physics.rayCast( x1, y1, x2, y2 )
	if hits then
		local hit = hits[1]
		local beam = display.newLine( laser, x1, y1, hit.position.x, hit.position.y )
		beam:setStrokeColor( 1, 0.2, 0.2 )
		beam.strokeWidth = 2
		local rx, ry = physics.reflectRay( x1, y1, hit )
		local bounce = display.newLine( laser, hit.position.x, hit.position.y, hit.position.x + 40 * rx, hit.position.y + 40 * ry )
		bounce:setStrokeColor( 1, 0.6, 0.6, 0.6 )
		display.newCircle( laser, hit.position.x, hit.position.y, 3 ):setFillColor( 1, 1, 0.4 )
	end
end )
