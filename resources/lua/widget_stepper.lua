-- widget.newStepper: a minus and a plus half that step a value between
-- minimumValue and maximumValue. A touch on a half steps once (onPress),
-- and keeps stepping while held (onHold, after timerIncrementSpeed, faster
-- after changeSpeedAtIncrement steps); onRelease hears the finger lift.
-- Events: phase "increment", "decrement", "minLimit" or "maxLimit", with
-- value. A game's sheet may instead give whole steppers as frames:
-- defaultFrame, noMinusFrame and noPlusFrame (at a limit) and
-- minusActiveFrame and plusActiveFrame (a half pressed).
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newStepper" )
	theme = theme or {}
	local minimum = opt.minimumValue or 0
	local maximum = opt.maximumValue or math.huge
	if minimum > maximum then
		print( "WARNING: widget.newStepper: option 'minimumValue' (" .. args.valueText( minimum ) ..
			") is above option 'maximumValue' (" .. args.valueText( maximum ) .. "); the two are swapped" )
		minimum, maximum = maximum, minimum
	end
	local stepper = widget._new( { id = opt.id or "widget_stepper", baseDir = opt.baseDir, widgetType = "stepper" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local width = opt.width or theme.width or 96
	local height = opt.height or theme.height or 30
	local hw = width / 2
	local step = opt.stepValue or 1
	local value = math.max( minimum, math.min( maximum, opt.initialValue or 0 ) )
	stepper.onPress, stepper.onHold, stepper.onEvent, stepper.onRelease = opt.onPress, opt.onHold, opt.onEvent, opt.onRelease
	stepper._timerIncrementSpeed = opt.timerIncrementSpeed or 1000
	stepper._changeSpeedAtIncrement = opt.changeSpeedAtIncrement or 5

	local pressed = nil
	local show
	if opt.defaultFrame then
		-- Whole steppers from the game's sheet, at their frames' size
		-- unless the options give both sides; a state without a frame of
		-- its own shows the default one.
		local looks = {}
		local function whole( name, index )
			looks[name] = widget._image( stepper, sheet, index, opt.width, opt.height )
		end
		whole( "default", opt.defaultFrame )
		whole( "noMinus", opt.noMinusFrame or opt.defaultFrame )
		whole( "noPlus", opt.noPlusFrame or opt.defaultFrame )
		whole( "minusActive", opt.minusActiveFrame or opt.defaultFrame )
		whole( "plusActive", opt.plusActiveFrame or opt.defaultFrame )
		show = function()
			local atMin, atMax = value <= minimum, value >= maximum
			local now = "default"
			if pressed == "minus" and not atMin then
				now = "minusActive"
			elseif pressed == "plus" and not atMax then
				now = "plusActive"
			elseif atMin then
				now = "noMinus"
			elseif atMax then
				now = "noPlus"
			end
			for name, img in pairs( looks ) do
				img.isVisible = ( name == now )
			end
		end
	else
		local parts = {}
		local function half( name, x )
			local img = display.newImageRect( stepper, sheet, frame( theme[name .. "Frame"] or ( "stepper_" .. name ) ), hw, height )
			img.x = x
			parts[name] = img
			return img
		end
		half( "minus", -hw / 2 ); half( "minusActive", -hw / 2 ); half( "minusDisabled", -hw / 2 )
		half( "plus", hw / 2 ); half( "plusActive", hw / 2 ); half( "plusDisabled", hw / 2 )
		show = function()
			local atMin, atMax = value <= minimum, value >= maximum
			parts.minus.isVisible = not atMin and pressed ~= "minus"
			parts.minusActive.isVisible = not atMin and pressed == "minus"
			parts.minusDisabled.isVisible = atMin
			parts.plus.isVisible = not atMax and pressed ~= "plus"
			parts.plusActive.isVisible = not atMax and pressed == "plus"
			parts.plusDisabled.isVisible = atMax
		end
	end
	show()

	function stepper:getValue()
		widget._self( self, "getValue" )
		return value
	end

	function stepper:setValue( v )
		widget._self( self, "setValue" )
		v = args.number( 2, "setValue", v, "finite" )
		value = math.max( minimum, math.min( maximum, v ) )
		show()
	end

	-- One step of the side: the event of it, for onPress or onHold (and
	-- onEvent after either).
	local function fire( event, side )
		local phase
		if side == "plus" then
			if value >= maximum then
				phase = "maxLimit"
			else
				value = math.min( maximum, value + step )
				phase = "increment"
			end
		else
			if value <= minimum then
				phase = "minLimit"
			else
				value = math.max( minimum, value - step )
				phase = "decrement"
			end
		end
		show()
		return widget._event( event, stepper, { phase = phase, value = value } )
	end

	local holdTimer, count
	local function stopHold()
		if holdTimer then timer.cancel( holdTimer ) end
		holdTimer = nil
	end

	function stepper:touch( event )
		widget._touchArgs( self, event )
		local phase = event.phase
		if phase == "began" then
			-- The half under the finger, in the stepper's own coordinates
			-- (minus left of its middle), however it is scaled or turned.
			local x = self:contentToLocal( event.x, event.y )
			pressed = x < 0 and "minus" or "plus"
			display.getCurrentStage():setFocus( self, event.id )
			self._hasFocus = true
			local e = fire( event, pressed )
			if stepper.onPress then stepper.onPress( e ) end
			if stepper.onEvent then stepper.onEvent( e ) end
			count = 0
			local side, first = pressed, event
			local function repeatStep()
				count = count + 1
				local e = fire( first, side )
				if stepper.onHold then stepper.onHold( e ) end
				if stepper.onEvent then stepper.onEvent( e ) end
				if not stepper._hasFocus then return end
				local delay = count >= stepper._changeSpeedAtIncrement and stepper._timerIncrementSpeed / 4 or stepper._timerIncrementSpeed
				holdTimer = timer.performWithDelay( delay, repeatStep )
			end
			if self._hasFocus then
				holdTimer = timer.performWithDelay( self._timerIncrementSpeed, repeatStep )
			end
		elseif self._hasFocus and ( phase == "ended" or phase == "cancelled" ) then
			display.getCurrentStage():setFocus( self, nil )
			self._hasFocus = false
			stopHold()
			pressed = nil
			show()
			if phase == "ended" and self.onRelease then
				self.onRelease( widget._event( event, self, { value = value } ) )
			end
		end
		return true
	end
	stepper:addEventListener( "touch", stepper )

	function stepper:_finalize()
		widget._self( self, "_finalize" )
		stopHold()
		if self._hasFocus then display.getCurrentStage():setFocus( self, nil ) end
		self._hasFocus = false
	end

	stepper.x, stepper.y = widget._calculatePosition( stepper, opt )
	if opt.parent then opt.parent:insert( stepper ) end
	return stepper
end

return M
