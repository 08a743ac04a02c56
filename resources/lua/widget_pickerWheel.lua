-- widget.newPickerWheel: columns of values, each turned by the finger; the
-- row in the middle band is the column's value. A release settles the
-- column on the nearest row (after a flick, further along); then
-- onValueSelected gets the column and row. getValues answers each column's
-- value and index.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

local isGraphicsV1 = ( 1 == display.getDefault( "graphicsCompatibility" ) )

-- The column and row of scrollToIndex and selectValue, checked at the
-- game's call: a bad one would otherwise fail inside the tween or the
-- clamp.
local function pickerArgs( name, ci, index, time )
	return args.number( 2, name, ci, "finite" ), args.number( 3, name, index, "finite" ), args.optNumber( 4, name, time, nil, "finite" )
end

-- A colour given from 0 to 1, in the range of the game's colours.
local function colour( c )
	if not isGraphicsV1 then
		return c
	end
	local scaled = {}
	for i = 1, #c do scaled[i] = c[i] * 255 end
	return scaled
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
	end

	local picker = widget._new( { id = opt.id or "widget_pickerWheel", baseDir = opt.baseDir, widgetType = "pickerWheel" } )
	local sheet, frame = widget._themeSheet( opt, theme )
	local width = opt.width or theme.width or 296
	local height = opt.height or theme.height or 222
	local rowHeight = opt.rowHeight or theme.rowHeight or 32
	local fontSize = opt.fontSize or theme.fontSize or 20
	local font = opt.font or theme.font or native.systemFont
	local fontColor = opt.fontColor or theme.fontColor or colour{ 0, 0, 0, 1 }
	local fontColorSelected = opt.fontColorSelected or theme.fontColorSelected or fontColor
	local columnOptions = opt.columns or {}
	picker.onValueSelected = opt.onValueSelected

	display.newImageRect( picker, sheet, frame( theme.backgroundFrame or "picker_background" ), width, height )

	-- Column widths: as given, the rest shared by the others.
	local given, open = 0, 0
	for _, c in ipairs( columnOptions ) do
		if c.width then given = given + c.width else open = open + 1 end
	end
	local shared = open > 0 and math.max( width - given, 0 ) / open or 0

	-- Under graphics compatibility 1 the display's own container function
	-- is used: the game made no container.
	local newContainer = isGraphicsV1 and display._newContainer or display.newContainer
	local columns = {}
	local x = -width / 2
	for ci, wanted in ipairs( columnOptions ) do
		local cw = wanted.width or shared
		local clip = newContainer( cw, height )
		picker:insert( clip )
		clip.x, clip.y = x + cw / 2, 0
		local content = display.newGroup()
		clip:insert( content )
		local column = { index = 1, labels = wanted.labels or {}, texts = {}, content = content, clip = clip, width = cw }
		for i, label in ipairs( column.labels ) do
			local t = display.newText( { parent = content, text = tostring( label ), x = 0, y = 0, font = font, fontSize = fontSize } )
			-- Placed by its centre after it is made: under graphics
			-- compatibility 1 the position given to newText is the text's
			-- corner, and anchors move nothing.
			if wanted.align == "left" then
				t.x = -cw / 2 + 10 + t.width / 2
			elseif wanted.align == "right" then
				t.x = cw / 2 - 10 - t.width / 2
			else
				t.x = 0
			end
			t.y = ( i - 1 ) * rowHeight
			t:setFillColor( unpack( fontColor ) )
			column.texts[i] = t
		end
		columns[ci] = column
		if ci > 1 then
			local sep = display.newImageRect( picker, sheet, frame( theme.separatorFrame or "picker_separator" ), 2, height )
			sep.x = x
		end
		x = x + cw
	end
	local overlay = display.newImageRect( picker, sheet, frame( theme.overlayFrame or "picker_overlay" ), width, height )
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

	local active
	function picker:touch( event )
		widget._touchArgs( self, event )
		local phase = event.phase
		if phase == "began" then
			for ci, column in ipairs( columns ) do
				local b = column.clip.contentBounds
				if event.x >= b.xMin and event.x <= b.xMax then
					active = ci
				end
			end
			if not active then return true end
			local column = columns[active]
			transition.cancel( column.content )
			display.getCurrentStage():setFocus( self, event.id )
			self._hasFocus = true
			column.startY, column.touchY = column.content.y, event.y
			column.lastY, column.lastTime, column.velocity = event.y, system.getTimer(), 0
		elseif self._hasFocus and active then
			local column = columns[active]
			if phase == "moved" then
				local lowest = -( #column.labels - 1 ) * rowHeight
				local y = column.startY + event.y - column.touchY
				if y > 0 then y = y / 2 elseif y < lowest then y = lowest + ( y - lowest ) / 2 end
				column.content.y = y
				local now = system.getTimer()
				column.velocity = ( event.y - column.lastY ) / math.max( now - column.lastTime, 1 )
				column.lastY, column.lastTime = event.y, now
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
