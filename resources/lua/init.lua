-- The Lua half of the runtime, run once at start-up after the engine's
-- libraries are open: a tiny class system, the event dispatcher with its
-- listener registration and dispatch, the global Runtime object and the
-- class that display-object proxies use for their methods.

local type, pairs, ipairs, tostring, rawequal, setmetatable =
	type, pairs, ipairs, tostring, rawequal, setmetatable
local system, display = system, display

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
-- registered only when something was removed since it began, which keeps a
-- dispatch linear in its listeners.
local removalCounts = setmetatable( {}, { __mode = "k" } )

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
	listener = defaultListener( self, name, listener )
	local list = self:getOrCreateTable( name, type( listener ) )
	list[#list + 1] = listener
	return true
end

function EventDispatcher:didRemoveListener( name )
end

function EventDispatcher:removeEventListener( name, listener )
	listener = defaultListener( self, name, listener )
	local key = self._indexForType[type( listener )]
	local storage = key and self[key]
	local list = storage and storage[name]
	if list then
		for i = 1, #list do
			if rawequal( list[i], listener ) then
				removalCounts[self] = ( removalCounts[self] or 0 ) + 1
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
	if list then
		for i = 1, #list do
			if rawequal( list[i], listener ) then
				return true
			end
		end
	end
	return false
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
			if removalCounts[self] == removals or self:hasEventListener( name, listener ) then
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
			if removalCounts[self] == removals or self:hasEventListener( name, listener ) then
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

if system.__proxyregister then
	system.__proxyregister( "DisplayObject", DisplayObject )
end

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
-- Wrappers and helpers the launch relies on.

timer = require( "timer" )
easing = require( "easing" )
-- transition builds on the plugin class modules, which not every build
-- embeds: without them the global stays nil instead of failing start-up.
do
	local ok, lib = pcall( require, "transition" )
	transition = ok and lib or nil
end

print = zolvinbaselib.print

-- Every unhandled Lua error counts as handled: no alert, still logged.
function Runtime:hideErrorAlerts()
	Runtime:addEventListener( "unhandledError", function() return true end )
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

Runtime._G = _G
