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

local function widgetRemoveSelf( self )
	if type( self._finalize ) == "function" then
		self:_finalize()
	end
	self:_removeSelf()
end

local function makeWidget( object, options )
	local opt = options or {}
	object.id = opt.id or "widget*"
	object.baseDir = opt.baseDir or system.ResourceDirectory
	object._isWidget = true
	object._widgetType = opt.widgetType
	object._removeSelf = object.removeSelf
	object.removeSelf = widgetRemoveSelf
	object._loseFocus = widget._loseFocus
	return object
end

function widget._new( options )
	local group = display.newGroup()
	makeWidget( group, options )
	if not isGraphicsV1 then
		group.anchorChildren = true
	end
	return group
end

function widget._newContainer( options )
	local container
	if isGraphicsV1 then
		container = display._newContainer( display.contentWidth, display.contentHeight )
	else
		container = display.newContainer( display.contentWidth, display.contentHeight )
	end
	return makeWidget( container, options )
end

function widget._getFrameIndex( theme, frame )
	if theme and theme.data then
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
	local data = require( opt.data or theme.data )
	local sheet = sheets[file]
	if not sheet then
		sheet = graphics.newImageSheet( file, system.ResourceDirectory, data:getSheet() )
		sheets[file] = sheet
	end
	return sheet, function( name ) return data:getFrameIndex( name ) end
end

-- The touch event passed to a game's listeners, with the control as target.
function widget._event( event, target, extra )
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

-- Sizes a game gives must be positive finite numbers; anything else is
-- refused at the game's line before any part is made.
local sizeKeys = { "width", "height", "radius", "rowHeight", "segmentWidth", "frameWidth", "frameHeight", "handleWidth", "handleHeight", "scrollWidth", "scrollHeight" }
function widget._checkSizes( options, name )
	if args.opt( 1, name, options, "table" ) == nil then
		return
	end
	for _, key in ipairs( sizeKeys ) do
		args.numberField( 1, name, options, key, "positive" )
	end
end

function widget._isWithinBounds( object, event )
	local bounds = object.contentBounds
	if type( bounds ) == "table" and type( event.x ) == "number" and type( event.y ) == "number" then
		return bounds.xMin <= event.x and event.x <= bounds.xMax and bounds.yMin <= event.y and event.y <= bounds.yMax
	end
	return true
end

function widget._convertColorToV1( color )
	for i = 1, #color do
		color[i] = color[i] * 255
	end
end

function widget._calculatePosition( object, options )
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
	return system.pathForFile( name, baseDir or system.ResourceDirectory, true )
end

function widget._loseFocus()
end

function widget.setTheme( name )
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
		widget._checkSizes( options, name )
		local theme = themeEntry( key, options )
		return require( module ).new( options, theme )
	end
end

function widget.newScrollView( options )
	widget._checkSizes( options, "newScrollView" )
	return require( "widget_scrollview" ).new( options )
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
		local ok, control = pcall( constructor, ... )
		display.setDefault( "anchorX", oldX )
		display.setDefault( "anchorY", oldY )
		if not ok then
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
