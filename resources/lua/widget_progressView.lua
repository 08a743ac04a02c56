-- widget.newProgressView: a track and a fill that shows progress from 0 to
-- 1; setProgress can animate the fill (isAnimated). Both are three slices
-- (a cap at each end and a stretched middle). A game's sheet gives the
-- track's frames (fillOuterLeftFrame, fillOuterMiddleFrame,
-- fillOuterRightFrame; its caps fillOuterWidth by fillOuterHeight) and the
-- fill's (fillInnerLeftFrame, fillInnerMiddleFrame, fillInnerRightFrame;
-- caps fillWidth by fillHeight). The fill runs fillXOffset in from each
-- end of the track, fillYOffset below its middle line.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

local animationTime = 250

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

	-- Parts are placed by their centres, which every graphics mode keeps.
	local outer = { capWidth = opt.fillOuterWidth or fw, capHeight = opt.fillOuterHeight or fh, inset = 0, y = 0 }
	local fill = { capWidth = opt.fillWidth or fw, capHeight = opt.fillHeight or fh,
		inset = opt.fillXOffset or 0, y = opt.fillYOffset or 0 }
	local function three( list, l, m, r )
		local cw, ch = list.capWidth, list.capHeight
		list.left = display.newImageRect( view, sheet, l, cw, ch )
		list.middle = display.newImageRect( view, sheet, m, cw, ch )
		list.right = display.newImageRect( view, sheet, r, cw, ch )
		list.left.y, list.middle.y, list.right.y = list.y, list.y, list.y
	end
	three( outer, opt.fillOuterLeftFrame or frame( theme.leftOuterFrame or "progress_leftOuter" ),
		opt.fillOuterMiddleFrame or frame( theme.middleOuterFrame or "progress_middleOuter" ),
		opt.fillOuterRightFrame or frame( theme.rightOuterFrame or "progress_rightOuter" ) )
	three( fill, opt.fillInnerLeftFrame or frame( theme.leftFillFrame or "progress_leftFill" ),
		opt.fillInnerMiddleFrame or frame( theme.middleFillFrame or "progress_middleFill" ),
		opt.fillInnerRightFrame or frame( theme.rightFillFrame or "progress_rightFill" ) )

	-- Where a bar of w units from the start of its list puts its middle
	-- (x and width) and its right cap.
	local function spans( list, w )
		local cw = list.capWidth
		local x0 = -width / 2 + list.inset
		local mw = math.max( w - 2 * cw, 0.0001 )
		return x0 + cw + mw / 2, mw, x0 + math.max( w - cw, cw ) + cw / 2
	end

	-- Lays a three-slice bar from the start of its list over w units.
	local function lay( list, w )
		local cw = list.capWidth
		list.left.x = -width / 2 + list.inset + cw / 2
		list.middle.x, list.middle.width, list.right.x = spans( list, w )
		local visible = w > 0
		list.left.isVisible, list.middle.isVisible, list.right.isVisible = visible, visible, visible
	end

	-- The fill's length at the progress: at least its two caps.
	local function filled()
		if progress <= 0 then
			return 0
		end
		return math.max( 2 * fill.capWidth, ( width - 2 * fill.inset ) * progress )
	end

	local function resize( w )
		width = w
		lay( outer, width )
		lay( fill, filled() )
	end
	resize( width )

	function view:setProgress( value )
		widget._self( self, "setProgress" )
		value = args.optNumber( 2, "setProgress", value, nil, "finite" )
		progress = math.max( 0, math.min( 1, value or 0 ) )
		local target = filled()
		transition.cancel( fill.middle ); transition.cancel( fill.right )
		if isAnimated and transition and progress > 0 then
			fill.left.isVisible, fill.middle.isVisible, fill.right.isVisible = true, true, true
			local mx, mw, rx = spans( fill, target )
			transition.to( fill.middle, { x = mx, width = mw, time = animationTime } )
			transition.to( fill.right, { x = rx, time = animationTime } )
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
