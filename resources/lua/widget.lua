-- The widget library: the common widget object every control is built on,
-- themes and their requirement checks, the anchor guard that keeps controls
-- independent of the game's display defaults, and the constructors that
-- load each control's module on first use.
local widget =
{
	version = "2.0",
	themeName = "default",
	mouseEventsEnabled = false,
}

local args = require( "ZolvinArgs" )

local isGraphicsV1 = ( 1 == display.getDefault( "graphicsCompatibility" ) )

-- Removing a group removes the widgets in it through their own removal
-- (so their finalizers run) before the group leaves its parent.
local function removeGroupTree( group )
	local n = group.numChildren
	if n then
		for i = n, 1, -1 do
			local child = group[i]
			if child then
				if child._isWidget then
					child:removeSelf()
				elseif child.numChildren then
					removeGroupTree( child )
				end
			end
		end
	end
end

local function groupRemoveSelf( self )
	-- The words of the display objects' own removeSelf.
	if type( self ) ~= "table" then
		args.raise( "ERROR: table expected. If this is a function call, you might have used '.' instead of ':'" )
	end
	removeGroupTree( self )
	local parent = self.parent
	if parent and type( parent.remove ) == "function" then
		parent:remove( self )
	end
end

local originalNewGroup = display.newGroup
function display.newGroup( ... )
	local group = originalNewGroup( ... )
	group.removeSelf = groupRemoveSelf
	return group
end

-- Every public method of a control starts here: called with a dot, or on
-- something that is no control, it is refused at the game's line rather
-- than failing on a missing part inside the library.
function widget._self( self, name )
	if type( self ) ~= "table" or not self._isWidget then
		args.error( 1, name, args.expected( "widget", self ) )
	end
	return self
end

-- The colour of setFillColor and setStrokeColor of a control: one to four
-- numbers, or one table of them (or of `default` and `over` ones).
function widget._colourArgs( name, ... )
	local n = select( "#", ... )
	local c = { ... }
	if n == 1 and type( c[1] ) == "table" then
		local problem, at = widget._colourProblem( c[1], true )
		if problem then
			args.error( 2, name, ( at ~= "" and ( "colour" .. at .. ": " ) or "" ) .. problem )
		end
		return c[1]
	end
	for i = 1, math.max( n, 1 ) do
		local problem = args.numberProblem( c[i] )
		if problem then
			args.error( i + 1, name, problem )
		end
	end
	return c
end

-- A control's touch listener called by the game: a control and an event.
function widget._touchArgs( self, event )
	widget._self( self, "touch" )
	args.check( 2, "touch", event, "table" )
end

-- A control ends once: its _finalize stops what it runs (timers,
-- enterFrame listeners, transitions, the touch focus it holds), and from
-- then on its listeners hear nothing.
local function endWidget( object )
	if object._removed then
		return
	end
	object._removed = true
	if type( object._finalize ) == "function" then
		object:_finalize()
	end
end

local function widgetRemoveSelf( self )
	widget._self( self, "removeSelf" )
	endWidget( self )
	-- The controls inside (a scroll view's content, a table view's rows)
	-- end with it, as the controls in a removed group do.
	removeGroupTree( self )
	self:_removeSelf()
end

-- The engine finalizes every removed object, however it left (a group or
-- container removed around it, group:remove, the stage's remove), the
-- objects inside a group before the group: a control still running ends
-- there, before its parts are gone. The engine has let go of the
-- object's touch focus already.
local function widgetFinalized( event )
	local object = event.target
	if type( object ) == "table" and not object._removed then
		object._hasFocus = false
		endWidget( object )
	end
end

-- The controls' objects made by the constructor under way, removed again
-- when it fails (nil outside a guarded constructor).
local building = nil

local function makeWidget( object, options )
	if building then
		building[#building + 1] = object
	end
	local opt = options or {}
	object.id = opt.id or "widget*"
	object.baseDir = opt.baseDir or system.ResourceDirectory
	object._isWidget = true
	object._widgetType = opt.widgetType
	object._removeSelf = object.removeSelf
	object.removeSelf = widgetRemoveSelf
	object._loseFocus = widget._loseFocus
	object:addEventListener( "finalize", widgetFinalized )
	return object
end

-- A control ends for good: from then on its methods do nothing and raise
-- nothing, at the call or later. Its parts are gone or going, and what a
-- method would start (a tween, a frame listener, a timer, a touch focus)
-- would outlive it and fail on them. Its queries (get...) still answer
-- what it knew. Applied by the constructors to every control they return,
-- over its Lua function fields but the two that end it and the game's own
-- listeners passed in the options (button.onPress = options.onPress). The
-- display's own methods kept in fields (a container's insert) do nothing
-- on a removed object already. A control may give, in its _whenEnded
-- table, what one of its methods does instead once it ended (a scroll
-- view's insert removes the object: it goes where the view went).
local function results( ... )
	return ...
end

local function endedMethod( method, whenEnded )
	return function( self, ... )
		if type( self ) == "table" and self._isWidget and self._removed then
			if whenEnded then
				whenEnded( self, ... )
			end
			return
		end
		-- Not a tail call: a refused argument names the method as the
		-- game called it.
		return results( method( self, ... ) )
	end
end

local keptMethods = { _finalize = true, _removeSelf = true }

local function isCFunction( f )
	return debug and debug.getinfo and debug.getinfo( f, "S" ).what == "C"
end

local function sealMethods( control, options )
	if type( control ) ~= "table" then
		return control
	end
	local opt = options or {}
	local methods = {}
	for key, value in pairs( control ) do
		if type( value ) == "function" and type( key ) == "string" and not keptMethods[key]
			and not key:find( "^get" ) and opt[key] ~= value and not isCFunction( value ) then
			methods[key] = value
		end
	end
	local whenEnded = type( control._whenEnded ) == "table" and control._whenEnded or {}
	for key, method in pairs( methods ) do
		control[key] = endedMethod( method, whenEnded[key] )
	end
	return control
end

function widget._new( options )
	args.opt( 1, "_new", options, "table" )
	local group = display.newGroup()
	makeWidget( group, options )
	if not isGraphicsV1 then
		group.anchorChildren = true
	end
	return group
end

function widget._newContainer( options )
	args.opt( 1, "_newContainer", options, "table" )
	-- Under graphics compatibility 1 the display's own container function,
	-- which takes it without a warning: the game made no container.
	local newContainer = isGraphicsV1 and display._newContainer or display.newContainer
	return makeWidget( newContainer( display.contentWidth, display.contentHeight ), options )
end

function widget._getFrameIndex( theme, frame )
	if type( theme ) == "table" and type( theme.data ) == "string" then
		local data = require( theme.data )
		if type( data.getFrameIndex ) == "function" then
			return data:getFrameIndex( frame )
		end
	end
end

-- The level of the first function up the stack that is not the engine's own
-- (embedded modules carry no source), so that an error names the game's
-- file and line however deep inside the library it is found.
function widget._callerLevel( fallback )
	if debug and type( debug.getinfo ) == "function" then
		local level = 3
		while true do
			local info = debug.getinfo( level, "S" )
			if not info then
				break
			end
			if info.what ~= "C" and info.source ~= "=?" and info.short_src ~= "?" and info.what ~= "tail" then
				return level - 1
			end
			level = level + 1
		end
	end
	return fallback or 3
end

-- The image sheet of a theme entry and a function from frame name to frame
-- number. A game's own sheet comes either as a file and a frame-data module
-- (options sheet and data) or as an image sheet object whose frame numbers
-- the options give under the theme's keys (handleFrame = 3). Sheets are
-- made once per image file.
local sheets = {}
function widget._themeSheet( options, theme )
	args.opt( 1, "_themeSheet", options, "table" )
	args.check( 2, "_themeSheet", theme, "table" )
	local opt = options or {}
	if opt.sheet and type( opt.sheet ) ~= "string" then
		local keyOf = {}
		for key, value in pairs( theme or {} ) do
			if type( key ) == "string" and key:sub( -5 ) == "Frame" and type( value ) == "string" then
				keyOf[value] = key
			end
		end
		return opt.sheet, function( name ) return opt[keyOf[name] or name] end
	end
	local file = opt.sheet or theme.sheet
	local dataName = opt.data or theme.data
	if type( dataName ) ~= "string" then
		args.error( 2, "_themeSheet", "field 'data': " .. args.expected( "string", dataName ) )
	end
	if type( file ) ~= "string" then
		args.error( 2, "_themeSheet", "field 'sheet': " .. args.expected( "string", file ) )
	end
	local data = require( dataName )
	local sheet = sheets[file]
	if not sheet then
		sheet = graphics.newImageSheet( file, system.ResourceDirectory, data:getSheet() )
		-- A sheet that cannot be read makes no control: said at the game's
		-- line, after the display library's own warning.
		if not sheet then
			args.raise( "widget: the image sheet '" .. file .. "' cannot be loaded" )
		end
		sheets[file] = sheet
	end
	return sheet, function( name ) return data:getFrameIndex( name ) end
end

-- The touch event passed to a game's listeners, with the control as target.
function widget._event( event, target, extra )
	args.check( 1, "_event", event, "table" )
	args.opt( 3, "_event", extra, "table" )
	local e = {}
	for k, v in pairs( event ) do
		e[k] = v
	end
	e.target = target
	if extra then
		for k, v in pairs( extra ) do
			e[k] = v
		end
	end
	return e
end

function widget._checkRequirements( options, theme, name )
	args.opt( 1, "_checkRequirements", options, "table" )
	args.opt( 2, "_checkRequirements", theme, "table" )
	args.check( 3, "_checkRequirements", name, "string" )
	if options and ( options.defaultFile or options.overFile ) then
		return
	end
	local hasTheme = widget.theme ~= nil
	local message
	if not theme then
		message = "WARNING: Either you haven't set a theme using widget.setTheme or the widget theme you are using does not support " .. tostring( name )
	elseif not ( options and options.data ) and not theme.data then
		if hasTheme then
			message = "ERROR: " .. name .. ": theme data file expected, got nil"
		else
			message = "ERROR: " .. name .. ": Attempt to create a widget with no custom imageSheet data set and no theme set, if you want to use a theme, you must call widget.setTheme( theme )"
		end
	elseif not ( options and options.sheet ) and not theme.sheet then
		if hasTheme then
			message = "ERROR: " .. name .. ": Theme sheet expected, got nil"
		else
			message = "ERROR: " .. name .. ": Attempt to create a widget with no custom imageSheet set and no theme set, if you want to use a theme, you must call widget.setTheme( theme )"
		end
	end
	if message then
		error( message, widget._callerLevel( 3 ) )
	end
end

-- What is wrong with v as a colour: an array of one to four numbers, as
-- setFillColor takes them; with pair, also a table of such arrays under
-- `default` and `over` (the colours of a control at rest and pressed).
-- Nil when nothing is, else the problem and the path below v it is at.
local function colourProblem( v, pair )
	if type( v ) ~= "table" then
		return args.expected( "table", v ), ""
	end
	if pair and ( v.default ~= nil or v.over ~= nil ) then
		for _, key in ipairs{ "default", "over" } do
			if v[key] ~= nil then
				local problem, at = colourProblem( v[key], false )
				if problem then
					return problem, "." .. key .. at
				end
			end
		end
		return nil
	end
	local n = #v
	if n == 0 then
		return "1 to 4 colour components expected, got 0", ""
	end
	for i = 1, n do
		local problem = args.numberProblem( v[i] )
		if problem then
			return problem, "[" .. i .. "]"
		end
	end
	return nil
end
widget._colourProblem = colourProblem

-- What is wrong with v as a value of the kind, or nil: a number rule
-- ("finite", "positive", "size"), "position" (a finite number, or a string
-- of one), "colour" and "colours" (see above),
-- "group" (a display group to insert into), or Lua types joined by "|".
-- Second, the path below v of the part that is wrong.
local numberRules = { finite = true, positive = true, size = true }
-- Sizes and positions become the display's, which holds what a 32-bit
-- float holds: beyond that the display refuses them, deep inside a control.
local realMax = 3.4028234663852886e38
local realRange = string.format( "%g", realMax )
local function kindProblem( v, kind )
	if numberRules[kind] then
		local problem = args.numberProblem( v, kind )
		if not problem and kind ~= "finite" and v > realMax then
			problem = "number from 0 to " .. realRange .. " expected, got " .. args.valueText( v )
		end
		return problem
	elseif kind == "position" then
		-- Used in sums and given to the display as it is: a numeric string
		-- reads as its number, as everywhere in Lua.
		v = type( v ) == "string" and tonumber( v ) or v
		local problem = args.numberProblem( v, "finite" )
		if not problem and ( v > realMax or v < -realMax ) then
			problem = "number from -" .. realRange .. " to " .. realRange .. " expected, got " .. args.valueText( v )
		end
		return problem
	elseif kind == "colour" or kind == "colours" then
		return colourProblem( v, kind == "colours" )
	elseif kind == "group" then
		if type( v ) ~= "table" or type( v.insert ) ~= "function" then
			return args.expected( "display group", v )
		end
		return nil
	end
	for t in kind:gmatch( "[^|]+" ) do
		if type( v ) == t then
			return nil
		end
	end
	return kind:gsub( "|", " or " ) .. " expected, got " .. type( v )
end

-- Field path of the options of the constructor name (or of argument n of
-- the function name): nil, or of the kind; refused at the game's line
-- otherwise ("field 'columns[2].width': ...").
function widget._checkField( name, path, v, kind, n )
	if v ~= nil then
		local problem, at = kindProblem( v, kind )
		if problem then
			args.error( n or 1, name, "field '" .. path .. ( at or "" ) .. "': " .. problem )
		end
	end
	return v
end

-- What the constructors' options take, checked before any part is made:
-- a value that would fail deep inside a control, or later in a touch or a
-- frame, is refused at the game's line. Sizes are positive, positions and
-- other numbers finite; listeners are functions.
local optionKinds = {
	x = "position", y = "position", left = "position", top = "position",
	labelXOffset = "position", labelYOffset = "position",
	width = "positive", height = "positive", radius = "positive", rowHeight = "positive",
	segmentWidth = "positive", frameWidth = "positive", frameHeight = "positive",
	handleWidth = "positive", handleHeight = "positive", scrollWidth = "positive", scrollHeight = "positive",
	incrementEvery = "positive",
	strokeWidth = "size", cornerRadius = "size", edgeWidth = "size", magnifyingGlassSize = "size",
	timerIncrementSpeed = "size", friction = "size",
	value = "finite", initialValue = "finite", minimumValue = "finite", maximumValue = "finite",
	stepValue = "finite", changeSpeedAtIncrement = "finite", deltaAngle = "finite", defaultSegment = "finite",
	frameOn = "finite", frameOff = "finite", startFrame = "finite", defaultFrame = "finite", overFrame = "finite",
	onPress = "function", onRelease = "function", onEvent = "function", onHold = "function",
	listener = "function", onRowRender = "function", onRowTouch = "function", onRowUpdate = "function",
	onValueSelected = "function", rowTouchDelay = "size",
	fillColor = "colours", strokeColor = "colours", labelColor = "colours",
	backgroundColor = "colour", fontColor = "colour", fontColorSelected = "colour",
	label = "string|number", placeholder = "string|number",
	labelAlign = "string", orientation = "string", style = "string", shape = "string",
	-- A button's images: files, or an image sheet (its first frame).
	defaultFile = "string|userdata", overFile = "string|userdata", data = "string",
	sheet = "string|userdata", baseDir = "userdata",
	columns = "table", segments = "table", buttons = "table", parent = "group",
	-- A polygon button's points; a spinner's frame animation.
	vertices = "table", count = "positive", time = "positive",
	-- Sizes, offsets and files of the parts of a game's own sheet.
	tabSelectedFrameWidth = "positive", tabSelectedFrameHeight = "positive",
	backgroundFile = "string", tabSelectedLeftFile = "string", tabSelectedMiddleFile = "string", tabSelectedRightFile = "string",
	onOffBackgroundWidth = "positive", onOffBackgroundHeight = "positive", onOffOverlayWidth = "positive", onOffOverlayHeight = "positive",
	fillOuterWidth = "positive", fillOuterHeight = "positive", fillWidth = "positive", fillHeight = "positive",
	fillXOffset = "position", fillYOffset = "position",
	segmentFrameWidth = "positive", segmentFrameHeight = "positive",
	-- A picker's columns: their colour, the border round them and the
	-- lines' distance from the middle row.
	columnColor = "colour", borderPadding = "size", middleSpanOffset = "finite",
}
-- Where a constructor takes an option otherwise: a search field passes its
-- listener on to its text field, which takes a table listener too.
local optionOverrides = {
	newSearchField = { listener = "function|table" },
}

function widget._checkOptions( options, name )
	if args.opt( 1, name, options, "table" ) == nil then
		return
	end
	local overrides = optionOverrides[name]
	for key, kind in pairs( optionKinds ) do
		local v = options[key]
		if v ~= nil then
			widget._checkField( name, key, v, overrides and overrides[key] or kind )
		end
	end
end

function widget._isWithinBounds( object, event )
	args.check( 1, "_isWithinBounds", object, "table" )
	args.check( 2, "_isWithinBounds", event, "table" )
	local bounds = object.contentBounds
	if type( bounds ) == "table" and type( event.x ) == "number" and type( event.y ) == "number" then
		return bounds.xMin <= event.x and event.x <= bounds.xMax and bounds.yMin <= event.y and event.y <= bounds.yMax
	end
	return true
end

function widget._convertColorToV1( color )
	local problem, at = colourProblem( color, false )
	if problem then
		args.error( 1, "_convertColorToV1", ( at ~= "" and ( "color" .. at .. ": " ) or "" ) .. problem )
	end
	for i = 1, #color do
		color[i] = color[i] * 255
	end
end

-- A colour of the library's own, given from 0 to 1, in the range of the
-- game's colours (0 to 255 under graphics compatibility 1).
function widget._colour( c )
	args.check( 1, "_colour", c, "table" )
	if not isGraphicsV1 then
		return c
	end
	local scaled = {}
	for i = 1, #c do scaled[i] = c[i] * 255 end
	return scaled
end

-- A part of a control placed by its centre at its group's origin: every
-- graphics mode keeps the centre as x and y, while a new image or
-- rectangle may start at its corner. No part (nil) stays none.
function widget._centre( object )
	args.opt( 1, "_centre", object, "table" )
	if object then
		object.x, object.y = 0, 0
	end
	return object
end

-- An image part of a control in parent, centred: a file in its base folder
-- (source, which = file, baseDir) or a frame of an image sheet (source,
-- which = sheet, index), at w by h when both are given, else at its own
-- size.
function widget._image( parent, source, which, w, h )
	if w and h then
		return widget._centre( display.newImageRect( parent, source, which, w, h ) )
	end
	return widget._centre( display.newImage( parent, source, which ) )
end

function widget._calculatePosition( object, options )
	args.check( 1, "_calculatePosition", object, "table" )
	args.check( 2, "_calculatePosition", options, "table" )
	local x, y = options.x, options.y
	if x and y then
		return x, y, x, y
	end
	local left, top = options.left or 0, options.top or 0
	x = left + 0.5 * object.contentWidth
	y = top + 0.5 * object.contentHeight
	if isGraphicsV1 then
		return x, y, x, y
	end
	local ax, ay = widget._oldAnchorX or 0.5, widget._oldAnchorY or 0.5
	local ox = left + ax * object.contentWidth
	local oy = top + ay * object.contentHeight
	return math.floor( ox ), math.floor( oy ), ox, oy
end

function widget._fileExists( name, baseDir )
	args.check( 1, "_fileExists", name, "string" )
	return system.pathForFile( name, baseDir or system.ResourceDirectory, true )
end

function widget._loseFocus()
end

function widget.setTheme( name )
	args.check( 1, "setTheme", name, "string" )
	widget.theme = require( name )
	widget.themeName = name
end

function widget.setMouseEventsEnabled( flag )
	widget.mouseEventsEnabled = flag
end

function widget.isSeven()
	return widget.themeName == "widget_theme_ios7"
end

function widget.isHolo()
	if widget.themeName == "widget_theme_android_holo_dark" or widget.themeName == "widget_theme_android_holo_light" then
		return true
	end
end

local function themeEntry( key, options )
	local entry = widget.theme and widget.theme[key]
	if entry and options and options.style and type( entry[options.style] ) == "table" then
		entry = entry[options.style]
	end
	return entry
end

local constructors =
{
	newTableView = { "widget_tableview", "tableView" },
	newPickerWheel = { "widget_pickerWheel", "pickerWheel" },
	newSlider = { "widget_slider", "slider" },
	newTabBar = { "widget_tabbar", "tabBar" },
	newButton = { "widget_button", "button" },
	newSpinner = { "widget_spinner", "spinner" },
	newSwitch = { "widget_switch", "switch" },
	newStepper = { "widget_stepper", "stepper" },
	newSearchField = { "widget_searchField", "searchField" },
	newProgressView = { "widget_progressView", "progressView" },
	newSegmentedControl = { "widget_segmentedControl", "segmentedControl" },
}

for name, entry in pairs( constructors ) do
	local module, key = entry[1], entry[2]
	widget[name] = function( options )
		widget._checkOptions( options, name )
		local theme = themeEntry( key, options )
		return sealMethods( require( module ).new( options, theme ), options )
	end
end

function widget.newScrollView( options )
	widget._checkOptions( options, "newScrollView" )
	return sealMethods( require( "widget_scrollview" ).new( options ), options )
end

-- The anchor guard: controls are built with the display's default anchor at
-- the centre, then take the anchor the game had chosen. The game's defaults
-- come back on every exit, an error included; the error is passed on as it
-- was raised, still naming the game's line.
local function guard( constructor, name )
	return function( ... )
		widget._oldAnchorX = display.getDefault( "anchorX" )
		widget._oldAnchorY = display.getDefault( "anchorY" )
		local oldX, oldY = widget._oldAnchorX, widget._oldAnchorY
		display.setDefault( "anchorX", 0.5 )
		display.setDefault( "anchorY", 0.5 )
		local outer = building
		building = {}
		local ok, control = pcall( constructor, ... )
		local made = building
		building = outer
		display.setDefault( "anchorX", oldX )
		display.setDefault( "anchorY", oldY )
		if not ok then
			-- Nothing half made stays on the screen.
			for i = #made, 1, -1 do
				local object = made[i]
				-- Half made, it has nothing running to end.
				object._removed = true
				if object.parent and type( object._removeSelf ) == "function" then
					pcall( object._removeSelf, object )
				end
			end
			-- An error found deeper in the library than the checks is
			-- given the game's line and the constructor's name.
			local info = debug and debug.getinfo and debug.getinfo( 2, "Sl" )
			if type( control ) == "string" and info and info.currentline and info.currentline > 0 then
				local where = info.short_src .. ":" .. info.currentline .. ":"
				if control:sub( 1, #where ) ~= where then
					control = where .. " widget." .. name .. ": " .. control
				end
			end
			error( control, 0 )
		end
		if control then
			control.anchorX = oldX
			control.anchorY = oldY
		end
		return control
	end
end

if not isGraphicsV1 then
	for name in pairs( constructors ) do
		widget[name] = guard( widget[name], name )
	end
	widget.newScrollView = guard( widget.newScrollView, "newScrollView" )
end

-- A missing theme module leaves the library without a theme; the
-- requirement checks then say so when a control asks for one.
local themeName = ( system.getInfo( "platformName" ) == "Android" ) and "widget_theme_android_holo_light" or "widget_theme_ios7"
local ok, err = pcall( widget.setTheme, themeName )
if not ok then
	print( "WARNING: widget: cannot load the theme " .. themeName .. ": " .. tostring( err ) )
end

return widget
