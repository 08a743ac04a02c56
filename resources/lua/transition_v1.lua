-- The first transition library, kept for games written against it: `to`,
-- `from`, `cancel`, `dissolve` and `slide`, with the params `time`,
-- `transition`, `delay`, `delta`, `onStart` and `onComplete`; every other
-- key whose value is a number on both the target and the params is animated.
-- It keeps its own list of tweens and listens to Runtime's enterFrame event
-- only while that list is not empty.

local easing = require "easing"

local getTimer = system.getTimer

local M = {}

local tweens = {}
local listening = false

local reserved = {
	time = true, transition = true, delay = true, delta = true,
	onStart = true, onComplete = true,
}

local function verifyListener( listener, name )
	local kind = type( listener )
	if kind == "function" or ( kind == "table" and type( listener[name] ) == "function" ) then
		return listener
	end
	return nil
end

local function callListener( listener, name, target )
	if type( listener ) == "function" then
		listener( target )
	elseif listener then
		listener[name]( listener, target )
	end
end

local frameListener = {}

-- Start values are read when the tween starts, after its delay.
local function start( tween )
	tween._started = true
	local onStart = tween._onStart
	tween._onStart = nil
	callListener( onStart, "onStart", tween._target )

	local target = tween._target
	local keysStart, keysFinish = {}, {}
	for k, v in pairs( tween._params ) do
		local from = target[k]
		if not reserved[k] and type( from ) == "number" and type( v ) == "number" then
			keysStart[k] = from
			keysFinish[k] = tween._delta and from + v or v
		end
	end
	tween._keysStart = keysStart
	tween._keysFinish = keysFinish
	tween._params = nil
end

function frameListener:enterFrame( event )
	local now = event.time
	local i = 1
	while i <= #tweens do
		local tween = tweens[i]
		i = i + 1
		if not ( tween._cancelled or tween._done ) and now >= tween._timeStart then
			if not tween._started then
				start( tween )
			end
			local target = tween._target
			local d = tween._duration
			local elapsed = now - tween._timeStart
			if elapsed >= d then
				for k, v in pairs( tween._keysFinish ) do
					target[k] = v
				end
				-- Flagged first, so an error in the callback cannot repeat it.
				tween._done = true
				callListener( tween._onComplete, "onComplete", target )
			else
				local ease = tween._transition
				local finish = tween._keysFinish
				for k, v in pairs( tween._keysStart ) do
					target[k] = ease( elapsed, d, v, finish[k] - v )
				end
			end
		end
	end

	local n = 0
	for j = 1, #tweens do
		local tween = tweens[j]
		if not ( tween._cancelled or tween._done ) then
			n = n + 1
			tweens[n] = tween
		end
	end
	for j = #tweens, n + 1, -1 do
		tweens[j] = nil
	end
	if n == 0 and listening then
		listening = false
		Runtime:removeEventListener( "enterFrame", frameListener )
	end
end

local function checkOption( params, key, kind )
	local value = params[key]
	if value ~= nil and type( value ) ~= kind then
		error( "transition.to(): '" .. key .. "' must be a " .. kind .. " (got " .. type( value ) .. ")", 3 )
	end
end

-- Returns the tween, the handle that `cancel` takes; nil without a target
-- or params.
function M.to( target, params )
	if type( target ) ~= "table" or type( params ) ~= "table" then
		return nil
	end
	checkOption( params, "time", "number" )
	checkOption( params, "delay", "number" )
	checkOption( params, "transition", "function" )

	local tween = {
		_target = target,
		_timeStart = getTimer() + ( params.delay or 0 ),
		_duration = params.time or 500,
		_transition = params.transition or easing.linear,
		_delta = params.delta,
		_onStart = verifyListener( params.onStart, "onStart" ),
		_onComplete = verifyListener( params.onComplete, "onComplete" ),
		_params = params,
	}
	if ( params.delay or 0 ) <= 0 then
		start( tween )
	end

	if not listening then
		listening = true
		Runtime:addEventListener( "enterFrame", frameListener )
	end
	tweens[#tweens + 1] = tween
	return tween
end

-- Sets the properties to the params' values at once and animates them back
-- to where they were.
function M.from( target, params )
	if type( target ) ~= "table" or type( params ) ~= "table" then
		return nil
	end
	local newParams = {}
	for k, v in pairs( params ) do
		local current = target[k]
		if not reserved[k] and type( current ) == "number" and type( v ) == "number" then
			if params.delta then
				newParams[k] = -v
				target[k] = current + v
			else
				newParams[k] = current
				target[k] = v
			end
		else
			newParams[k] = v
		end
	end
	return M.to( target, newParams )
end

function M.cancel( tween )
	if type( tween ) == "table" then
		tween._cancelled = true
	end
end

-- Fades the source out while the destination fades in.
function M.dissolve( source, destination, time, delay )
	time = time or 500
	M.to( source, {
		alpha = 0, time = time, delay = delay,
		onStart = function( object ) object.alpha = 1 end,
		onComplete = function( object ) object.isVisible = false end,
	} )
	M.to( destination, {
		alpha = 1, time = time, delay = delay,
		onStart = function( object ) object.alpha = 0; object.isVisible = true end,
	} )
end

-- Moves the target by the params' x and y from where it is when the tween
-- starts.
function M.slide( target, params )
	if type( target ) ~= "table" or type( params ) ~= "table" then
		return nil
	end
	local p = {}
	for k, v in pairs( params ) do
		if reserved[k] then
			p[k] = v
		end
	end
	p.x = params.x or 0
	p.y = params.y or 0
	p.delta = true
	return M.to( target, p )
end

return M
