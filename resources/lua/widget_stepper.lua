-- widget.newStepper: a minus and a plus half that step a value between
-- minimumValue and maximumValue. A touch on a half steps once, and keeps
-- stepping while held (after timerIncrementSpeed, faster after
-- changeSpeedAtIncrement steps). Events: phase "increment", "decrement",
-- "minLimit" or "maxLimit", with value.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newStepper" )
	theme = theme or {}
	local stepper = widget._new( { id = opt.id or "widget_stepper", baseDir = opt.baseDir, widgetType = "stepper" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local width = opt.width or theme.width or 96
	local height = opt.height or theme.height or 30
	local hw = width / 2
	local minimum = opt.minimumValue or 0
	local maximum = opt.maximumValue or math.huge
	local step = opt.stepValue or 1
	local value = math.max( minimum, math.min( maximum, opt.initialValue or 0 ) )
	stepper.onPress, stepper.onHold, stepper.onEvent = opt.onPress, opt.onHold, opt.onEvent
	stepper._timerIncrementSpeed = opt.timerIncrementSpeed or 1000
	stepper._changeSpeedAtIncrement = opt.changeSpeedAtIncrement or 5

	local parts = {}
	local function half( name, x )
		local img = display.newImageRect( stepper, sheet, frame( theme[name .. "Frame"] or ( "stepper_" .. name ) ), hw, height )
		img.x = x
		parts[name] = img
		return img
	end
	half( "minus", -hw / 2 ); half( "minusActive", -hw / 2 ); half( "minusDisabled", -hw / 2 )
	half( "plus", hw / 2 ); half( "plusActive", hw / 2 ); half( "plusDisabled", hw / 2 )

	local pressed = nil
	local function show()
		local atMin, atMax = value <= minimum, value >= maximum
		parts.minus.isVisible = not atMin and pressed ~= "minus"
		parts.minusActive.isVisible = not atMin and pressed == "minus"
		parts.minusDisabled.isVisible = atMin
		parts.plus.isVisible = not atMax and pressed ~= "plus"
		parts.plusActive.isVisible = not atMax and pressed == "plus"
		parts.plusDisabled.isVisible = atMax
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
		local e = widget._event( event, stepper, { phase = phase, value = value } )
		if stepper.onPress then stepper.onPress( e ) end
		if stepper.onEvent then stepper.onEvent( e ) end
		return e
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
			local b = parts.minus.contentBounds
			pressed = event.x <= b.xMax and "minus" or "plus"
			display.getCurrentStage():setFocus( self, event.id )
			self._hasFocus = true
			fire( event, pressed )
			count = 0
			local side, first = pressed, event
			local function repeatStep()
				count = count + 1
				local e = fire( first, side )
				if stepper.onHold then stepper.onHold( e ) end
				local delay = count >= stepper._changeSpeedAtIncrement and stepper._timerIncrementSpeed / 4 or stepper._timerIncrementSpeed
				holdTimer = timer.performWithDelay( delay, repeatStep )
			end
			holdTimer = timer.performWithDelay( self._timerIncrementSpeed, repeatStep )
		elseif self._hasFocus and ( phase == "ended" or phase == "cancelled" ) then
			display.getCurrentStage():setFocus( self, nil )
			self._hasFocus = false
			stopHold()
			pressed = nil
			show()
		end
		return true
	end
	stepper:addEventListener( "touch", stepper )

	function stepper:_finalize()
		widget._self( self, "_finalize" )
		stopHold()
		if self._hasFocus then display.getCurrentStage():setFocus( self, nil ) end
	end

	stepper.x, stepper.y = widget._calculatePosition( stepper, opt )
	if opt.parent then opt.parent:insert( stepper ) end
	return stepper
end

return M
