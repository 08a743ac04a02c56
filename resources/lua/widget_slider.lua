-- widget.newSlider: a slider from 0 to 100 with a handle; the filled part
-- of the track runs from its start (the left end, or the bottom of a
-- slider with orientation "vertical") to the handle. Events carry the value
-- and the phase ("began", "moved", "ended"). A vertical slider of the
-- theme is the horizontal one turned a quarter; one from a game's sheet
-- with upright frames (topFrame, bottomFrame, middleVerticalFrame and
-- fillVerticalFrame, each frameWidth by frameHeight) stands as they are.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newSlider" )
	theme = theme or {}
	local slider = widget._new( { id = opt.id or "widget_slider", baseDir = opt.baseDir, widgetType = "slider" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local vertical = opt.orientation == "vertical"
	local upright = vertical and ( opt.topFrame or theme.topFrame ) ~= nil
	local width = ( vertical and opt.height or opt.width ) or theme.width or 220
	local fw = opt.frameWidth or theme.frameWidth or 6
	local fh = opt.frameHeight or theme.frameHeight or 8
	local hw = opt.handleWidth or theme.handleWidth or 26
	local hh = opt.handleHeight or theme.handleHeight or 26
	-- The parts are laid out along the track in a body; a turned vertical
	-- slider turns the body a quarter anticlockwise. Along the track a
	-- part is `along` long and `across` wide: an upright slider puts
	-- along on y, from the bottom up.
	local capLength, thickness = fw, fh
	if upright then
		capLength, thickness = fh, fw
	end
	-- A slider shorter than its two ends has no middle, rather than one
	-- of a negative size the display would refuse.
	local inner = math.max( width - 2 * capLength, 0 )
	local body = display.newGroup()
	slider:insert( body )
	if vertical and not upright then body.rotation = -90 end

	-- A part made of the frame `index`, centred at the distance `at`
	-- along the track from its middle (towards its end).
	local function part( index, along, across, at )
		local w, h, x, y = along, across, at, 0
		if upright then
			w, h, x, y = across, along, 0, -at
		end
		local img = display.newImageRect( body, sheet, index, math.max( w, 0.0001 ), math.max( h, 0.0001 ) )
		img.x, img.y = x, y
		return img
	end
	local function place( img, along, at )
		if upright then
			img.height, img.y = math.max( along, 0.0001 ), -at
		else
			img.width, img.x = math.max( along, 0.0001 ), at
		end
	end

	-- A clear area over the handle's whole reach keeps the slider's bounds
	-- (and so its centre) the same whatever its value.
	local reachAlong, reachAcross = inner + ( upright and hh or hw ), math.max( upright and hw or hh, thickness )
	local reach = display.newRect( body, 0, 0, upright and reachAcross or reachAlong, upright and reachAlong or reachAcross )
	reach.x, reach.y = 0, 0
	reach:setFillColor( 0, 0, 0, 0 )
	reach.isHitTestable = true

	local startIndex, middleIndex, endIndex, fillIndex
	if upright then
		startIndex, middleIndex = frame( theme.bottomFrame or "bottomFrame" ), frame( theme.middleVerticalFrame or "middleVerticalFrame" )
		endIndex, fillIndex = frame( theme.topFrame or "topFrame" ), frame( theme.fillVerticalFrame or "fillVerticalFrame" )
	else
		startIndex, middleIndex = frame( theme.leftFrame or "slider_left" ), frame( theme.middleFrame or "slider_middle" )
		endIndex, fillIndex = frame( theme.rightFrame or "slider_right" ), frame( theme.fillFrame or "slider_fill" )
	end
	part( startIndex, capLength, thickness, -width / 2 + capLength / 2 )
	part( middleIndex, inner, thickness, 0 )
	part( endIndex, capLength, thickness, width / 2 - capLength / 2 )
	local fill = part( fillIndex, inner, thickness, 0 )
	local handle = display.newImageRect( body, sheet, frame( theme.handleFrame or "slider_handle" ), hw, hh )
	handle.x, handle.y = 0, 0
	slider._handle, slider._fill = handle, fill
	slider.listener = opt.listener
	slider.value = 0

	local function show( value )
		value = math.max( 0, math.min( 100, value ) )
		slider.value = value
		local reached = inner * value / 100
		local start = -width / 2 + capLength
		if upright then
			handle.y = -( start + reached )
		else
			handle.x = start + reached
		end
		place( fill, reached, start + reached / 2 )
		fill.isVisible = value > 0
	end
	show( opt.value or 50 )

	function slider:setValue( value )
		widget._self( self, "setValue" )
		value = args.number( 2, "setValue", value, "finite" )
		show( value )
	end

	function slider:touch( event )
		widget._touchArgs( self, event )
		local phase = event.phase
		if phase == "began" then
			display.getCurrentStage():setFocus( self, event.id )
			self._hasFocus = true
		elseif not self._hasFocus then
			return true
		end
		if phase == "began" or phase == "moved" or phase == "ended" then
			-- How far along the track the finger is, in the body's own
			-- coordinates (a turned vertical slider's body is turned with
			-- it), however the slider is scaled or turned.
			local x, y = body:contentToLocal( event.x, event.y )
			local along = upright and -y or x
			show( ( along - ( -width / 2 + capLength ) ) / math.max( inner, 1 ) * 100 )
			self.value = math.floor( self.value + 0.5 )
		end
		if phase == "ended" or phase == "cancelled" then
			display.getCurrentStage():setFocus( self, nil )
			self._hasFocus = false
		end
		if self.listener then
			self.listener( widget._event( event, self, { value = self.value } ) )
		end
		return true
	end
	slider:addEventListener( "touch", slider )

	function slider:_finalize()
		widget._self( self, "_finalize" )
		if self._hasFocus then display.getCurrentStage():setFocus( self, nil ) end
	end

	slider.x, slider.y = widget._calculatePosition( slider, opt )
	if opt.parent then opt.parent:insert( slider ) end
	return slider
end

return M
