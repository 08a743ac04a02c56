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

-- The class and the table an object is made of, checked at the game's line.
local function checkNew( self, o )
	args.receiver( self, "new", "class" )
	args.opt( 2, "new", o, "table" )
end

function BaseObject:new( o )
	checkNew( self, o )
	o = o or {}
	setmetatable( o, self )
	self.__index = self
	return o
end

function BaseObject:newClass( o )
	args.receiver( self, "newClass", "class", "new", "function" )
	args.opt( 2, "newClass", o, "table" )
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

-- A dispatcher's methods called with a dot, or on a value that is no
-- dispatcher, are refused at the game's line.
local function checkDispatcher( self, name )
	args.receiver( self, name, "event dispatcher", "_indexForType" )
end

-- With no listener given, an object whose field named after the event is set
-- listens itself (as a table listener).
local function defaultListener( self, name, listener )
	if not listener and self[name] then
		return self
	end
	return listener
end

function EventDispatcher:getOrCreateTable( name, listenerType )
	checkDispatcher( self, "getOrCreateTable" )
	if name == nil or name ~= name then
		args.error( 2, "getOrCreateTable", "event name expected, got " .. args.valueText( name ) )
	end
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
		args.raise( "addEventListener: listener cannot be nil: " .. tostring( key ) )
	end
	return list
end

function EventDispatcher:addEventListener( name, listener )
	checkDispatcher( self, "addEventListener" )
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
	checkDispatcher( self, "removeEventListener" )
	-- Nothing listens under nil or NaN (and an object's field cannot be
	-- looked up by them).
	if name == nil or name ~= name then
		return nil
	end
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
	checkDispatcher( self, "hasEventListener" )
	if name == nil or name ~= name then
		return false
	end
	listener = defaultListener( self, name, listener )
	local key = self._indexForType[type( listener )]
	local storage = key and self[key]
	local list = storage and storage[name]
	return list ~= nil and list[listener] ~= nil
end

function cloneArray( array )
	if type( array ) ~= "table" then
		args.error( 1, "cloneArray", args.expected( "table", array ) )
	end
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

-- The copies of listener arrays that dispatches walk, kept for the next
-- dispatch so that delivering an event makes no table: a dispatch takes
-- one (one inside a listener takes another), and gives it back emptied
-- when its listeners ran. One that a listener's error leaves behind is
-- simply collected.
local spareCopies, spareCount = {}, 0

local function takeCopy( list )
	local copy
	if spareCount > 0 then
		copy = spareCopies[spareCount]
		spareCopies[spareCount] = nil
		spareCount = spareCount - 1
	else
		copy = {}
	end
	local n = #list
	for i = 1, n do
		copy[i] = list[i]
	end
	return copy, n
end

local function giveBack( copy, n )
	for i = 1, n do
		copy[i] = nil
	end
	spareCount = spareCount + 1
	spareCopies[spareCount] = copy
end

-- Every listener is called; function listeners before table listeners;
-- listeners added during the dispatch are not called by it, and listeners
-- removed before their turn are skipped. The result is the last true value
-- a listener returned.
function EventDispatcher:dispatchEvent( event )
	if type( self ) ~= "table" or type( event ) ~= "table" then
		checkDispatcher( self, "dispatchEvent" )
		args.error( 2, "dispatchEvent", args.expected( "event table", event ) )
	end
	local result = false
	local name = event.name
	local profile
	local removals = removalCounts[self]

	local functionListeners = self._functionListeners
	local list = functionListeners and functionListeners[name]
	if list and #list > 0 then
		profile = beginProfile( name )
		local copy, n = takeCopy( list )
		for i = 1, n do
			local listener = copy[i]
			display._addProfileEntry( profile, listener )
			if removalCounts[self] == removals or stillRegistered( self, "_functionListeners", name, listener ) then
				local r = listener( event )
				if r then
					result = r
				end
			end
		end
		giveBack( copy, n )
	end

	local tableListeners = self._tableListeners
	list = tableListeners and tableListeners[name]
	if list and #list > 0 then
		if not profile then
			profile = beginProfile( name )
		end
		local copy, n = takeCopy( list )
		for i = 1, n do
			local listener = copy[i]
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
		giveBack( copy, n )
	end

	display._endProfile( profile )
	return result
end

function EventDispatcher:respondsToEvent( name )
	checkDispatcher( self, "respondsToEvent" )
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
	checkDispatcher( self, "addEventListener" )
	local wasListening = self:respondsToEvent( name )
	local ok = self._super.addEventListener( self, name, listener )
	if not wasListening and eventSources[name] then
		system.beginListener( name )
	end
	return ok or nil
end

function Runtime:didRemoveListener( name )
	checkDispatcher( self, "didRemoveListener" )
	if eventSources[name] and not self:respondsToEvent( name ) then
		system.endListener( name )
	end
end

function Runtime:removeEventListener( name, listener )
	checkDispatcher( self, "removeEventListener" )
	return self._super.removeEventListener( self, name, listener )
end

function Runtime:hasEventSource( name )
	return system.hasEventSource( name )
end

function Runtime:setCheckGlobals( flag )
end

-- A table listener answers to the field of the event's name; a display
-- object used as one refuses a lookup of nil, which names no field.
function Runtime:verifyListener( listener, name )
	local t = type( listener )
	if t == "function" or ( t == "table" and name ~= nil and type( listener[name] ) == "function" ) then
		return listener
	end
	return nil
end

function Runtime:callListener( listener, name, ... )
	local t = type( listener )
	if t == "function" then
		return listener( ... )
	elseif t == "table" then
		local method = name ~= nil and listener[name]
		if type( method ) ~= "function" then
			args.error( 2, "callListener", "table listener's field '" .. tostring( name ) .. "' is not a function" )
		end
		return method( listener, ... )
	end
end

Runtime.Object = {
	new = function( self, o )
		checkNew( self, o )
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

-- Before the first frame there is no frame number: Lua's own error for
-- the sum, at the game's line.
function Runtime:getFrameID()
	if type( lastFrame ) ~= "number" then
		args.raise( "attempt to perform arithmetic on a nil value" )
	end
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

local function checkDisplayObject( self, name )
	args.receiver( self, name, "display object", "_setHasListener", "function" )
end

function DisplayObject:addEventListener( name, listener )
	checkDisplayObject( self, "addEventListener" )
	local wasListening = self:respondsToEvent( name )
	local ok = CountingDispatcher.addEventListener( self, name, listener )
	if not wasListening then
		self:_setHasListener( name, true )
	end
	return ok or nil
end

function DisplayObject:removeEventListener( name, listener )
	checkDisplayObject( self, "removeEventListener" )
	if name == nil or name ~= name then
		return nil
	end
	local ok = CountingDispatcher.removeEventListener( self, name, listener )
	if not self:respondsToEvent( name ) then
		self:_setHasListener( name, false )
	end
	return ok or nil
end

-------------------------------------------------------------------------------
-- Library extensions

local savedFunctions = { native = {}, system = {} }

-- The calls of library functions whose reports a wrapper passes on to the
-- game's line (args.rethrow): called here by their own names, so that a
-- report names the function the game called.
local function download( ... )
	return network.download( ... )
end

local function newText( ... )
	return display.newText( ... )
end

-- display.loadRemoteImage( url, method, listener [, params] [, filename]
-- [, baseDir] [, x, y] ): each optional argument is taken only when its type
-- matches at the current position. The request table is the download's
-- table listener; it places the image when the download ends and passes
-- every event on to the caller's listener.
function display.loadRemoteImage( url, method, listener, ... )
	local rest = { ... }
	local n = select( "#", ... )
	local i = 1
	local params, filename, baseDir, x, y
	if i <= n and type( rest[i] ) == "table" then
		params = rest[i]
		i = i + 1
	end
	if i <= n and type( rest[i] ) == "string" then
		filename = rest[i]
		i = i + 1
	end
	if i <= n and type( rest[i] ) == "userdata" then
		baseDir = rest[i]
		i = i + 1
	end
	if type( rest[i] ) == "number" and type( rest[i + 1] ) == "number" then
		x, y = rest[i], rest[i + 1]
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

	-- The network library's reports of a bad URL or method name the game's
	-- line.
	if type( network ) ~= "table" or type( network.download ) ~= "function" then
		args.raise( "display.loadRemoteImage(): the network library is not available" )
	end
	if params then
		args.results( pcall( download, url, method, request, params, filename, baseDir ) )
	else
		args.results( pcall( download, url, method, request, filename, baseDir ) )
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
	local ok, text = pcall( newText, ... )
	if not ok then
		-- The arguments are newText's, the function the game's.
		args.rethrow( type( text ) == "string" and text:gsub( "to 'newText'", "to 'newRetinaText'", 1 ) or text )
	end
	return text
end

timer = require( "timer" )
easing = require( "easing" )
transition = require( "transition" )

-- collectgarbage( "collect" ) also deletes the display objects the game
-- removed; "collectlua" collects Lua only, "collectorphans" the objects
-- only. Any other option, and none, is Lua's own: a game that removes an
-- object, calls collectgarbage() and then reads the object's fields still
-- finds them, and the object waits for the collection after the frame.
do
	local standardCollect = collectgarbage
	local collectOrphans = display._collectOrphans
	display._collectOrphans = nil

	local function orphans()
		if collectOrphans then
			collectOrphans()
		end
	end

	-- The options of Lua's collector and ours: anything else is refused at
	-- the game's line, in Lua's words.
	local options = {
		stop = true, restart = true, collect = true, count = true, step = true, setpause = true,
		setstepmul = true, collectlua = true, collectorphans = true,
	}

	function collectgarbage( opt, arg )
		if opt ~= nil and not options[opt] then
			if type( opt ) == "string" then
				args.error( 1, "collectgarbage", "invalid option '" .. opt .. "'" )
			end
			args.check( 1, "collectgarbage", opt, "string" )
		end
		arg = args.optNumber( 2, "collectgarbage", arg )
		if opt == "collectlua" then
			return standardCollect( "collect" )
		elseif opt == "collect" then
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

-- Numbers as Lua reads them (a numeric string too); NaN and the
-- infinities round to themselves.
function math.round( x )
	local n = x
	if type( n ) ~= "number" then
		n = type( x ) == "string" and tonumber( x ) or nil
		if n == nil then
			args.error( 1, "round", args.expected( "number", x ) )
		end
	end
	return math.floor( n + 0.5 )
end

function string.starts( s, prefix )
	args.check( 1, "starts", s, "string|number", "string" )
	args.check( 2, "starts", prefix, "string|number", "string" )
	return string.sub( s, 1, string.len( prefix ) ) == prefix
end

function string.ends( s, suffix )
	args.check( 1, "ends", s, "string|number", "string" )
	args.check( 2, "ends", suffix, "string|number", "string" )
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

-- Lua's own require, step by step, so that its reports (a name that is no
-- string, a module that no loader finds, a module that failed before) name
-- the game's line. The module itself runs unprotected: its errors keep
-- their own place and their trace.
savedFunctions.require = require
do
	local package = package
	-- package.loaded's mark of a module being loaded: a userdata, as Lua's
	-- own, since a native module's opener (luaL_register) fills a table it
	-- finds there instead of making its own.
	local loading = newproxy()

	function require( name )
		if type( name ) == "number" then
			name = tostring( name )
		elseif type( name ) ~= "string" then
			args.error( 1, "require", args.expected( "string", name ) )
		end
		if string.find( name, "/", 1, true ) then
			args.raise( "Error calling 'require(\"" .. name .. "\")'. Lua requires package names to use '.' as path separators, not '/'. Replace the '/' characters with '.' and try again." )
		end
		local loaded = package.loaded
		local module = loaded[name]
		if module then
			if module == loading then
				args.raise( "loop or previous error loading module '" .. name .. "'" )
			end
			return module
		end
		local loaders = package.loaders
		if type( loaders ) ~= "table" then
			args.raise( "'package.loaders' must be a table" )
		end
		local notFound = ""
		local loader
		for i = 1, math.huge do
			local search = loaders[i]
			if search == nil then
				args.raise( "module '" .. name .. "' not found:" .. notFound )
			end
			loader = search( name )
			if type( loader ) == "function" then
				break
			elseif type( loader ) == "string" or type( loader ) == "number" then
				notFound = notFound .. loader
			end
		end
		loaded[name] = loading
		module = loader( name )
		if module ~= nil then
			loaded[name] = module
		end
		if loaded[name] == loading then
			loaded[name] = true
		end
		return loaded[name]
	end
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
	args.receiver( self, name, "text field", "contentHeight", "number" )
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

-- The wrapped constructors' reports of a bad argument name the game's line.
local function newVideo( ... )
	return savedFunctions.native.newVideo( ... )
end

local function newTextField( ... )
	return savedFunctions.native.newTextField( ... )
end

local function newTextBox( ... )
	return savedFunctions.native.newTextBox( ... )
end

wrapNative( "newVideo", function( ... )
	local video = args.results( pcall( newVideo, ... ) )
	if not video then
		return
	end
	videos[video] = video
	return video
end )

-- A category or name that cannot make a module name finds no provider.
function native._getProvider( category, name )
	if type( name ) ~= "string" or ( type( category ) ~= "string" and type( category ) ~= "number" ) then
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

-- The platform's reports of a bad argument name the game's line.
local function canShowPopup( ... )
	return savedFunctions.native.canShowPopup( ... )
end

local function showPopup( ... )
	return savedFunctions.native.showPopup( ... )
end

local function platformCanShowPopup( ... )
	if type( savedFunctions.native.canShowPopup ) == "function" then
		return args.results( pcall( canShowPopup, ... ) )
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
	return args.results( pcall( showPopup, ... ) )
end

wrapNative( "newTextField", function( ... )
	local field = args.results( pcall( newTextField, ... ) )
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
	local box = args.results( pcall( newTextBox, ... ) )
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
