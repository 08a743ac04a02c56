-- The Lua half of the runtime, run once at start-up after the engine's
-- libraries are open.
--
-- First half: a tiny class system, the event dispatcher with its listener
-- registration and dispatch, the global Runtime object and the class that
-- display-object proxies use for their methods.
--
-- Second half: helpers added to display, table, math and string; the
-- globals timer, easing, transition and network; wrappers of
-- collectgarbage, print, require, system.getInfo and some native functions;
-- font scaling of native text fields, pausing of native videos across a
-- suspension, sendLaunchAnalytics and the platform banner.

local type, pairs, ipairs, tostring, rawequal, setmetatable =
	type, pairs, ipairs, tostring, rawequal, setmetatable
local system, display = system, display
local args = require( "ZolvinArgs" )

-------------------------------------------------------------------------------
-- Classes: a class is a table whose __index is itself; an object's metatable
-- is its class.

local BaseObject = {}
BaseObject.__index = BaseObject

function BaseObject:new( o )
	o = o or {}
	setmetatable( o, self )
	self.__index = self
	return o
end

function BaseObject:newClass( o )
	o = self:new( o )
	o._super = self
	return o
end

-------------------------------------------------------------------------------
-- Event dispatcher

local EventDispatcher = BaseObject:newClass()

-- Removals per dispatcher. A dispatch checks that a listener is still
-- registered only when something was removed since it began.
local removalCounts = setmetatable( {}, { __mode = "k" } )

-- Each listener array also counts its listeners by key (listener -> number
-- of copies), so that asking whether one is registered costs the same with
-- ten thousand listeners as with one: a dispatch after a removal asks that
-- for every listener left, and stays linear in its listeners.

EventDispatcher._indexForType = {
	table = "_tableListeners",
	["function"] = "_functionListeners",
}

-- With no listener given, an object whose field named after the event is set
-- listens itself (as a table listener).
local function defaultListener( self, name, listener )
	if not listener and self[name] then
		return self
	end
	return listener
end

function EventDispatcher:getOrCreateTable( name, listenerType )
	local key = self._indexForType[listenerType]
	local list
	if key then
		local storage = self[key]
		if not storage then
			storage = {}
			self[key] = storage
		end
		list = storage[name]
		if not list then
			list = {}
			storage[name] = list
		end
	end
	if not list then
		error( "addEventListener: listener cannot be nil: " .. tostring( key ) )
	end
	return list
end

function EventDispatcher:addEventListener( name, listener )
	-- Refused at the game's line: nil and NaN cannot name a list.
	if name == nil or name ~= name then
		args.error( 2, "addEventListener", "event name expected, got " .. args.valueText( name ) )
	end
	listener = defaultListener( self, name, listener )
	if not self._indexForType[type( listener )] then
		args.raise( "addEventListener: listener cannot be nil: nil" )
	end
	local list = self:getOrCreateTable( name, type( listener ) )
	list[#list + 1] = listener
	list[listener] = ( list[listener] or 0 ) + 1
	return true
end

function EventDispatcher:didRemoveListener( name )
end

function EventDispatcher:removeEventListener( name, listener )
	listener = defaultListener( self, name, listener )
	local key = self._indexForType[type( listener )]
	local storage = key and self[key]
	local list = storage and storage[name]
	local copies = list and list[listener]
	if copies then
		for i = 1, #list do
			if rawequal( list[i], listener ) then
				removalCounts[self] = ( removalCounts[self] or 0 ) + 1
				list[listener] = copies > 1 and copies - 1 or nil
				table.remove( list, i )
				if #list == 0 then
					storage[name] = nil
				end
				self:didRemoveListener( name )
				return true
			end
		end
	end
	return nil
end

function EventDispatcher:hasEventListener( name, listener )
	listener = defaultListener( self, name, listener )
	local key = self._indexForType[type( listener )]
	local storage = key and self[key]
	local list = storage and storage[name]
	return list ~= nil and list[listener] ~= nil
end

function cloneArray( array )
	local result = {}
	for i, v in ipairs( array ) do
		result[i] = v
	end
	return result
end

display._initProfiling()

-- Profiles made here, one per event name. profileNames keeps every name
-- string alive: the profiler keeps only a pointer to its text.
local profileIndexByName = {}
local profileNames = {}

local function beginProfile( name )
	local index = profileIndexByName[name]
	if not index and type( name ) == "string" then
		local profileName = name .. " (event)"
		index = display._allocateProfile( profileName )
		profileIndexByName[name] = index
		profileNames[#profileNames + 1] = profileName
	end
	return display._beginProfile( index )
end

-- Whether listener is still registered for name, as hasEventListener
-- answers it, read straight from the count its array keeps.
local function stillRegistered( self, key, name, listener )
	local storage = self[key]
	local list = storage and storage[name]
	return list ~= nil and list[listener] ~= nil
end

-- Every listener is called; function listeners before table listeners;
-- listeners added during the dispatch are not called by it, and listeners
-- removed before their turn are skipped. The result is the last true value
-- a listener returned.
function EventDispatcher:dispatchEvent( event )
	local result = false
	local name = event.name
	local profile
	local removals = removalCounts[self]

	local functionListeners = self._functionListeners
	local list = functionListeners and functionListeners[name]
	if list and #list > 0 then
		profile = beginProfile( name )
		for _, listener in ipairs( cloneArray( list ) ) do
			display._addProfileEntry( profile, listener )
			if removalCounts[self] == removals or stillRegistered( self, "_functionListeners", name, listener ) then
				local r = listener( event )
				if r then
					result = r
				end
			end
		end
	end

	local tableListeners = self._tableListeners
	list = tableListeners and tableListeners[name]
	if list and #list > 0 then
		if not profile then
			profile = beginProfile( name )
		end
		for _, listener in ipairs( cloneArray( list ) ) do
			display._addProfileEntry( profile, listener )
			if removalCounts[self] == removals or stillRegistered( self, "_tableListeners", name, listener ) then
				local method = listener[name]
				if type( method ) == "function" then
					local r = method( listener, event )
					if r then
						result = r
					end
				end
			end
		end
	end

	display._endProfile( profile )
	return result
end

function EventDispatcher:respondsToEvent( name )
	local functionListeners = self._functionListeners
	local tableListeners = self._tableListeners
	return ( functionListeners and functionListeners[name] )
		or ( tableListeners and tableListeners[name] )
end

function system.newEventDispatcher()
	return EventDispatcher:new{ _functionListeners = {}, _tableListeners = {} }
end

-------------------------------------------------------------------------------
-- Listener counting for the physics events: the world reports a kind of
-- contact only while someone listens for it, on Runtime or any object.

local collisionListenerCounts = {
	collision = 0,
	preCollision = 0,
	postCollision = 0,
	particleCollision = 0,
}

local CountingDispatcher = EventDispatcher:newClass()

function CountingDispatcher:addEventListener( name, listener )
	local ok = EventDispatcher.addEventListener( self, name, listener )
	local count = collisionListenerCounts[name]
	if ok and count then
		if count == 0 then
			system.beginListener( name )
		end
		collisionListenerCounts[name] = count + 1
	end
	return ok or nil
end

function CountingDispatcher:removeEventListener( name, listener )
	local ok = EventDispatcher.removeEventListener( self, name, listener )
	local count = collisionListenerCounts[name]
	if ok and count then
		count = count - 1
		collisionListenerCounts[name] = count
		if count <= 0 then
			system.endListener( name )
		end
	end
	return ok or nil
end

-------------------------------------------------------------------------------
-- Runtime

-- Events that the platform delivers only while someone listens.
local eventSources = {
	orientation = true,
	accelerometer = true,
	gyroscope = true,
	location = true,
	heading = true,
}

Runtime = CountingDispatcher:newClass{ _functionListeners = {}, _tableListeners = {} }
Runtime._proxy = { __index = system.__proxyindex, __newindex = system.__proxynewindex }

function Runtime:addEventListener( name, listener )
	local wasListening = self:respondsToEvent( name )
	local ok = self._super.addEventListener( self, name, listener )
	if not wasListening and eventSources[name] then
		system.beginListener( name )
	end
	return ok or nil
end

function Runtime:didRemoveListener( name )
	if eventSources[name] and not self:respondsToEvent( name ) then
		system.endListener( name )
	end
end

function Runtime:removeEventListener( name, listener )
	return self._super.removeEventListener( self, name, listener )
end

function Runtime:hasEventSource( name )
	return system.hasEventSource( name )
end

function Runtime:setCheckGlobals( flag )
end

function Runtime:verifyListener( listener, name )
	local t = type( listener )
	if t == "function" or ( t == "table" and type( listener[name] ) == "function" ) then
		return listener
	end
	return nil
end

function Runtime:callListener( listener, name, ... )
	local t = type( listener )
	if t == "function" then
		return listener( ... )
	elseif t == "table" then
		return listener[name]( listener, ... )
	end
end

Runtime.Object = {
	new = function( self, o )
		o = o or {}
		setmetatable( o, self )
		self.__index = self
		return o
	end,
}

local lastFrame, lastFrameTime

Runtime:addEventListener( "enterFrame", function( event )
	lastFrame = event.frame
	lastFrameTime = event.time
end )

function Runtime:getFrameID()
	return lastFrame + 1
end

function Runtime:getFrameStartTime()
	return lastFrameTime
end

-------------------------------------------------------------------------------
-- The methods of display-object proxies. The proxy's listener bit for an
-- event tells hit testing whether the object wants it.

local DisplayObject = CountingDispatcher:new()

system.__proxyregister( "DisplayObject", DisplayObject )

function DisplayObject:addEventListener( name, listener )
	local wasListening = self:respondsToEvent( name )
	local ok = CountingDispatcher.addEventListener( self, name, listener )
	if not wasListening then
		self:_setHasListener( name, true )
	end
	return ok or nil
end

function DisplayObject:removeEventListener( name, listener )
	local ok = CountingDispatcher.removeEventListener( self, name, listener )
	if not self:respondsToEvent( name ) then
		self:_setHasListener( name, false )
	end
	return ok or nil
end

-------------------------------------------------------------------------------
-- Library extensions

local savedFunctions = { native = {}, system = {} }

-- display.loadRemoteImage( url, method, listener [, params] [, filename]
-- [, baseDir] [, x, y] ): each optional argument is taken only when its type
-- matches at the current position. The request table is the download's
-- table listener; it places the image when the download ends and passes
-- every event on to the caller's listener.
function display.loadRemoteImage( url, method, listener, ... )
	local args = { ... }
	local n = select( "#", ... )
	local i = 1
	local params, filename, baseDir, x, y
	if i <= n and type( args[i] ) == "table" then
		params = args[i]
		i = i + 1
	end
	if i <= n and type( args[i] ) == "string" then
		filename = args[i]
		i = i + 1
	end
	if i <= n and type( args[i] ) == "userdata" then
		baseDir = args[i]
		i = i + 1
	end
	if type( args[i] ) == "number" and type( args[i + 1] ) == "number" then
		x, y = args[i], args[i + 1]
	end
	if not filename then
		print( "ERROR: no destination filename supplied to display.loadRemoteImage()" )
		return
	end
	baseDir = baseDir or system.DocumentsDirectory

	local request = { x = x, y = y, filename = filename, baseDir = baseDir, listener = listener }
	function request:networkRequest( event )
		if not event.isError and event.phase == "ended" then
			event.target = display.newImage( self.filename, self.baseDir, self.x, self.y )
		end
		Runtime:callListener( self.listener, event.name, event )
	end

	if params then
		network.download( url, method, request, params, filename, baseDir )
	else
		network.download( url, method, request, filename, baseDir )
	end
end

-- display.remove( object ): anything that has no removeSelf method (nil, a
-- number, a boolean, a string) is ignored rather than indexed, which would
-- raise for a number or a boolean.
local function fieldOf( value, key )
	return value[key]
end

function display.remove( object )
	local kind = type( object )
	local removeSelf
	if kind == "table" then
		removeSelf = object.removeSelf
	elseif kind == "userdata" then
		-- Only a userdata whose metatable answers fields can be indexed.
		local found, value = pcall( fieldOf, object, "removeSelf" )
		removeSelf = found and value or nil
	end
	if type( removeSelf ) == "function" then
		removeSelf( object )
	end
end

function display.newRetinaText( ... )
	print( "WARNING: display.newRetinaText() has been deprecated. display.newText() is now retina-aware." )
	return display.newText( ... )
end

timer = require( "timer" )
easing = require( "easing" )
transition = require( "transition" )

-- collectgarbage( "collect" ) (and, as in Lua, collectgarbage() with no
-- option) also deletes the display objects the game removed; "collectlua"
-- collects Lua only, "collectorphans" the objects only.
do
	local standardCollect = collectgarbage
	local collectOrphans = display._collectOrphans
	display._collectOrphans = nil

	local function orphans()
		if collectOrphans then
			collectOrphans()
		end
	end

	function collectgarbage( opt, arg )
		if opt == "collectlua" then
			return standardCollect( "collect" )
		elseif opt == "collect" or opt == nil then
			local result = standardCollect( "collect" )
			orphans()
			return result
		elseif opt == "collectorphans" then
			orphans()
			return 0
		end
		return standardCollect( opt, arg )
	end
end

network = nil
do
	local ok, module = pcall( require, "network" )
	if ok then
		network = module
	end
end

function table.indexOf( t, value )
	if type( t ) == "table" then
		for i = 1, #t do
			if t[i] == value then
				return i
			end
		end
	end
	return nil
end

-- The array parts of every table argument, one after the other; each stops
-- at its length or its first nil, whichever comes first.
function table.copy( ... )
	local result = {}
	local k = 0
	for a = 1, select( "#", ... ) do
		local t = select( a, ... )
		if type( t ) == "table" then
			for i = 1, #t do
				local v = t[i]
				if v == nil then
					break
				end
				k = k + 1
				result[k] = v
			end
		end
	end
	return result
end

function math.round( x )
	return math.floor( x + 0.5 )
end

function string.starts( s, prefix )
	return string.sub( s, 1, string.len( prefix ) ) == prefix
end

function string.ends( s, suffix )
	return suffix == "" or string.sub( s, -string.len( suffix ) ) == suffix
end

-------------------------------------------------------------------------------
-- Native videos pause while the application is suspended and resume with it.

local videos = setmetatable( {}, { __mode = "kv" } )
local pausedVideos = setmetatable( {}, { __mode = "kv" } )

Runtime:addEventListener( "_internalSystem", function( event )
	if event.type == "applicationSuspend" then
		for k in pairs( pausedVideos ) do
			pausedVideos[k] = nil
		end
		for video in pairs( videos ) do
			if video.isPaused ~= true then
				if type( video.pause ) == "function" then
					pausedVideos[video] = video
					video:pause()
				else
					videos[video] = nil
				end
			end
		end
	elseif event.type == "applicationResume" then
		for video in pairs( pausedVideos ) do
			if type( video.play ) == "function" then
				video:play()
			end
		end
		for k in pairs( pausedVideos ) do
			pausedVideos[k] = nil
		end
	end
end )

-------------------------------------------------------------------------------
-- print and require

savedFunctions.print = print
print = zolvinbaselib.print

savedFunctions.require = require
function require( name )
	if type( name ) == "string" and string.find( name, "/", 1, true ) then
		error( "Error calling 'require(\"" .. name .. "\")'. Lua requires package names to use '.' as path separators, not '/'. Replace the '/' characters with '.' and try again.", 2 )
	end
	return savedFunctions.require( name )
end

-------------------------------------------------------------------------------
-- native wrappers

-- Native text fields and boxes keep their font size in step with the
-- content scale: when a resize changes it, their sizes follow.
local fontScaler = nil

local function scaleFonts()
	local current = display.contentScaleY
	if fontScaler.scale == current then
		return
	end
	if fontScaler.scale and current and current ~= 0 then
		local ratio = fontScaler.scale / current
		for _, object in ipairs( fontScaler.objects ) do
			local saved = object.isFontSizeScaled
			object.isFontSizeScaled = true
			object.size = object.size * ratio
			object.isFontSizeScaled = saved
		end
	end
	fontScaler.scale = current
end

local function registerScaled( object )
	if not fontScaler then
		fontScaler = { objects = {} }
		Runtime:addEventListener( "resize", scaleFonts )
	end
	if fontScaler.scale == nil then
		fontScaler.scale = display.contentScaleY
	end
	local objects = fontScaler.objects
	objects[#objects + 1] = object
	object:addEventListener( "finalize", function()
		for i = 1, #objects do
			if objects[i] == object then
				table.remove( objects, i )
				break
			end
		end
	end )
end

local function marginOf( field )
	local margin = field.margin
	if type( margin ) == "number" and margin >= 0 then
		return margin
	end
	return 0
end

-- The helpers are methods of a live text field: called with a dot, on
-- another value or on a removed field, they are refused at the game's line.
local function checkField( self, name )
	if type( self ) ~= "table" or type( self.contentHeight ) ~= "number" then
		args.error( 1, name, args.expected( "text field", self ) )
	end
end

local function resizeFontToFitHeight( self )
	checkField( self, "resizeFontToFitHeight" )
	local saved = self.isFontSizeScaled
	self.isFontSizeScaled = true
	local margin = marginOf( self )
	local probe = display.newText( "X", 0, 0, self.font )
	if probe then
		local size = probe.size * ( ( self.contentHeight - 2 * margin ) / probe.contentHeight )
		probe:removeSelf()
		self.size = size
	end
	self.isFontSizeScaled = saved
end

local function resizeHeightToFitFont( self )
	checkField( self, "resizeHeightToFitFont" )
	local saved = self.isFontSizeScaled
	self.isFontSizeScaled = true
	local font = self.font
	self.isFontSizeScaled = saved
	local probe = display.newText( "X", 0, 0, font )
	if not probe then
		return
	end
	local h = probe.contentHeight
	probe:removeSelf()
	self.height = h + 2 * marginOf( self )
end

local function wrapNative( name, wrapper )
	local original = native[name]
	savedFunctions.native[name] = original
	if type( original ) == "function" then
		native[name] = wrapper
	end
end

wrapNative( "newVideo", function( ... )
	local video = savedFunctions.native.newVideo( ... )
	if not video then
		return
	end
	videos[video] = video
	return video
end )

function native._getProvider( category, name )
	if type( name ) ~= "string" then
		return nil
	end
	local ok, provider = pcall( require, "ZolvinProvider.native." .. category .. "." .. name )
	if ok then
		return provider
	end
	return nil
end

-- canShowPopup and showPopup fall back to a popup provider module when the
-- platform has no popup of that name.
savedFunctions.native.canShowPopup = native.canShowPopup
savedFunctions.native.showPopup = native.showPopup

local function platformCanShowPopup( ... )
	local f = savedFunctions.native.canShowPopup
	if type( f ) == "function" then
		return f( ... )
	end
	return false
end

function native.canShowPopup( ... )
	local r = platformCanShowPopup( ... )
	if r ~= true then
		local provider = native._getProvider( "popup", ( ... ) )
		if provider then
			r = provider.canShowPopup( ... )
		end
	end
	return r
end

-- Without a provider the platform answers, with its messages for a bad
-- argument or a popup it does not have.
function native.showPopup( ... )
	local name = ...
	if platformCanShowPopup( name ) ~= true then
		local provider = native._getProvider( "popup", name )
		if provider and type( provider.showPopup ) == "function" then
			return provider.showPopup( ... )
		end
	end
	return savedFunctions.native.showPopup( ... )
end

wrapNative( "newTextField", function( ... )
	local field = savedFunctions.native.newTextField( ... )
	-- A size that is not positive makes no field: nothing to return.
	if not field then
		return
	end
	field.isFontSizeScaled = display.getDefault( "isNativeTextFieldFontSizeScaled" )
	if type( field.resizeFontToFitHeight ) ~= "function" then
		field.resizeFontToFitHeight = resizeFontToFitHeight
	end
	if type( field.resizeHeightToFitFont ) ~= "function" then
		field.resizeHeightToFitFont = resizeHeightToFitFont
	end
	registerScaled( field )
	field:resizeFontToFitHeight()
	return field
end )

wrapNative( "newTextBox", function( ... )
	local box = savedFunctions.native.newTextBox( ... )
	if not box then
		return
	end
	box.isFontSizeScaled = display.getDefault( "isNativeTextBoxFontSizeScaled" )
	registerScaled( box )
	return box
end )

-------------------------------------------------------------------------------
-- Runtime additions, system.getInfo, launch analytics, banner

-- Every unhandled Lua error counts as handled: no alert, still logged.
function Runtime:hideErrorAlerts()
	Runtime:addEventListener( "unhandledError", function() return true end )
end

-- Language codes come lower-case with '-' for '_'; Chinese gets its script
-- (hans for China and Singapore, hant elsewhere) when the platform left it
-- out. Country codes come lower-case.
savedFunctions.system.getInfo = system.getInfo
function system.getInfo( key, ... )
	local getInfo = savedFunctions.system.getInfo
	local answer = getInfo( key, ... )
	if key == "isoLanguageCode" then
		if type( answer ) ~= "string" then
			return ""
		end
		answer = string.gsub( string.lower( answer ), "_", "-" )
		if string.starts( answer, "zh" ) and not string.ends( answer, "hans" ) and not string.ends( answer, "hant" ) then
			local country = getInfo( "isoCountryCode" )
			country = type( country ) == "string" and string.lower( country ) or ""
			if country == "cn" or country == "sg" then
				answer = answer .. "-hans"
			else
				answer = answer .. "-hant"
			end
		end
		return answer
	elseif key == "isoCountryCode" then
		if type( answer ) ~= "string" then
			return ""
		end
		return string.lower( answer )
	end
	return answer
end

function sendLaunchAnalytics()
	local result
	local m = require( "launchpad" )
	if m then
		local ok, value = pcall( m.launchAnalytics )
		if ok then
			result = value
		end
	end
	return result
end

-- One line about the platform, unless the platform cannot name its model.
do
	local getInfo = system.getInfo
	local model = getInfo( "model" )
	if model ~= nil and model ~= "(null)" then
		local function preference( category, name )
			local getPreference = system.getPreference
			if type( getPreference ) ~= "function" then
				return nil
			end
			local ok, value = pcall( getPreference, category, name )
			if ok then
				return value
			end
			return nil
		end
		print( "Platform: " .. table.concat( {
				tostring( model ),
				tostring( getInfo( "architectureInfo" ) ),
				tostring( getInfo( "platformVersion" ) ),
				tostring( getInfo( "GL_RENDERER" ) ),
				tostring( getInfo( "GL_VERSION" ) ),
				tostring( getInfo( "build" ) ),
				tostring( preference( "ui", "language" ) ),
			}, " / " )
			.. " | " .. table.concat( {
				tostring( preference( "locale", "country" ) ),
				tostring( preference( "locale", "identifier" ) ),
				tostring( preference( "locale", "language" ) ),
			}, " | " ) )
	end
end

Runtime._G = _G
