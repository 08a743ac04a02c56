-- widget.newSlider: a slider from 0 to 100 with a handle; the filled part
-- of the track runs from its start (the left end, or the bottom of a
-- slider with orientation "vertical") to the handle. Events carry the value
-- and the phase ("began", "moved", "ended").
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
	local width = ( vertical and opt.height or opt.width ) or theme.width or 220
	local fw = opt.frameWidth or theme.frameWidth or 6
	local fh = opt.frameHeight or theme.frameHeight or 8
	local hw = opt.handleWidth or theme.handleWidth or 26
	local hh = opt.handleHeight or theme.handleHeight or 26
	-- A slider narrower than its two ends has no middle, rather than one
	-- of a negative width the display would refuse.
	local inner = math.max( width - 2 * fw, 0 )
	-- The parts are laid out along x in a body that a vertical slider turns
	-- a quarter anticlockwise.
	local body = display.newGroup()
	slider:insert( body )
	if vertical then body.rotation = -90 end
	-- A clear area over the handle's whole reach keeps the slider's bounds
	-- (and so its centre) the same whatever its value.
	local reach = display.newRect( body, 0, 0, inner + hw, math.max( hh, fh ) )
	reach:setFillColor( 0, 0, 0, 0 )
	reach.isHitTestable = true

	local left = display.newImageRect( body, sheet, frame( theme.leftFrame or "slider_left" ), fw, fh )
	left.x = -width / 2 + fw / 2
	local middle = display.newImageRect( body, sheet, frame( theme.middleFrame or "slider_middle" ), inner, fh )
	middle.x = 0
	local right = display.newImageRect( body, sheet, frame( theme.rightFrame or "slider_right" ), fw, fh )
	right.x = width / 2 - fw / 2
	local fill = display.newImageRect( body, sheet, frame( theme.fillFrame or "slider_fill" ), inner, fh )
	fill.anchorX = 0
	fill.x = -width / 2 + fw
	local handle = display.newImageRect( body, sheet, frame( theme.handleFrame or "slider_handle" ), hw, hh )
	slider._handle, slider._fill = handle, fill
	slider.listener = opt.listener
	slider.value = 0

	local function place( value )
		value = math.max( 0, math.min( 100, value ) )
		slider.value = value
		local x = -width / 2 + fw + inner * value / 100
		handle.x = x
		fill.xScale = math.max( value / 100, 0.0001 )
		fill.isVisible = value > 0
	end
	place( opt.value or 50 )

	function slider:setValue( value )
		widget._self( self, "setValue" )
		value = args.number( 2, "setValue", value, "finite" )
		place( value )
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
			local b = middle.contentBounds
			if vertical then
				place( ( b.yMax - event.y ) / math.max( b.yMax - b.yMin, 1 ) * 100 )
			else
				place( ( event.x - b.xMin ) / math.max( b.xMax - b.xMin, 1 ) * 100 )
			end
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
