-- Playground: shapes bounce around the screen, the logo spins, and your
-- fingers (or the mouse) can drag anything. Tap the empty background to
-- throw in a burst of new shapes.

local W, H = display.contentWidth, display.contentHeight
local cx, cy = display.contentCenterX, display.contentCenterY

display.setDefault( "background", 0.08, 0.09, 0.12 )

-------------------------------------------------------------------------------
-- Background and title

local sky = display.newRect( cx, cy, W, H )
sky.fill = { type = "gradient", color1 = { 0.10, 0.12, 0.22 }, color2 = { 0.02, 0.02, 0.05 }, direction = "down" }

local title = display.newText( "Playground", cx, 28, native.systemFontBold, 24 )
title:setFillColor( 1, 0.85, 0.3 )

local hint = display.newText( "drag anything - tap to add shapes", cx, H - 18, native.systemFont, 12 )
hint:setFillColor( 0.7, 0.75, 0.85 )

local counter = display.newText( "", cx, 56, native.systemFont, 14 )

-------------------------------------------------------------------------------
-- Moving shapes

local world = display.newGroup()
local movers = {}

local palette = {
	{ 0.95, 0.35, 0.35 }, { 0.98, 0.70, 0.25 }, { 0.45, 0.85, 0.45 },
	{ 0.30, 0.70, 0.95 }, { 0.70, 0.45, 0.95 }, { 0.95, 0.50, 0.80 },
}

local function makeShape( x, y, kind )
	local shape
	if kind == 1 then
		shape = display.newCircle( world, x, y, math.random( 10, 22 ) )
	elseif kind == 2 then
		shape = display.newRoundedRect( world, x, y, math.random( 24, 44 ), math.random( 24, 44 ), 6 )
	elseif kind == 3 then
		local r = math.random( 14, 24 )
		shape = display.newPolygon( world, x, y, { 0, -r, r, r, -r, r } )
	else
		shape = display.newRect( world, x, y, math.random( 20, 36 ), math.random( 20, 36 ) )
	end
	local c = palette[math.random( #palette )]
	shape:setFillColor( c[1], c[2], c[3] )
	shape:setStrokeColor( 1, 1, 1, 0.8 )
	shape.strokeWidth = 2
	shape.vx = math.random( -120, 120 ) / 60
	shape.vy = math.random( -120, 120 ) / 60
	shape.spin = math.random( -3, 3 )
	movers[#movers + 1] = shape
	return shape
end

for i = 1, 24 do
	makeShape( math.random( 30, W - 30 ), math.random( 90, H - 60 ), i % 4 + 1 )
end

-- The logo sits on top and spins slowly.
local logo = display.newImageRect( "logo.png", 72, 72 )
logo.x, logo.y = cx, cy
logo.spin = 1

-- A zig-zag line under the title.
local zigzag = display.newLine( 40, 70, 70, 78, 100, 70, 130, 78, 160, 70, 190, 78, 220, 70, 250, 78, 280, 70 )
zigzag:setStrokeColor( 1, 0.85, 0.3, 0.6 )
zigzag.strokeWidth = 2

local function onEnterFrame()
	for i = 1, #movers do
		local s = movers[i]
		if not s.dragging then
			local x, y = s.x + s.vx, s.y + s.vy
			if x < 12 or x > W - 12 then s.vx = -s.vx end
			if y < 80 or y > H - 36 then s.vy = -s.vy end
			s.x, s.y = x, y
		end
		s.rotation = s.rotation + s.spin
	end
	if not logo.dragging then
		logo.rotation = logo.rotation + logo.spin
	end
	counter.text = #movers .. " shapes"
end
Runtime:addEventListener( "enterFrame", onEnterFrame )

-------------------------------------------------------------------------------
-- Touch: drag any shape or the logo

local function onDrag( event )
	local target = event.target
	local stage = display.getCurrentStage()
	if event.phase == "began" then
		stage:setFocus( target, event.id )
		target.dragging = true
		target.dx, target.dy = event.x - target.x, event.y - target.y
		target.alpha = 0.7
		target:toFront()
	elseif target.dragging then
		if event.phase == "moved" then
			target.x, target.y = event.x - target.dx, event.y - target.dy
		else
			stage:setFocus( target, nil )
			target.dragging = false
			target.alpha = 1
		end
	end
	return true
end

for i = 1, #movers do
	movers[i]:addEventListener( "touch", onDrag )
end
logo:addEventListener( "touch", onDrag )

-- A tap on the background throws in a burst of new shapes.
sky:addEventListener( "tap", function( event )
	for i = 1, 4 do
		local s = makeShape( event.x, event.y, math.random( 4 ) )
		s:addEventListener( "touch", onDrag )
	end
	return true
end )

print( "Playground ready: " .. #movers .. " shapes." )
