-- The play scene: tap the moving target as often as you can in ten
-- seconds; a "Menu" button goes back at any time.
--
-- Things that run over time (timers, listeners on Runtime) start in show
-- and stop in hide, so that a scene off the screen costs nothing.

local composer = require( "composer" )
local widget = require( "widget" )

local scene = composer.newScene()

local W, H = display.contentWidth, display.contentHeight
local target, scoreText, timeText
local score, left = 0, 10
local countdown

local function moveTarget()
	transition.to( target, {
		x = math.random( 40, W - 40 ),
		y = math.random( 90, H - 40 ),
		time = 600,
		transition = easing.outQuad,
	} )
end

local function onTargetTap()
	if left <= 0 then
		return true
	end
	audio.play( composer.getVariable( "click" ) )
	score = score + 1
	scoreText.text = "score " .. score
	moveTarget()
	return true
end

local function tick()
	left = left - 1
	timeText.text = left .. " s"
	if left <= 0 then
		timeText.text = "time!"
		if score > composer.getVariable( "best" ) then
			composer.setVariable( "best", score )
		end
	end
end

function scene:create( event )
	local view = self.view

	local menu = widget.newButton{
		label = "Menu",
		shape = "roundedRect",
		width = 90, height = 36, cornerRadius = 8,
		fillColor = { default = { 0.35, 0.35, 0.45 }, over = { 0.5, 0.5, 0.6 } },
		labelColor = { default = { 1, 1, 1 }, over = { 1, 1, 1 } },
		onRelease = function()
			audio.play( composer.getVariable( "click" ) )
			composer.gotoScene( "menu", { effect = "slideRight", time = 400 } )
		end,
	}
	menu.x, menu.y = 60, 30
	view:insert( menu )

	scoreText = display.newText( view, "score 0", W / 2, 30, native.systemFontBold, 20 )
	timeText = display.newText( view, "10 s", W - 50, 30, native.systemFont, 20 )

	target = display.newCircle( view, W / 2, H / 2 + 20, 28 )
	target:setFillColor( 0.9, 0.3, 0.3 )
	target.strokeWidth = 4
	target:setStrokeColor( 1, 1, 1 )
	target:addEventListener( "tap", onTargetTap )
end

function scene:show( event )
	if event.phase == "will" then
		score, left = 0, 10
		scoreText.text = "score 0"
		timeText.text = "10 s"
	elseif event.phase == "did" then
		countdown = timer.performWithDelay( 1000, tick, 10 )
		moveTarget()
	end
end

function scene:hide( event )
	if event.phase == "will" then
		if countdown then
			timer.cancel( countdown )
			countdown = nil
		end
		transition.cancel( target )
	end
end

scene:addEventListener( "create", scene )
scene:addEventListener( "show", scene )
scene:addEventListener( "hide", scene )

return scene
