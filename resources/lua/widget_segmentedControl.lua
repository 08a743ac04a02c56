-- widget.newSegmentedControl: a row of labelled segments of which one is
-- selected. A touch selects the segment under it; the event carries
-- segmentNumber and segmentLabel. The segments' end frames are
-- segmentFrameWidth wide and segmentFrameHeight high; labels sit
-- labelXOffset and labelYOffset from their segments' middles.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newSegmentedControl" )
	theme = theme or {}
	-- The segments are checked before any part is made.
	local labels = opt.segments or { "One", "Two" }
	local n = #labels
	if n == 0 then
		error( "widget.newSegmentedControl: segments must name at least one segment", widget._callerLevel( 2 ) )
	end
	for i = 1, n do
		if labels[i] == nil then
			args.error( 1, "newSegmentedControl", "field 'segments[" .. i .. "]': string or number expected, got nil" )
		end
		widget._checkField( "newSegmentedControl", "segments[" .. i .. "]", labels[i], "string|number" )
	end

	local control = widget._new( { id = opt.id or "widget_segmentedControl", baseDir = opt.baseDir, widgetType = "segmentedControl" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local sw = opt.segmentWidth or theme.segmentWidth or 70
	local fw = opt.segmentFrameWidth or theme.frameWidth or 10
	local h = opt.segmentFrameHeight or opt.height or theme.frameHeight or 30
	local labelX, labelY = opt.labelXOffset or 0, opt.labelYOffset or 0
	local width = sw * n
	local labelDefault = ( opt.labelColor and opt.labelColor.default ) or ( theme.labelColor and theme.labelColor.default ) or widget._colour{ 0, 0, 0, 1 }
	local labelOver = ( opt.labelColor and opt.labelColor.over ) or ( theme.labelColor and theme.labelColor.over ) or widget._colour{ 1, 1, 1, 1 }
	control.onPress = opt.onPress
	control.segmentLabel, control.segmentNumber = nil, nil

	-- The body: caps at both ends, a stretched middle, off and on. Parts
	-- are placed by their centres, which every graphics mode keeps.
	local function body( suffix, x0, w, isFirst, isLast )
		local g = display.newGroup()
		control:insert( g )
		local leftName = isFirst and ( "segment_left" .. suffix ) or ( "segment_middle" .. suffix )
		local rightName = isLast and ( "segment_right" .. suffix ) or ( "segment_middle" .. suffix )
		local l = display.newImageRect( g, sheet, frame( leftName ), fw, h )
		l.x, l.y = x0 + fw / 2, 0
		-- A segment narrower than its two caps has no middle.
		local mw = math.max( w - 2 * fw, 0 )
		local m = display.newImageRect( g, sheet, frame( "segment_middle" .. suffix ), mw, h )
		m.x, m.y = x0 + fw + mw / 2, 0
		local r = display.newImageRect( g, sheet, frame( rightName ), fw, h )
		r.x, r.y = x0 + w - fw / 2, 0
		return g
	end
	local x0 = -width / 2
	local onBodies, texts = {}, {}
	for i = 1, n do
		local x = x0 + ( i - 1 ) * sw
		body( "", x, sw, i == 1, i == n )
	end
	for i = 1, n do
		local x = x0 + ( i - 1 ) * sw
		onBodies[i] = body( "On", x, sw, i == 1, i == n )
	end
	for i = 1, n - 1 do
		local d = display.newImageRect( control, sheet, frame( theme.dividerFrame or "segment_divider" ), 1, h )
		d.x, d.y = x0 + i * sw, 0
	end
	for i = 1, n do
		texts[i] = display.newText( {
			parent = control, text = labels[i],
			font = opt.labelFont or theme.font or native.systemFont, fontSize = opt.labelSize or theme.fontSize or 13,
		} )
		texts[i].x, texts[i].y = x0 + ( i - 0.5 ) * sw + labelX, labelY
	end

	function control:setActiveSegment( index )
		widget._self( self, "setActiveSegment" )
		index = args.optNumber( 2, "setActiveSegment", index, nil, "finite" )
		index = math.max( 1, math.min( n, index or 1 ) )
		for i = 1, n do
			onBodies[i].isVisible = ( i == index )
			texts[i]:setFillColor( unpack( i == index and labelOver or labelDefault ) )
		end
		self.segmentNumber = index
		self.segmentLabel = labels[index]
	end

	function control:getActiveSegment()
		widget._self( self, "getActiveSegment" )
		return self.segmentNumber
	end
	control:setActiveSegment( opt.defaultSegment or 1 )

	function control:touch( event )
		widget._touchArgs( self, event )
		if event.phase == "began" then
			-- The segment under the finger, in the control's own
			-- coordinates (its segments lie from -width / 2 to width / 2),
			-- however it is scaled or turned.
			local x = self:contentToLocal( event.x, event.y )
			local i = math.floor( ( x - x0 ) / width * n ) + 1
			self:setActiveSegment( i )
			if self.onPress then
				self.onPress( widget._event( event, self, { segmentNumber = self.segmentNumber, segmentLabel = self.segmentLabel } ) )
			end
		end
		return true
	end
	control:addEventListener( "touch", control )

	control.x, control.y = widget._calculatePosition( control, opt )
	if opt.parent then opt.parent:insert( control ) end
	return control
end

return M
