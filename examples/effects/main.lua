-- Effects: the same picture through a dozen shader effects, a gradient
-- sky, a spotlight mask that follows your finger, and a canvas texture
-- painted from shapes. Tap a picture to step through the effects.

local W, H = display.contentWidth, display.contentHeight
local cx = display.contentCenterX

local sky = display.newRect( cx, display.contentCenterY, W, H )
sky.fill = { type = "gradient", color1 = { 0.15, 0.10, 0.30 }, color2 = { 0.02, 0.02, 0.06 } }

local title = display.newText( "Effects", cx, 20, native.systemFontBold, 20 )

local effects = {
	"filter.blurGaussian", "filter.grayscale", "filter.sepia", "filter.invert",
	"filter.pixelate", "filter.emboss", "filter.swirl", "filter.bulge",
	"filter.vignette", "filter.posterize", "filter.crosshatch", "filter.zoomBlur",
}

local function applyEffect( picture, index )
	picture.effectIndex = index
	picture.fill.effect = effects[index]
	local effect = picture.fill.effect
	if effects[index] == "filter.blurGaussian" then
		effect.horizontal.blurSize = 12
		effect.vertical.blurSize = 12
	elseif effects[index] == "filter.pixelate" then
		effect.numPixels = 6
	end
	picture.label.text = effects[index]:gsub( "filter%.", "" )
end

local function onTap( event )
	local picture = event.target
	applyEffect( picture, picture.effectIndex % #effects + 1 )
	return true
end

for i = 1, 9 do
	local col, row = ( i - 1 ) % 3, math.floor( ( i - 1 ) / 3 )
	local x, y = 60 + col * 100, 80 + row * 100
	local picture = display.newImageRect( "logo.png", 72, 72 )
	picture.x, picture.y = x, y
	picture.label = display.newText( "", x, y + 44, native.systemFont, 10 )
	applyEffect( picture, i )
	picture:addEventListener( "tap", onTap )
end

-- A canvas texture painted once from shapes, then used as a fill.
local canvas = graphics.newTexture( { type = "canvas", width = 96, height = 96 } )
canvas:setBackground( 0.1, 0.1, 0.2 )
for i = 1, 6 do
	local c = display.newCircle( 0, 0, 40 - i * 6 )
	c:setFillColor( i / 6, 0.4, 1 - i / 6 )
	canvas:draw( c )
end
canvas:invalidate()

local badge = display.newRect( cx, H - 70, 96, 96 )
badge.fill = { type = "image", filename = canvas.filename, baseDir = canvas.baseDir }
badge.fill.effect = "filter.swirl"

-- A spotlight that follows the finger over a bright strip.
local strip = display.newRect( cx, H - 70, W, 110 )
strip:setFillColor( 1, 0.9, 0.4 )
strip:toBack()
sky:toBack()
strip:setMask( graphics.newMask( "spot.png" ) )
strip.maskScaleX, strip.maskScaleY = 1.5, 1.5

-- While a finger is down the spotlight follows it; then it sweeps again.
local following = false
Runtime:addEventListener( "touch", function( event )
	following = event.phase ~= "ended" and event.phase ~= "cancelled"
	strip.maskX = event.x - strip.x
end )

local t = 0
Runtime:addEventListener( "enterFrame", function()
	t = t + 1
	if not following then
		strip.maskX = math.sin( t / 40 ) * ( W / 2 - 40 )
	end
	badge.rotation = badge.rotation + 0.5
end )
