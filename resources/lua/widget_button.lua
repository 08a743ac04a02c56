-- widget.newButton: a push button drawn from the theme's nine slices, from
-- the game's own images (defaultFile / overFile), as a shape (shape =
-- "rect", "roundedRect" or "circle") or as its label alone (textOnly).
local widget = require( "widget" )
local args = require( "ZolvinArgs" )

local M = {}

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

	local button = widget._new( { id = opt.id or "widget_button", baseDir = opt.baseDir, widgetType = "button" } )
	local width = opt.width or theme.width or 180
	local height = opt.height or theme.height or 40
	local view = display.newGroup()
	button:insert( view )
	local normal, over

	if opt.defaultFile then
		local base = opt.baseDir or system.ResourceDirectory
		if opt.width and opt.height then
			normal = display.newImageRect( view, opt.defaultFile, base, width, height )
			over = opt.overFile and display.newImageRect( view, opt.overFile, base, width, height )
		else
			normal = display.newImage( view, opt.defaultFile, base )
			over = opt.overFile and display.newImage( view, opt.overFile, base )
		end
	elseif opt.shape then
		local shape = opt.shape
		if shape == "circle" then
			normal = display.newCircle( view, 0, 0, opt.radius or width / 2 )
		elseif shape == "roundedRect" then
			normal = display.newRoundedRect( view, 0, 0, width, height, opt.cornerRadius or 8 )
		else
			normal = display.newRect( view, 0, 0, width, height )
		end
		normal.strokeWidth = opt.strokeWidth or 0
	elseif opt.textOnly then
		normal = nil
	elseif opt.sheet and opt.defaultFrame then
		local sheet = opt.sheet
		normal = display.newImageRect( view, sheet, opt.defaultFrame, width, height )
		over = opt.overFrame and display.newImageRect( view, sheet, opt.overFrame, width, height )
	else
		-- Nine slices: corners keep their size, edges and middle stretch.
		local sheet, frame = widget._themeSheet( opt, theme )
		local c = theme.sliceSize or 8
		local function body( suffix )
			local g = display.newGroup()
			local mw, mh = math.max( width - 2 * c, 0 ), math.max( height - 2 * c, 0 )
			local cols = { { "Left", c, -width / 2 + c / 2 }, { "Middle", mw, 0 }, { "Right", c, width / 2 - c / 2 } }
			local rows = { { "top", c, -height / 2 + c / 2 }, { "middle", mh, 0 }, { "bottom", c, height / 2 - c / 2 } }
			for _, row in ipairs( rows ) do
				for _, col in ipairs( cols ) do
					local name = row[1] .. col[1]
					if name == "middleMiddle" then name = "middle" end
					local key = name .. suffix .. "Frame"
					local index = frame( theme[key] or ( "button_" .. name .. suffix ) )
					if col[2] > 0 and row[2] > 0 and index then
						local part = display.newImageRect( g, sheet, index, col[2], row[2] )
						part.x, part.y = col[3], row[3]
					end
				end
			end
			view:insert( g )
			return g
		end
		normal = body( "" )
		over = body( "Over" )
	end
	if over then
		over.isVisible = false
	end

	local fillDefault, fillOver = colorPair( opt.fillColor, { default = { 1, 1, 1, 1 }, over = { 0.8, 0.8, 0.8, 1 } } )
	local strokeDefault, strokeOver = colorPair( opt.strokeColor, { 0, 0, 0, 1 } )
	if opt.shape then
		setFill( normal, fillDefault )
		if normal.setStrokeColor then normal:setStrokeColor( unpack( strokeDefault ) ) end
	end

	local labelDefault, labelOver = colorPair( opt.labelColor, theme.labelColor or { default = { 0, 0, 0, 1 }, over = { 0, 0, 0, 0.5 } } )
	local label = display.newText( {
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
	button._label = label
	button._normal = normal
	button._over = over
	button._isEnabled = opt.isEnabled ~= false
	button._pressed = false
	button.onPress, button.onRelease, button.onEvent = opt.onPress, opt.onRelease, opt.onEvent

	local function look( pressed )
		button._pressed = pressed
		if over then
			normal.isVisible = not pressed
			over.isVisible = pressed
		elseif opt.shape then
			setFill( normal, pressed and fillOver or fillDefault )
			if normal.setStrokeColor then normal:setStrokeColor( unpack( pressed and strokeOver or strokeDefault ) ) end
		end
		label:setFillColor( unpack( pressed and labelOver or labelDefault ) )
	end
	button._look = look

	function button:touch( event )
		widget._touchArgs( self, event )
		if not self._isEnabled then
			return true
		end
		local phase = event.phase
		local e = widget._event( event, self )
		if phase == "began" then
			display.getCurrentStage():setFocus( self, event.id )
			self._hasFocus = true
			look( true )
			if self.onPress then self.onPress( e ) end
			if self.onEvent then self.onEvent( e ) end
		elseif self._hasFocus then
			local inside = widget._isWithinBounds( self, event )
			if phase == "moved" then
				look( inside )
				if self.onEvent then self.onEvent( e ) end
			elseif phase == "ended" or phase == "cancelled" then
				display.getCurrentStage():setFocus( self, nil )
				self._hasFocus = false
				look( false )
				if phase == "ended" and inside and self.onRelease then self.onRelease( e ) end
				if self.onEvent then self.onEvent( e ) end
			end
		end
		return true
	end
	button:addEventListener( "touch", button )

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
		if opt.shape then look( self._pressed ) end
	end

	function button:setStrokeColor( ... )
		widget._self( self, "setStrokeColor" )
		local c = widget._colourArgs( "setStrokeColor", ... )
		strokeDefault = c.default or c
		strokeOver = c.over or strokeDefault
		if opt.shape then look( self._pressed ) end
	end

	function button:_finalize()
		widget._self( self, "_finalize" )
		if self._hasFocus then
			display.getCurrentStage():setFocus( self, nil )
		end
	end

	button.x, button.y = widget._calculatePosition( button, opt )
	if opt.parent then opt.parent:insert( button ) end
	return button
end

return M
