-- widget.newPickerWheel: columns of values, each turned by the finger; the
-- row in the middle band is the column's value. A release settles the
-- column on the nearest row (after a flick, further along); then
-- onValueSelected gets the column and row. getValues answers each column's
-- value and index.
--
-- Its look comes from the theme, or from a game's image sheet: under the
-- theme's frame keys (backgroundFrame, overlayFrame, separatorFrame), or,
-- with style "resizable", as a frame around the columns drawn from the
-- frames named below at their own sizes, over columns of columnColor.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

-- The frames of the resizable style: the corners and edges of the frame
-- round the columns, the fades over the columns' top and bottom, the lines
-- over and under the middle row and the line between columns.
local resizableFrames = {
	"topLeftFrame", "topMiddleFrame", "topRightFrame", "middleLeftFrame", "middleRightFrame",
	"bottomLeftFrame", "bottomMiddleFrame", "bottomRightFrame", "topFadeFrame", "bottomFadeFrame",
	"middleSpanTopFrame", "middleSpanBottomFrame", "separatorFrame",
}

-- Milliseconds a column takes to turn to a row it was not snapped to.
local turnTime = 250

-- The column and row of scrollToIndex and selectValue, checked at the
-- game's call: a bad one would otherwise fail inside the tween or the
-- clamp. The third argument is the time of the turn in milliseconds, or
-- whether the column snaps to the row at once (true) or turns to it.
local function pickerArgs( name, ci, index, time )
	ci, index = args.number( 2, name, ci, "finite" ), args.number( 3, name, index, "finite" )
	if type( time ) == "boolean" then
		return ci, index, time and 0 or turnTime
	end
	if time ~= nil and type( time ) ~= "number" and not ( type( time ) == "string" and tonumber( time ) ) then
		args.error( 4, name, args.expected( "number or boolean", time ) )
	end
	return ci, index, args.optNumber( 4, name, time, nil, "finite" )
end

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newPickerWheel" )
	theme = theme or {}
	-- Each column is checked before any is made.
	for ci, c in ipairs( opt.columns or {} ) do
		local at = "columns[" .. ci .. "]"
		widget._checkField( "newPickerWheel", at, c, "table" )
		widget._checkField( "newPickerWheel", at .. ".width", c.width, "positive" )
		widget._checkField( "newPickerWheel", at .. ".labels", c.labels, "table" )
		widget._checkField( "newPickerWheel", at .. ".startIndex", c.startIndex, "finite" )
		widget._checkField( "newPickerWheel", at .. ".align", c.align, "string" )
		widget._checkField( "newPickerWheel", at .. ".labelPadding", c.labelPadding, "finite" )
	end
	for _, key in ipairs( resizableFrames ) do
		widget._checkField( "newPickerWheel", key, opt[key], "finite" )
	end
	local resizable = opt.style == "resizable" and opt.sheet ~= nil and type( opt.sheet ) ~= "string"

	local picker = widget._new( { id = opt.id or "widget_pickerWheel", baseDir = opt.baseDir, widgetType = "pickerWheel" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local width = opt.width or theme.width or 296
	local height = opt.height or theme.height or 222
	local rowHeight = opt.rowHeight or theme.rowHeight or 32
	local fontSize = opt.fontSize or theme.fontSize or 20
	local font = opt.font or theme.font or native.systemFont
	local fontColor = opt.fontColor or theme.fontColor or widget._colour{ 0, 0, 0, 1 }
	local fontColorSelected = opt.fontColorSelected or theme.fontColorSelected or fontColor
	local columnColor = opt.columnColor or ( resizable and widget._colour{ 1, 1, 1, 1 } )
	local columnOptions = opt.columns or {}
	picker.onValueSelected = opt.onValueSelected

	-- A part of the game's sheet for the resizable style, centred (the
	-- callers then move it along one side only): at the frame's own size,
	-- or stretched to w or h where given; nil without its frame.
	local function part( key, w, h )
		local index = opt[key]
		if index == nil then
			return nil
		end
		local image = display.newImage( picker, opt.sheet, index )
		if image then
			if w then image.width = w end
			if h then image.height = h end
		end
		return widget._centre( image )
	end

	-- The columns lie inside the frame's border padding.
	local inset = resizable and ( opt.borderPadding or 0 ) or 0
	local innerWidth, innerHeight = math.max( width - 2 * inset, 0 ), math.max( height - 2 * inset, 0 )

	if not resizable then
		display.newImageRect( picker, sheet, frame( theme.backgroundFrame or "picker_background" ), width, height )
	end
	if columnColor then
		local back = display.newRect( picker, 0, 0, innerWidth, innerHeight )
		back.x, back.y = 0, 0
		back:setFillColor( unpack( columnColor ) )
	end

	-- Column widths: as given, the rest shared by the others.
	local given, open = 0, 0
	for _, c in ipairs( columnOptions ) do
		if c.width then given = given + c.width else open = open + 1 end
	end
	local shared = open > 0 and math.max( innerWidth - given, 0 ) / open or 0

	local columns = {}
	local separators = {}
	local x = -innerWidth / 2
	for ci, wanted in ipairs( columnOptions ) do
		local cw = wanted.width or shared
		-- (The display's own container function, which every graphics
		-- mode takes without a warning: the game made no container.)
		local clip = display._newContainer( cw, innerHeight )
		picker:insert( clip )
		clip.x, clip.y = x + cw / 2, 0
		local content = display.newGroup()
		clip:insert( content )
		local column = { index = 1, labels = wanted.labels or {}, texts = {}, content = content, clip = clip, width = cw }
		local padding = wanted.labelPadding or 10
		for i, label in ipairs( column.labels ) do
			local t = display.newText( { parent = content, text = tostring( label ), x = 0, y = 0, font = font, fontSize = fontSize } )
			-- Placed by its centre after it is made: under graphics
			-- compatibility 1 the position given to newText is the text's
			-- corner, and anchors move nothing.
			if wanted.align == "left" then
				t.x = -cw / 2 + padding + t.width / 2
			elseif wanted.align == "right" then
				t.x = cw / 2 - padding - t.width / 2
			else
				t.x = 0
			end
			t.y = ( i - 1 ) * rowHeight
			t:setFillColor( unpack( fontColor ) )
			column.texts[i] = t
		end
		columns[ci] = column
		if ci > 1 then
			separators[#separators + 1] = x
		end
		x = x + cw
	end
	if resizable then
		for _, at in ipairs( separators ) do
			local sep = part( "separatorFrame", nil, innerHeight )
			if sep then sep.x = at end
		end
		-- The fades and the lines over and under the middle row (those
		-- middleSpanOffset further out from it) keep their frames' heights.
		local fade = part( "topFadeFrame", innerWidth, nil )
		if fade then fade.y = -innerHeight / 2 + fade.height / 2 end
		fade = part( "bottomFadeFrame", innerWidth, nil )
		if fade then fade.y = innerHeight / 2 - fade.height / 2 end
		local band = rowHeight / 2 + ( opt.middleSpanOffset or 0 )
		local span = part( "middleSpanTopFrame", innerWidth, nil )
		if span then span.y = -band - span.height / 2 end
		span = part( "middleSpanBottomFrame", innerWidth, nil )
		if span then span.y = band + span.height / 2 end
		-- The frame: corners at their own size, edges stretched between them
		-- (made first, so that the corners lie over them).
		local top, bottom = part( "topMiddleFrame" ), part( "bottomMiddleFrame" )
		local left, right = part( "middleLeftFrame" ), part( "middleRightFrame" )
		local topLeft, topRight = part( "topLeftFrame" ), part( "topRightFrame" )
		local bottomLeft, bottomRight = part( "bottomLeftFrame" ), part( "bottomRightFrame" )
		-- The size of a part (0, 0 without its frame).
		local function size( image )
			if not image then
				return 0, 0
			end
			return image.width, image.height
		end
		local tlw, tlh = size( topLeft )
		local trw, trh = size( topRight )
		local blw, blh = size( bottomLeft )
		local brw, brh = size( bottomRight )
		local _, th = size( top )
		local _, bh = size( bottom )
		local lw = size( left )
		local rw = size( right )
		local l, r, t, b = -width / 2, width / 2, -height / 2, height / 2
		-- Puts a part's centre at (cx, cy), stretched to w or h where given.
		local function place( image, cx, cy, w, h )
			if image then
				if w then image.width = w end
				if h then image.height = h end
				image.x, image.y = cx, cy
			end
		end
		place( top, ( l + tlw + r - trw ) / 2, t + th / 2, math.max( width - tlw - trw, 0 ) )
		place( bottom, ( l + blw + r - brw ) / 2, b - bh / 2, math.max( width - blw - brw, 0 ) )
		place( left, l + lw / 2, ( t + tlh + b - blh ) / 2, nil, math.max( height - tlh - blh, 0 ) )
		place( right, r - rw / 2, ( t + trh + b - brh ) / 2, nil, math.max( height - trh - brh, 0 ) )
		place( topLeft, l + tlw / 2, t + tlh / 2 )
		place( topRight, r - trw / 2, t + trh / 2 )
		place( bottomLeft, l + blw / 2, b - blh / 2 )
		place( bottomRight, r - brw / 2, b - brh / 2 )
	else
		for _, at in ipairs( separators ) do
			local sep = display.newImageRect( picker, sheet, frame( theme.separatorFrame or "picker_separator" ), 2, height )
			sep.x = at
		end
		display.newImageRect( picker, sheet, frame( theme.overlayFrame or "picker_overlay" ), width, height )
	end
	picker._columns = columns

	local function mark( column )
		for i, t in ipairs( column.texts ) do
			t:setFillColor( unpack( i == column.index and fontColorSelected or fontColor ) )
		end
	end

	-- Puts the column on its row index (clamped), at once or over time.
	local function settle( ci, index, time, notify )
		local column = columns[ci]
		if not column or #column.labels == 0 then return end
		index = math.max( 1, math.min( #column.labels, math.floor( index + 0.5 ) ) )
		column.index = index
		local y = -( index - 1 ) * rowHeight
		transition.cancel( column.content )
		local function done()
			mark( column )
			if notify and picker.onValueSelected then
				picker.onValueSelected( { name = "pickerWheel", target = picker, column = ci, row = index } )
			end
		end
		if time and time > 0 then
			transition.to( column.content, { y = y, time = time, transition = easing.outQuad, onComplete = done } )
		else
			column.content.y = y
			done()
		end
	end

	for ci, wanted in ipairs( columnOptions ) do
		settle( ci, wanted.startIndex or 1, 0, false )
	end

	function picker:getValues()
		widget._self( self, "getValues" )
		local values = {}
		for ci, column in ipairs( columns ) do
			values[ci] = { value = column.labels[column.index], index = column.index }
		end
		return values
	end

	function picker:scrollToIndex( ci, index, time )
		widget._self( self, "scrollToIndex" )
		ci, index, time = pickerArgs( "scrollToIndex", ci, index, time )
		settle( ci, index, time or 0, false )
	end

	function picker:selectValue( ci, index, time )
		widget._self( self, "selectValue" )
		ci, index, time = pickerArgs( "selectValue", ci, index, time )
		settle( ci, index, time or 0, true )
	end

	-- The finger is read in the picker's own coordinates: the column under
	-- it turns, and its rows follow it, however the picker is scaled or
	-- turned.
	local active
	function picker:touch( event )
		widget._touchArgs( self, event )
		local phase = event.phase
		local fx, fy = self:contentToLocal( event.x, event.y )
		if phase == "began" then
			for ci, column in ipairs( columns ) do
				local x = column.clip.x
				if fx >= x - column.width / 2 and fx <= x + column.width / 2 then
					active = ci
				end
			end
			if not active then return true end
			local column = columns[active]
			transition.cancel( column.content )
			display.getCurrentStage():setFocus( self, event.id )
			self._hasFocus = true
			column.startY, column.touchY = column.content.y, fy
			column.lastY, column.lastTime, column.velocity = fy, system.getTimer(), 0
		elseif self._hasFocus and active then
			local column = columns[active]
			if phase == "moved" then
				local lowest = -( #column.labels - 1 ) * rowHeight
				local y = column.startY + fy - column.touchY
				if y > 0 then y = y / 2 elseif y < lowest then y = lowest + ( y - lowest ) / 2 end
				column.content.y = y
				local now = system.getTimer()
				column.velocity = ( fy - column.lastY ) / math.max( now - column.lastTime, 1 )
				column.lastY, column.lastTime = fy, now
			elseif phase == "ended" or phase == "cancelled" then
				display.getCurrentStage():setFocus( self, nil )
				self._hasFocus = false
				local flick = ( system.getTimer() - column.lastTime <= 250 ) and column.velocity * 200 or 0
				local y = column.content.y + flick
				local ci = active
				active = nil
				settle( ci, 1 - y / rowHeight, 250, true )
			end
		end
		return true
	end
	picker:addEventListener( "touch", picker )

	function picker:_finalize()
		widget._self( self, "_finalize" )
		for _, column in ipairs( columns ) do transition.cancel( column.content ) end
		if self._hasFocus then display.getCurrentStage():setFocus( self, nil ) end
	end

	picker.x, picker.y = widget._calculatePosition( picker, opt )
	if opt.parent then opt.parent:insert( picker ) end
	return picker
end

return M
