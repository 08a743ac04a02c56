-- widget.newProgressView: a track and a fill that shows progress from 0 to
-- 1; setProgress can animate the fill (isAnimated).
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newProgressView" )
	theme = theme or {}
	local view = widget._new( { id = opt.id or "widget_progressView", baseDir = opt.baseDir, widgetType = "progressView" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local width = opt.width or theme.width or 220
	local fw = opt.frameWidth or theme.frameWidth or 6
	local fh = opt.frameHeight or theme.frameHeight or 8
	local isAnimated = opt.isAnimated
	local progress = 0

	local outer, fill = {}, {}
	local function three( list, l, m, r )
		list.left = display.newImageRect( view, sheet, frame( l ), fw, fh )
		list.middle = display.newImageRect( view, sheet, frame( m ), 2, fh )
		list.right = display.newImageRect( view, sheet, frame( r ), fw, fh )
		list.left.anchorX, list.middle.anchorX, list.right.anchorX = 0, 0, 0
	end
	three( outer, theme.leftOuterFrame or "progress_leftOuter", theme.middleOuterFrame or "progress_middleOuter", theme.rightOuterFrame or "progress_rightOuter" )
	three( fill, theme.leftFillFrame or "progress_leftFill", theme.middleFillFrame or "progress_middleFill", theme.rightFillFrame or "progress_rightFill" )

	-- Lays a three-slice bar from the left end over w units.
	local function lay( list, w )
		local x0 = -width / 2
		list.left.x = x0
		list.middle.x = x0 + fw
		list.middle.width = math.max( w - 2 * fw, 0.0001 )
		list.right.x = x0 + math.max( w - fw, fw )
		local visible = w > 0
		list.left.isVisible, list.middle.isVisible, list.right.isVisible = visible, visible, visible
	end

	local function resize( w )
		width = w
		lay( outer, width )
		lay( fill, progress > 0 and math.max( 2 * fw, width * progress ) or 0 )
	end
	resize( width )

	function view:setProgress( value )
		widget._self( self, "setProgress" )
		value = args.optNumber( 2, "setProgress", value, nil, "finite" )
		progress = math.max( 0, math.min( 1, value or 0 ) )
		local target = progress > 0 and math.max( 2 * fw, width * progress ) or 0
		if isAnimated and transition and progress > 0 then
			fill.left.isVisible, fill.middle.isVisible, fill.right.isVisible = true, true, true
			local x0 = -width / 2
			transition.cancel( fill.middle ); transition.cancel( fill.right )
			transition.to( fill.middle, { width = math.max( target - 2 * fw, 0.0001 ), time = 250 } )
			transition.to( fill.right, { x = x0 + target - fw, time = 250 } )
		else
			lay( fill, target )
		end
	end

	function view:getProgress()
		widget._self( self, "getProgress" )
		return progress
	end

	function view:resizeView( w )
		widget._self( self, "resizeView" )
		w = args.number( 2, "resizeView", w, "positive" )
		resize( w )
	end

	function view:_finalize()
		widget._self( self, "_finalize" )
		transition.cancel( fill.middle ); transition.cancel( fill.right )
	end

	view.x, view.y = widget._calculatePosition( view, opt )
	if opt.parent then opt.parent:insert( view ) end
	return view
end

return M
