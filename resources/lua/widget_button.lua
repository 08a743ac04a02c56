-- widget.newButton: a push button drawn from the theme's nine slices (or a
-- game's sheet with frames of any size), from the game's own images
-- (defaultFile / overFile, or defaultFrame / overFrame of its sheet), as a
-- shape (shape = "rect", "roundedRect", "circle" or "polygon" with
-- vertices) or as its label alone (textOnly).
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

local shapes = { rect = true, roundedRect = true, circle = true, polygon = true }

local function colorPair( c, default )
	c = c or default
	return c.default or c, c.over or c.default or c
end

local function setFill( object, c )
	if object and object.setFillColor and c then
		object:setFillColor( unpack( c ) )
	end
end

function M.new( options, theme )
	local opt = options or {}
	widget._checkRequirements( opt, theme, "widget.newButton" )
	theme = theme or {}

	local shape = opt.shape
	if shape ~= nil and not opt.defaultFile and not opt.overFile then
		if not shapes[shape] then
			print( "WARNING: widget.newButton: option 'shape': \"" .. tostring( shape ) ..
				"\" is no button shape (rect, roundedRect, circle or polygon); the button is drawn as a rect" )
			shape = "rect"
		elseif shape == "polygon" and not opt.vertices then
			print( "WARNING: widget.newButton: option 'shape': a polygon needs the option 'vertices'; the button is drawn as a rect" )
			shape = "rect"
		end
	end

	local button = widget._new( { id = opt.id or "widget_button", baseDir = opt.baseDir, widgetType = "button" } )
	local width = opt.width or theme.width or 180
	local height = opt.height or theme.height or 40
	local view = display.newGroup()
	button:insert( view )
	local normal, over

	-- An image part from a file in its base folder or a frame of the
	-- game's sheet: at the options' size when they give both sides, else
	-- at its own; none without the file or the frame.
	local function image( source, which )
		if not ( source and which ) then
			return nil
		end
		return widget._image( view, source, which, opt.width, opt.height )
	end

	if opt.defaultFile or opt.overFile then
		-- A file that cannot be found is warned about by the display
		-- library, once; the button goes on with the image it has.
		local base = opt.baseDir or system.ResourceDirectory
		normal = image( opt.defaultFile, base )
		over = image( opt.overFile, base )
		-- Without its default image the button is where its hidden over
		-- image is.
		if over and not normal then
			over.isHitTestable = true
		end
	elseif shape then
		if shape == "circle" then
			normal = display.newCircle( view, 0, 0, opt.radius or width / 2 )
		elseif shape == "roundedRect" then
			normal = display.newRoundedRect( view, 0, 0, width, height, opt.cornerRadius or 8 )
		elseif shape == "polygon" then
			normal = display.newPolygon( view, 0, 0, opt.vertices )
		else
			normal = display.newRect( view, 0, 0, width, height )
		end
		widget._centre( normal )
		normal.strokeWidth = opt.strokeWidth or 0
	elseif opt.textOnly then
		normal = nil
	elseif opt.sheet and opt.defaultFrame then
		normal = image( opt.sheet, opt.defaultFrame )
		over = image( opt.sheet, opt.overFrame )
	else
		-- Nine slices: corners keep their frames' size, edges stretch
		-- along the sides and the middle both ways.
		local sheet, frame = widget._themeSheet( opt, theme )
		local names = { "topLeft", "topMiddle", "topRight", "middleLeft", "middle", "middleRight",
			"bottomLeft", "bottomMiddle", "bottomRight" }
		local function body( suffix )
			local g = display.newGroup()
			view:insert( g )
			local parts = {}
			for _, name in ipairs( names ) do
				local key = name .. suffix .. "Frame"
				local index = frame( theme[key] or ( "button_" .. name .. suffix ) )
				if index then
					parts[name] = display.newImage( g, sheet, index )
				end
			end
			local function side( name, axis )
				local part = parts[name]
				return part and part[axis] or 0
			end
			local lw, rw = side( "topLeft", "width" ), side( "topRight", "width" )
			local th, bh = side( "topLeft", "height" ), side( "bottomLeft", "height" )
			local mw, mh = math.max( width - lw - rw, 0 ), math.max( height - th - bh, 0 )
			local cols = { Left = { lw, -width / 2 + lw / 2 }, Middle = { mw, -width / 2 + lw + mw / 2 }, Right = { rw, width / 2 - rw / 2 } }
			local rows = { top = { th, -height / 2 + th / 2 }, middle = { mh, -height / 2 + th + mh / 2 }, bottom = { bh, height / 2 - bh / 2 } }
			for _, name in ipairs( names ) do
				local part = parts[name]
				if part then
					local row, col = name:match( "^(%l+)(%u%l+)$" )
					if not row then row, col = "middle", "Middle" end
					local w, h = cols[col][1], rows[row][1]
					if w > 0 and h > 0 then
						part.width, part.height = w, h
						part.x, part.y = cols[col][2], rows[row][2]
					else
						part:removeSelf()
					end
				end
			end
			return g
		end
		normal = body( "" )
		over = body( "Over" )
	end
	if over then
		over.isVisible = false
	end

	local fillDefault, fillOver = colorPair( opt.fillColor, { default = widget._colour{ 1, 1, 1, 1 }, over = widget._colour{ 0.8, 0.8, 0.8, 1 } } )
	local strokeDefault, strokeOver = colorPair( opt.strokeColor, { default = widget._colour{ 0, 0, 0, 1 } } )
	if shape then
		setFill( normal, fillDefault )
		if normal.setStrokeColor then normal:setStrokeColor( unpack( strokeDefault ) ) end
	end

	local labelDefault, labelOver = colorPair( opt.labelColor, theme.labelColor or { default = widget._colour{ 0, 0, 0, 1 }, over = widget._colour{ 0, 0, 0, 0.5 } } )
	local label = ( opt.emboss and display.newEmbossedText or display.newText )( {
		parent = view,
		text = opt.label or "",
		font = opt.font or theme.font or native.systemFont,
		fontSize = opt.fontSize or theme.fontSize or 14,
		align = opt.labelAlign or "center",
	} )
	label:setFillColor( unpack( labelDefault ) )
	label.x = ( opt.labelXOffset or 0 )
	label.y = ( opt.labelYOffset or 0 )
	if opt.labelAlign == "left" then
		label.anchorX = 0
		label.x = -width / 2 + 8 + ( opt.labelXOffset or 0 )
	elseif opt.labelAlign == "right" then
		label.anchorX = 1
		label.x = width / 2 - 8 + ( opt.labelXOffset or 0 )
	end

	button._view = view
	-- Games reach the label through the view too (to resize or recolour
	-- it): the same object at both places.
	button._label = label
	view._label = label
	button._normal = normal
	button._over = over
	button._isEnabled = opt.isEnabled ~= false
	button._pressed = false
	button.onPress, button.onRelease, button.onEvent = opt.onPress, opt.onRelease, opt.onEvent

	local function look( pressed )
		button._pressed = pressed
		if over then
			if normal then normal.isVisible = not pressed end
			over.isVisible = pressed
		elseif shape then
			setFill( normal, pressed and fillOver or fillDefault )
			if normal.setStrokeColor then normal:setStrokeColor( unpack( pressed and strokeOver or strokeDefault ) ) end
		end
		label:setFillColor( unpack( pressed and labelOver or labelDefault ) )
	end
	button._look = look

	-- The press ends: the focus is given back and the button rests.
	local lastEvent
	local function endPress( self )
		display.getCurrentStage():setFocus( self, nil )
		self._hasFocus = false
		look( false )
	end

	function button:touch( event )
		widget._touchArgs( self, event )
		local phase = event.phase
		if not self._isEnabled then
			-- Disabled during its own press (in onPress, say): the release
			-- still ends the press, silently.
			if self._hasFocus and ( phase == "ended" or phase == "cancelled" ) then
				endPress( self )
			end
			return true
		end
		local e = widget._event( event, self )
		lastEvent = e
		-- A listener may remove the button: then no other is called.
		if phase == "began" then
			display.getCurrentStage():setFocus( self, event.id )
			self._hasFocus = true
			look( true )
			if self.onPress then self.onPress( e ) end
			if self.onEvent and not self._removed then self.onEvent( e ) end
		elseif self._hasFocus then
			local inside = widget._isWithinBounds( self, event )
			if phase == "moved" then
				look( inside )
				if self.onEvent then self.onEvent( e ) end
			elseif phase == "ended" or phase == "cancelled" then
				endPress( self )
				if phase == "ended" and inside and self.onRelease then self.onRelease( e ) end
				if self.onEvent and not self._removed then self.onEvent( e ) end
			end
		end
		return true
	end
	button:addEventListener( "touch", button )

	-- A scroll view that takes the touch over (takeFocus) tells the
	-- button, whose press ends as a cancelled touch.
	function button:_loseFocus()
		widget._self( self, "_loseFocus" )
		if self._hasFocus then
			self._hasFocus = false
			look( false )
			if self.onEvent and not self._removed then
				local e = widget._event( lastEvent or {}, self, { phase = "cancelled" } )
				e.name = "touch"
				self.onEvent( e )
			end
		end
	end

	function button:setLabel( text )
		widget._self( self, "setLabel" )
		args.check( 2, "setLabel", text, "string|number" )
		self._label.text = text
	end

	function button:getLabel()
		widget._self( self, "getLabel" )
		return self._label.text
	end

	function button:setEnabled( enabled )
		widget._self( self, "setEnabled" )
		self._isEnabled = enabled and true or false
	end

	function button:setFillColor( ... )
		widget._self( self, "setFillColor" )
		local c = widget._colourArgs( "setFillColor", ... )
		fillDefault = c.default or c
		fillOver = c.over or fillDefault
		if shape then look( self._pressed ) end
	end

	function button:setStrokeColor( ... )
		widget._self( self, "setStrokeColor" )
		local c = widget._colourArgs( "setStrokeColor", ... )
		strokeDefault = c.default or c
		strokeOver = c.over or strokeDefault
		if shape then look( self._pressed ) end
	end

	function button:_finalize()
		widget._self( self, "_finalize" )
		self._removed = true
		if self._hasFocus then
			display.getCurrentStage():setFocus( self, nil )
			self._hasFocus = false
		end
	end

	button.x, button.y = widget._calculatePosition( button, opt )
	if opt.parent then opt.parent:insert( button ) end
	return button
end

return M
