-- widget.newScrollView: a clipped area whose content the finger drags and
-- flicks (widget_momentumScrolling). Objects go in with insert; positions
-- inside are from the content's top left corner.
local widget = require( "widget" )
local momentum = require( "widget_momentumScrolling" )
local args = require( "ZolvinArgs" )

local M = {}

function M.new( options )
	local opt = options or {}
	local view = widget._newContainer( { id = opt.id or "widget_scrollView", baseDir = opt.baseDir, widgetType = "scrollView" } )
	local width = opt.width or display.contentWidth
	local height = opt.height or display.contentHeight
	view.width, view.height = width, height
	view._width, view._height = width, height
	view._scrollWidth = opt.scrollWidth or width
	view._scrollHeight = opt.scrollHeight or height
	view._friction = opt.friction or 0.972
	view._isLocked = opt.isLocked or false
	view._isHorizontalLocked = opt.horizontalScrollDisabled or false
	view._isVerticalLocked = opt.verticalScrollDisabled or false
	view._listener = opt.listener
	view._hideScrollBar = opt.hideScrollBar
	view._autoSize = not ( opt.scrollWidth or opt.scrollHeight )
	momentum._takeOptions( view, opt, "newScrollView", true )

	view._containerInsert = view.insert
	local background = momentum._rect( nil, 0, 0, width, height )
	view:_containerInsert( background )
	background:setFillColor( unpack( opt.backgroundColor or widget._colour{ 1, 1, 1, 1 } ) )
	if opt.hideBackground then background.isVisible = false; background.isHitTestable = true end
	view._background = background

	local content = display.newGroup()
	view:_containerInsert( content )
	view._view = content
	momentum._setPosition( view, view._leftPadding, view._topPadding )
	momentum.createScrollBar( view, opt )

	-- Content grows with what is put in it (unless its size was given):
	-- its size reaches from the content's origin to the far edges of what
	-- it holds.
	local function fit()
		if view._autoSize and content.numChildren > 0 then
			local b = content.contentBounds
			local ox, oy = content:localToContent( 0, 0 )
			view._scrollWidth = math.max( width, b.xMax - ox )
			view._scrollHeight = math.max( height, b.yMax - oy )
		end
		momentum._updateScrollBar( view )
	end

	-- As a group's insert and remove: ( [index,] object ) and ( index or
	-- object ). The group's own reports name the game's line too (called
	-- here as the methods they are, so that they name them).
	local function insert( group, ... )
		return group:insert( ... )
	end
	local function remove( group, ... )
		return group:remove( ... )
	end

	function view:insert( a, b )
		widget._self( self, "insert" )
		if b ~= nil and type( a ) == "number" then
			args.check( 3, "insert", b, "table", "display object" )
			args.results( pcall( insert, content, a, b ) )
		else
			args.check( 2, "insert", a, "table", "display object" )
			if b ~= nil then
				args.results( pcall( insert, content, a, b ) )
			else
				args.results( pcall( insert, content, a ) )
			end
		end
		fit()
	end

	-- Once the view is removed, what the game puts in it (a picture that
	-- arrives late, say) goes where the view went: it is removed too.
	view._whenEnded = {
		insert = function( _, a, b )
			display.remove( ( b ~= nil and type( a ) == "number" ) and b or a )
		end,
	}

	function view:remove( object )
		widget._self( self, "remove" )
		args.check( 2, "remove", object, "number|table", "number or display object" )
		args.results( pcall( remove, content, object ) )
		fit()
		momentum._keepWithin( self )
	end

	function view:getView()
		widget._self( self, "getView" )
		return content
	end

	function view:getContentPosition()
		widget._self( self, "getContentPosition" )
		return self._scrollX, self._scrollY
	end

	function view:getVelocity()
		widget._self( self, "getVelocity" )
		return self._velocityY or 0
	end

	function view:setIsLocked( locked, direction )
		widget._self( self, "setIsLocked" )
		if direction == "horizontal" then
			self._isHorizontalLocked = locked
		elseif direction == "vertical" then
			self._isVerticalLocked = locked
		else
			self._isLocked = locked
		end
	end

	function view:setScrollWidth( w )
		widget._self( self, "setScrollWidth" )
		w = args.number( 2, "setScrollWidth", w, "size" )
		self._scrollWidth, self._autoSize = w, false
		momentum._updateScrollBar( self )
		momentum._keepWithin( self )
	end

	function view:setScrollHeight( h )
		widget._self( self, "setScrollHeight" )
		h = args.number( 2, "setScrollHeight", h, "size" )
		self._scrollHeight, self._autoSize = h, false
		momentum._updateScrollBar( self )
		momentum._keepWithin( self )
	end

	function view:setSize( w, h )
		widget._self( self, "setSize" )
		w = args.number( 2, "setSize", w, "positive" )
		h = args.number( 3, "setSize", h, "positive" )
		width, height = w, h
		self.width, self.height = w, h
		self._width, self._height = w, h
		background.width, background.height = w, h
		momentum._setPosition( self, self._scrollX, self._scrollY )
		momentum._keepWithin( self )
	end

	-- Moves the content to (x, y) from its top left corner, over time
	-- milliseconds (400 by default, 0 at once).
	-- The options are checked here: a bad one would fail in every frame.
	function view:scrollToPosition( params )
		widget._self( self, "scrollToPosition" )
		params = args.opt( 2, "scrollToPosition", params, "table" ) or {}
		local x = args.field( 2, "scrollToPosition", params, "x", "number", "finite" ) or self._scrollX
		local y = args.field( 2, "scrollToPosition", params, "y", "number", "finite" ) or self._scrollY
		local time = args.field( 2, "scrollToPosition", params, "time", "number", "finite" ) or 400
		args.field( 2, "scrollToPosition", params, "onComplete", "function" )
		momentum._scrollTo( self, x, y, time, params.onComplete )
	end

	function view:scrollTo( position, params )
		widget._self( self, "scrollTo" )
		args.check( 2, "scrollTo", position, "string" )
		params = args.opt( 3, "scrollTo", params, "table" ) or {}
		local minX, minY, maxX, maxY = momentum._limits( self )
		local to = { time = params.time, onComplete = params.onComplete }
		if position == "top" then to.y = maxY
		elseif position == "bottom" then to.y = minY
		elseif position == "left" then to.x = maxX
		elseif position == "right" then to.x = minX
		else
			-- Said, and nothing moves: a misspelt place is the game's to see.
			print( "WARNING: scrollTo: position '" .. position .. "' is not one of \"top\", \"bottom\", \"left\" or \"right\"; the view stays where it is" )
			return
		end
		self:scrollToPosition( to )
	end

	-- A control inside the view hands a touch over once it becomes a drag.
	-- The drag counts from where the finger first landed.
	function view:takeFocus( event )
		widget._self( self, "takeFocus" )
		args.check( 2, "takeFocus", event, "table" )
		for _, key in ipairs{ "x", "y", "xStart", "yStart" } do
			local v = event[key]
			-- Where the touch began is optional: its position now stands in.
			local problem = ( v ~= nil or key == "x" or key == "y" ) and args.numberProblem( v, "finite" )
			if problem then
				args.error( 2, "takeFocus", "field '" .. key .. "': " .. problem )
			end
		end
		local e = {}
		for k, v in pairs( event ) do e[k] = v end
		e.phase = "began"
		e.x, e.y = event.xStart or event.x, event.yStart or event.y
		momentum._touch( self, e )
		e.phase = "moved"
		e.x, e.y = event.x, event.y
		momentum._touch( self, e )
		-- The control that had the touch is told it has lost it.
		local from = event.target
		if type( from ) == "table" and from ~= self and type( from._loseFocus ) == "function" then
			from:_loseFocus()
		end
	end

	function view:touch( event )
		widget._touchArgs( self, event )
		return momentum._touch( self, event )
	end
	view:addEventListener( "touch", view )

	function view:_finalize()
		widget._self( self, "_finalize" )
		momentum._stop( self )
		if self._hasFocus then display.getCurrentStage():setFocus( self, nil ) end
	end

	view.x, view.y = widget._calculatePosition( view, opt )
	if opt.parent then opt.parent:insert( view ) end
	return view
end

return M
