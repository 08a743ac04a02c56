-- Sprites: a field of animated sprites from one image sheet, a fountain of
-- sparks that follows your finger, and labels that show what is playing.
-- Tap a sprite to switch its animation.

local W, H = display.contentWidth, display.contentHeight
local cx, cy = display.contentCenterX, display.contentCenterY

display.setDefault( "background", 0.05, 0.05, 0.08 )

local sheet = graphics.newImageSheet( "sheet.png", { width = 32, height = 32, numFrames = 8 } )
local sequences = {
	{ name = "spin", start = 1, count = 8, time = 600 },
	{ name = "pulse", frames = { 1, 2, 3, 4, 5, 6, 7, 8 }, time = 500, loopDirection = "bounce" },
	{ name = "fast", start = 1, count = 8, time = 150 },
}

local label = display.newText( "tap a sprite", cx, 24, native.systemFontBold, 16 )

local function onTap( event )
	local sprite = event.target
	local names = { spin = "pulse", pulse = "fast", fast = "spin" }
	sprite:setSequence( names[sprite.sequence] or "spin" )
	sprite:play()
	label.text = "now playing: " .. sprite.sequence
	return true
end

for row = 0, 7 do
	for col = 0, 5 do
		local s = display.newSprite( sheet, sequences )
		s.x, s.y = 40 + col * 48, 80 + row * 44
		s:setSequence( sequences[( row + col ) % 3 + 1].name )
		s.timeScale = 0.5 + ( row % 4 ) * 0.25
		s:play()
		s:addEventListener( "tap", onTap )
	end
end

-- A fountain of sparks.
local fountain = display.newEmitter( {
	textureFileName = "spark.png",
	maxParticles = 300,
	particleLifespan = 1.2,
	particleLifespanVariance = 0.3,
	angle = -90,
	angleVariance = 20,
	speed = 180,
	speedVariance = 40,
	gravityy = 240,
	startParticleSize = 14,
	finishParticleSize = 4,
	startColorRed = 1, startColorGreen = 0.8, startColorBlue = 0.3, startColorAlpha = 1,
	finishColorRed = 1, finishColorGreen = 0.2, finishColorBlue = 0.1, finishColorAlpha = 0,
	blendFuncSource = 770,
	blendFuncDestination = 1,
	emitterType = 0,
	duration = -1,
} )
fountain.x, fountain.y = cx, H - 40

Runtime:addEventListener( "touch", function( event )
	fountain.x, fountain.y = event.x, event.y
end )
