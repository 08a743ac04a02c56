-- The menu scene: a title, a "Play" button that goes to the play scene, and
-- a slider that sets the volume of every sound.
--
-- A scene is a table made by composer.newScene(). Composer sends it the
-- events create, show, hide and destroy; the scene listens to those it needs
-- (the addEventListener lines at the end), each with the function of the
-- same name. Build the scene's objects in create, inside self.view:
-- composer moves, shows, hides and removes that group.

local composer = require( "composer" )
local widget = require( "widget" )

local scene = composer.newScene()

local W, H = display.contentWidth, display.contentHeight
local volumeLabel, bestText

local function setVolume( percent )
	composer.setVariable( "volume", percent )
	audio.setVolume( percent / 100 )
	volumeLabel.text = "Volume " .. percent .. "%"
end

function scene:create( event )
	local view = self.view

	local title = display.newText( view, "Scenes", W / 2, 60, native.systemFontBold, 40 )
	title:setFillColor( 1, 0.85, 0.3 )
	bestText = display.newText( view, "", W / 2, 100, native.systemFont, 16 )

	-- A button: a rounded rectangle with a label. onRelease runs when a
	-- finger lifts off it.
	local play = widget.newButton{
		label = "Play",
		shape = "roundedRect",
		width = 160, height = 48, cornerRadius = 10,
		fillColor = { default = { 0.2, 0.6, 0.3 }, over = { 0.3, 0.8, 0.4 } },
		labelColor = { default = { 1, 1, 1 }, over = { 1, 1, 1 } },
		fontSize = 22,
		onRelease = function()
			audio.play( composer.getVariable( "click" ) )
			-- Leave for the play scene, sliding it in from the right.
			composer.gotoScene( "play", { effect = "slideLeft", time = 400 } )
		end,
	}
	play.x, play.y = W / 2, 170
	view:insert( play )

	-- A slider from 0 to 100. Its listener hears every move of the handle.
	volumeLabel = display.newText( view, "", W / 2, 235, native.systemFont, 16 )
	local slider = widget.newSlider{
		width = 240,
		value = composer.getVariable( "volume" ),
		listener = function( event )
			setVolume( event.value )
			if event.phase == "ended" then
				audio.play( composer.getVariable( "click" ) )
			end
		end,
	}
	slider.x, slider.y = W / 2, 270
	view:insert( slider )
	setVolume( composer.getVariable( "volume" ) )
end

-- show and hide come twice: phase "will" before the scene moves in or out,
-- "did" once it has. The scene is created once and shown again each time
-- the game comes back to it, so what changes meanwhile is updated here.
function scene:show( event )
	if event.phase == "will" then
		bestText.text = "best score: " .. composer.getVariable( "best" )
	end
end

scene:addEventListener( "create", scene )
scene:addEventListener( "show", scene )

return scene
