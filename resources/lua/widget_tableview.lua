-- widget.newTableView: a scrolling list of rows. Only the rows in view (and
-- a margin) exist as display objects: each is made when it scrolls in,
-- drawn by the game's onRowRender, and removed when it scrolls out, so a
-- list of thousands of rows costs what its visible rows cost; onRowUpdate
-- hears of each row as it comes into view. onRowTouch gets "tap" alone for
-- a finger lifted within rowTouchDelay milliseconds (110 by default); a
-- finger held that long gets "press", then "release" when it lifts or the
-- press turns into a scroll (with a delay of 0, "press" comes as the finger
-- lands); and "swipeLeft" or "swipeRight" when the finger slides sideways
-- along a row. The event's target is the row.
-- Category rows (isCategory) head their section: while the section
-- scrolls past the top, its category row stays pinned there, and the next
-- category pushes it up and out.
local widget = require( "widget" )
local args = require( "ZolvinArgs" )
local momentum = require( "widget_momentumScrolling" )

local M = {}

local isGraphicsV1 = ( 1 == display.getDefault( "graphicsCompatibility" ) )

-- A rectangle of a row, centred on (x, y) of the row, as momentum._rect
-- makes one but without its checks of the arguments: rows are made as
-- fast as they scroll in. centred: the display's default anchor is the
-- centre (read once for both rectangles of a row).
local function rowRect( row, x, y, w, h, centred )
	local r = display.newRect( row, x, y, w, h )
	if isGraphicsV1 then
		r.x, r.y = x, y
	elseif not centred then
		r.anchorX, r.anchorY = 0.5, 0.5
	end
	return r
end

local function anchorsCentred()
	return display.getDefault( "anchorX" ) == 0.5 and display.getDefault( "anchorY" ) == 0.5
end

function M.new( options, theme )
	local opt = options or {}
	theme = theme or {}
	local view = widget._newContainer( { id = opt.id or "widget_tableView", baseDir = opt.baseDir, widgetType = "tableView" } )
	local width = opt.width or display.contentWidth
	local height = opt.height or display.contentHeight
	local colours = theme.colours or {}
	view.width, view.height = width, height
	view._width, view._height = width, height
	view._scrollWidth, view._scrollHeight = width, 0
	view._friction = opt.friction or 0.972
	view._isHorizontalLocked = true
	view._isLocked = opt.isLocked or false
	view._listener = opt.listener
	view._hideScrollBar = opt.hideScrollBar
	view._onRowRender, view._onRowTouch = opt.onRowRender, opt.onRowTouch
	view._onRowUpdate = opt.onRowUpdate
	local rowTouchDelay = opt.rowTouchDelay or 110
	momentum._takeOptions( view, opt, "newTableView", false )
	local noLines = opt.noLines
	local defaultLine = colours.lineColor or widget._colour{ 0.88, 0.88, 0.88, 1 }
	local defaultRow = ( colours.rowColor ) or { default = widget._colour{ 1, 1, 1, 1 }, over = widget._colour{ 0.85, 0.85, 0.85, 1 } }

	-- A row's colours from its rowColor: one colour (the row at rest), or
	-- default and over ones; a colour not given is the fallback's.
	local function rowColours( rc, fallback )
		if not rc then
			return { default = fallback.default, over = fallback.over }
		end
		if rc.default == nil and rc.over == nil then
			return { default = rc, over = fallback.over }
		end
		return { default = rc.default or fallback.default, over = rc.over or fallback.over }
	end

	view._containerInsert = view.insert
	local background = momentum._rect( nil, 0, 0, width, height )
	view:_containerInsert( background )
	background:setFillColor( unpack( opt.backgroundColor or widget._colour{ 1, 1, 1, 1 } ) )
	if opt.hideBackground then background.isVisible = false; background.isHitTestable = true end
	local content = display.newGroup()
	view:_containerInsert( content )
	view._view = content

	local rows = {}      -- the row records, in order: y, height, colours, params
	local categories = {} -- the category row records, in order
	local sticky = nil   -- the category row pinned at the top, if any
	local margin = 2 * ( opt.rowHeight or 40 )

	local function renderRow( index )
		local r = rows[index]
		r.index = index
		local row = display.newGroup()
		content:insert( row )
		row.index = index
		row.id = r.id
		row.params = r.params
		row.isCategory = r.isCategory
		row.y = r.y
		local centred = anchorsCentred()
		local bgRect = rowRect( row, width / 2, r.height / 2, width, r.height, centred )
		bgRect:setFillColor( unpack( r.rowColor.default ) )
		row._background = bgRect
		if not noLines then
			local line = rowRect( row, width / 2, r.height - 0.5, width, 1, centred )
			line:setFillColor( unpack( r.lineColor ) )
			row._line = line
		end
		r.view = row
		if view._onRowRender then
			view._onRowRender( { name = "rowRender", row = row, target = view } )
		end
		-- The game's listeners may have deleted the row or all rows.
		if view._onRowUpdate and r.view == row and rows[r.index] == r then
			view._onRowUpdate( { name = "rowUpdate", row = row, target = row } )
		end
		return row
	end

	-- The category row heading the section at the top of the view: the
	-- last one that starts at or above it, by bisection.
	local function headingCategory( topY )
		local lo, hi, found = 1, #categories, nil
		while lo <= hi do
			local mid = math.floor( ( lo + hi ) / 2 )
			if categories[mid].y <= topY then found = mid; lo = mid + 1 else hi = mid - 1 end
		end
		return found
	end

	-- Keeps in existence exactly the rows that meet the visible area
	-- widened by the margin, and the category row pinned at the top.
	local first, last = 1, 0
	local function syncRows()
		local topY = -view._scrollY
		local k = headingCategory( topY )
		local pinned = k and categories[k] or nil
		local top = -view._scrollY - margin
		local bottom = -view._scrollY + height + margin
		-- the first row at or below top, by bisection
		local lo, hi = 1, #rows
		while lo < hi do
			local mid = math.floor( ( lo + hi ) / 2 )
			if rows[mid].y + rows[mid].height < top then lo = mid + 1 else hi = mid end
		end
		local newFirst, newLast = lo, lo - 1
		while newLast < #rows and rows[newLast + 1].y < bottom do
			newLast = newLast + 1
		end
		local function outside( i ) return i < newFirst or i > newLast end
		for i = first, last do
			if outside( i ) and rows[i] and rows[i].view and rows[i] ~= pinned then
				rows[i].view:removeSelf()
				rows[i].view = nil
			end
		end
		for i = newFirst, newLast do
			if not rows[i].view then renderRow( i ) end
		end
		first, last = newFirst, newLast
		-- The category that was pinned goes back to its own place, or
		-- away when that place is out of range.
		if sticky and sticky ~= pinned and sticky.view then
			if rows[sticky.index] ~= sticky or outside( sticky.index ) then
				sticky.view:removeSelf()
				sticky.view = nil
			else
				sticky.view.y = sticky.y
			end
		end
		sticky = pinned
		if pinned then
			if not pinned.view then renderRow( pinned.index ) end
			local y = topY
			local following = categories[k + 1]
			if following then y = math.min( y, following.y - pinned.height ) end
			pinned.view.y = math.max( pinned.y, y )
			pinned.view:toFront()
		end
	end
	view._onScroll = syncRows

	local function relayout( fromIndex )
		local y = fromIndex > 1 and ( rows[fromIndex - 1].y + rows[fromIndex - 1].height ) or 0
		categories = {}
		for i = 1, #rows do
			rows[i].index = i
			if rows[i].isCategory then categories[#categories + 1] = rows[i] end
		end
		for i = fromIndex, #rows do
			rows[i].y = y
			if rows[i].view then
				rows[i].view.y = y
				rows[i].view.index = i
			end
			y = y + rows[i].height
		end
		view._scrollHeight = y
		-- Rows deleted at the end of a list scrolled there: the list
		-- comes back within its end.
		momentum._keepWithin( view )
		syncRows()
		momentum._updateScrollBar( view )
	end

	momentum._setPosition( view, 0, view._topPadding )
	momentum.createScrollBar( view, opt )

	function view:insertRow( params )
		widget._self( self, "insertRow" )
		if args.opt( 2, "insertRow", params, "table" ) then
			args.numberField( 2, "insertRow", params, "rowHeight", "positive" )
			-- A row's colour: a table of one to four numbers (or, for
			-- rowColor, of default and over ones).
			widget._checkField( "insertRow", "rowColor", params.rowColor, "colours", 2 )
			widget._checkField( "insertRow", "lineColor", params.lineColor, "colour", 2 )
		end
		params = params or {}
		local r = {
			id = params.id,
			height = params.rowHeight or opt.rowHeight or 40,
			isCategory = params.isCategory,
			params = params.params,
			rowColor = rowColours( params.rowColor, defaultRow ),
			lineColor = params.lineColor or defaultLine,
			y = 0,
		}
		local n = #rows
		r.y = n > 0 and rows[n].y + rows[n].height or 0
		r.index = n + 1
		rows[n + 1] = r
		if r.isCategory then categories[#categories + 1] = r end
		self._scrollHeight = r.y + r.height
		if r.y < -self._scrollY + height + margin or r.isCategory then
			syncRows()
		end
		momentum._updateScrollBar( self )
	end

	function view:deleteRow( index )
		widget._self( self, "deleteRow" )
		index = args.number( 2, "deleteRow", index, "finite" )
		local r = rows[index]
		if not r then return end
		if r.view then r.view:removeSelf(); r.view = nil end
		if r == sticky then sticky = nil end
		table.remove( rows, index )
		last = math.min( last, #rows )
		relayout( index )
	end

	function view:deleteRows( list )
		widget._self( self, "deleteRows" )
		args.check( 2, "deleteRows", list, "table" )
		for i = 1, #list do
			args.numberField( 2, "deleteRows", list, i, "finite" )
		end
		table.sort( list, function( a, b ) return a > b end )
		for _, index in ipairs( list ) do
			local r = rows[index]
			if r then
				if r.view then r.view:removeSelf(); r.view = nil end
				table.remove( rows, index )
			end
		end
		first, last, sticky = 1, 0, nil
		for i = 1, #rows do if rows[i].view then rows[i].view:removeSelf(); rows[i].view = nil end end
		relayout( 1 )
	end

	function view:deleteAllRows()
		widget._self( self, "deleteAllRows" )
		for i = 1, #rows do
			if rows[i].view then rows[i].view:removeSelf(); rows[i].view = nil end
		end
		rows = {}
		categories, sticky = {}, nil
		first, last = 1, 0
		self._scrollHeight = 0
		momentum._setPosition( self, 0, self._topPadding )
		-- A scroll the game asked for, under way, keeps within the rows
		-- as they stand: none for now.
		momentum._keepWithin( self )
	end

	function view:getNumRows()
		widget._self( self, "getNumRows" )
		return #rows
	end

	function view:getRowAtIndex( index )
		widget._self( self, "getRowAtIndex" )
		return rows[index] and rows[index].view
	end

	function view:getContentPosition()
		widget._self( self, "getContentPosition" )
		return self._scrollY
	end

	function view:setIsLocked( locked )
		widget._self( self, "setIsLocked" )
		self._isLocked = locked
	end

	function view:setRowColor( params )
		widget._self( self, "setRowColor" )
		args.check( 2, "setRowColor", params, "table" )
		args.numberField( 2, "setRowColor", params, "index", "finite" )
		widget._checkField( "setRowColor", "rowColor", params.rowColor, "colours", 2 )
		local r = rows[params.index or 0]
		if r then
			r.rowColor = rowColours( params.rowColor or defaultRow, r.rowColor )
			if r.view then r.view._background:setFillColor( unpack( r.rowColor.default ) ) end
		end
	end

	function view:reloadData()
		widget._self( self, "reloadData" )
		for i = first, last do
			if rows[i] and rows[i].view then
				rows[i].view:removeSelf()
				rows[i].view = nil
			end
		end
		if sticky and sticky.view then sticky.view:removeSelf(); sticky.view = nil end
		first, last, sticky = 1, 0, nil
		syncRows()
	end

	local function scrollY( y, time, onComplete )
		local _, minY, _, maxY = momentum._limits( view )
		momentum._scrollTo( view, 0, math.max( minY, math.min( maxY, y ) ), time, onComplete )
	end

	function view:scrollToY( params )
		widget._self( self, "scrollToY" )
		if args.opt( 2, "scrollToY", params, "table" ) then
			args.numberField( 2, "scrollToY", params, "y", "finite" )
			args.numberField( 2, "scrollToY", params, "time", "finite" )
			args.field( 2, "scrollToY", params, "onComplete", "function" )
		end
		params = params or {}
		scrollY( params.y or 0, params.time or 400, params.onComplete )
	end

	function view:scrollToIndex( index, time, onComplete )
		widget._self( self, "scrollToIndex" )
		index = args.number( 2, "scrollToIndex", index, "finite" )
		time = args.optNumber( 3, "scrollToIndex", time, nil, "finite" )
		args.opt( 4, "scrollToIndex", onComplete, "function" )
		-- The row comes to where the first row rests, below the top padding.
		local r = rows[index]
		if r then scrollY( view._topPadding - r.y, time or 400, onComplete ) end
	end

	-- Touches: a touch that begins on a row is that row's. Once the finger
	-- has stayed down for rowTouchDelay, the row is pressed and its lift
	-- releases it; a finger lifted sooner taps it, and that is all it hears.
	-- A sideways slide is a swipe; a drag up or down hands the touch to
	-- scrolling and releases a row whose press was told, and one that was
	-- not is never pressed. The delay runs on the game's clock, watched
	-- frame by frame only while a touched row waits for its press.
	local pressed, pressTold, downAt, waiting, startX, startY

	local function rowEvent( r, phase )
		if view._onRowTouch and r.view then
			view._onRowTouch( { name = "tableView", phase = phase, row = r.view, target = r.view } )
		end
	end

	local holdCheck

	local function stopWaiting()
		if waiting then
			waiting = false
			Runtime:removeEventListener( "enterFrame", holdCheck )
		end
	end

	local function press( r )
		pressTold = true
		if r.view then
			r.view._background:setFillColor( unpack( r.rowColor.over ) )
			rowEvent( r, "press" )
		end
	end

	-- A touched row the game deleted (deleteRow, deleteAllRows) is
	-- forgotten: its touch goes on as the view's alone, and the row hears
	-- nothing more.
	local function forgetDeletedRow()
		if pressed and rows[pressed.index] ~= pressed then
			stopWaiting()
			pressed = nil
		end
	end

	function holdCheck()
		forgetDeletedRow()
		if not pressed then
			stopWaiting()
		elseif system.getTimer() - downAt >= rowTouchDelay then
			stopWaiting()
			press( pressed )
		end
	end

	-- The row pressed goes back to rest; the touch presses nothing more.
	local function letGo()
		local r = pressed
		stopWaiting()
		pressed = nil
		if r.view then
			r.view._background:setFillColor( unpack( r.rowColor.default ) )
		end
		return r
	end

	function view:touch( event )
		widget._touchArgs( self, event )
		local phase = event.phase
		forgetDeletedRow()
		-- A press that fell due after the last frame comes before this
		-- touch's move or lift.
		if waiting and phase ~= "began" then
			holdCheck()
		end
		if phase == "began" then
			if pressed then letGo() end
			pressTold = false
			-- Slides are measured in the view's own coordinates: along its
			-- rows and across them, however it is scaled or turned.
			startX, startY = self:contentToLocal( event.xStart or event.x, event.yStart or event.y )
			local _, ly = content:contentToLocal( event.x, event.y )
			local found
			-- The pinned category lies over the rows under it.
			if sticky and sticky.view and ly >= sticky.view.y and ly < sticky.view.y + sticky.height then
				found = sticky
			end
			for i = first, last do
				if found then break end
				local r = rows[i]
				if r and r.view and ly >= r.y and ly < r.y + r.height then
					found = r
				end
			end
			if found and not found.isCategory and self._onRowTouch then
				pressed = found
				downAt = system.getTimer()
				if rowTouchDelay > 0 then
					if not waiting then
						waiting = true
						Runtime:addEventListener( "enterFrame", holdCheck )
					end
				else
					press( found )
				end
			end
		elseif phase == "moved" and pressed then
			local x, y = self:contentToLocal( event.x, event.y )
			local dx, dy = x - startX, y - startY
			if math.abs( dx ) > 10 and math.abs( dx ) > math.abs( dy ) then
				-- A sideways slide along a row: a swipe, no tap.
				local r = letGo()
				rowEvent( r, dx < 0 and "swipeLeft" or "swipeRight" )
			elseif math.abs( dy ) > 10 then
				local r = letGo()
				if pressTold then rowEvent( r, "release" ) end
			end
		elseif ( phase == "ended" or phase == "cancelled" ) and pressed then
			local told = pressTold
			local r = letGo()
			if told then
				rowEvent( r, "release" )
			elseif phase == "ended" and r.view and rows[r.index] == r then
				rowEvent( r, "tap" )
			end
		end
		return momentum._touch( self, event )
	end
	view:addEventListener( "touch", view )

	function view:_finalize()
		widget._self( self, "_finalize" )
		stopWaiting()
		momentum._stop( self )
		if self._hasFocus then display.getCurrentStage():setFocus( self, nil ) end
	end

	view.x, view.y = widget._calculatePosition( view, opt )
	if opt.parent then opt.parent:insert( view ) end
	return view
end

return M
