-- Tweens of numeric properties of display objects or plain tables, driven by
-- Runtime's enterFrame event, which the library listens to only while
-- tweens exist.
--
-- One list holds the live tweens in creation order; _enterFrameTweens is the
-- same table. A frame walks it by index, so a tween made by a callback during
-- the frame is reached in that same frame. Finished and cancelled tweens are
-- only flagged while the frame runs and leave the list when it ends; since a
-- flag is set before the callback that might raise, an error in a game's
-- callback interrupts one frame but loses no tween and never repeats a
-- completion. A tween in the list carries _listed, so that cancelling it by
-- its handle needs no walk of the list.

local Library = require "ZolvinLibrary"
local easing = require "easing"
local args = require "ZolvinArgs"

local getTimer = system.getTimer

local lib = Library:new{
	name = "transition",
	publisherId = "com.zolvinworks",
	version = 2,
}

lib._transitionTable = {}
lib._enterFrameTweens = lib._transitionTable
lib._sequenceTable = {}
lib._prevSuspendTime = 0
lib._hasEventListener = false
lib.debugEnabled = false
lib.ignoreEmptyReference = false

local function toSet( list )
	local set = {}
	for _, k in ipairs( list ) do
		set[k] = true
	end
	return set
end

lib._reservedProperties = toSet{
	"time", "delay", "delta", "iterations", "tag", "transition",
	"onComplete", "onPause", "onResume", "onCancel", "onRepeat", "onStart",
}

lib._numberKeys = toSet{
	"x", "y", "xScale", "yScale", "rotation", "width", "height", "alpha",
	"xReference", "yReference", "maskX", "maskY", "maskScaleX", "maskScaleY",
	"maskRotation", "delta",
}

local PREFIX = "Transition 2.0: "

-- Raised at the game's line, also when the game's call reached `to`
-- through another function of the library (dissolve).
local function fail( text )
	args.raise( PREFIX .. text )
end

-- A listener is a function, called with the target, or a table whose field
-- named after the callback is a function, called with (table, target).
local function verifyListener( listener, name )
	local kind = type( listener )
	if kind == "function" or ( kind == "table" and type( listener[name] ) == "function" ) then
		return listener
	end
	return nil
end

local function callListener( listener, name, ... )
	local kind = type( listener )
	if kind == "function" then
		return listener( ... )
	elseif kind == "table" then
		local f = listener[name]
		if type( f ) == "function" then
			return f( listener, ... )
		end
	end
end

local function checkValue( key, value )
	if type( value ) == "number" and value ~= value and lib._numberKeys[key] then
		print( "ERROR: Invalid number argument provided. Attempt to set property " .. tostring( key ) .. " to NaN." )
		assert( false )
	end
	return value
end

-- The target and the options a tween reads in every frame, checked at the
-- call: a wrong one would otherwise raise in every frame and stall every
-- other tween. The report names the function the game called (moveTo, not
-- to) and blames the game's line. An option that is false takes its
-- default, as `or` reads it (games write `time = fast and 200`); a delay
-- that is no number starts the tween at once, so only a numeric one is
-- checked.
local function checkCall( name, target, params )
	args.check( 1, name, target, "table|userdata", "table" )
	args.check( 2, name, params, "table" )
	if params.time ~= false then
		args.numberField( 2, name, params, "time", "finite" )
	end
	if type( params.delay ) == "number" then
		args.numberField( 2, name, params, "delay", "finite" )
	end
	if params.iterations ~= false then
		args.numberField( 2, name, params, "iterations" )
	end
	if params.transition ~= false then
		args.field( 2, name, params, "transition", "function" )
	end
end

-- A value Lua's arithmetic takes: a number, or a string that reads as one
-- (which becomes that number); nil for anything else (a flag, a table, a
-- name), which is not animated, since easing it would raise in every frame
-- and stall every other tween.
local function numeric( v )
	if type( v ) == "number" then
		return v
	elseif type( v ) == "string" then
		return tonumber( v )
	end
	return nil
end

local function shallowCopy( t )
	local copy = {}
	for k, v in pairs( t ) do
		copy[k] = v
	end
	return copy
end

-- Only numbers are animated (numeric strings as the numbers they read): a
-- key whose value on the target or in the params is no number is ignored
-- like a missing key.
function lib._initTween( tween, params )
	local onStart = tween._onStart
	if onStart then
		tween._onStart = nil
		callListener( onStart, "onStart", tween._target )
	end

	local delta = checkValue( "delta", params.delta )
	local target = tween._target
	local reserved = lib._reservedProperties
	local keysStart, keysFinish = {}, {}
	for k, v in pairs( params ) do
		if not reserved[k] then
			local start, finish = numeric( target[k] ), numeric( v )
			if start and finish then
				if delta then
					finish = start + finish
				end
				keysStart[k] = start
				keysFinish[k] = checkValue( k, finish )
			end
		end
	end
	tween._keysStart = keysStart
	tween._keysFinish = keysFinish
end

function lib._addTween( tween )
	local list = lib._transitionTable
	if #list == 0 and not lib._hasEventListener then
		lib._hasEventListener = true
		Runtime:addEventListener( "enterFrame", lib )
	end
	tween._instantiatedByTransLib = true
	tween._listed = true
	list[#list + 1] = tween
end

function lib.to( target, params )
	if target == nil or params == nil then
		if lib.debugEnabled then
			if target == nil then
				fail( " you have to pass a display object to a transition.to call." )
			end
			fail( " you have to pass a params table to a transition.to call." )
		end
		return nil
	end

	checkCall( "to", target, params )

	local tween = {
		_target = target,
		_timeStart = getTimer(),
		_duration = params.time or 500,
		iterations = params.iterations or 1,
		tag = params.tag or "",
		_transition = params.transition or easing.linear,
		_onStart = verifyListener( params.onStart, "onStart" ),
		_onComplete = verifyListener( params.onComplete, "onComplete" ),
		_onPause = verifyListener( params.onPause, "onPause" ),
		_onResume = verifyListener( params.onResume, "onResume" ),
		_onCancel = verifyListener( params.onCancel, "onCancel" ),
		_onRepeat = verifyListener( params.onRepeat, "onRepeat" ),
		_generatedByComposer = params.generatedBy == "composer" or nil,
	}

	local delay = params.delay
	if type( delay ) == "number" and delay ~= 0 then
		tween._delay = delay
		tween._delayParams = shallowCopy( params )
	else
		lib._initTween( tween, params )
	end

	lib._addTween( tween )
	return tween
end

function lib.from( target, params )
	if target == nil or params == nil then
		if lib.debugEnabled then
			if target == nil then
				fail( " you have to pass a display object to a transition.from call." )
			end
			fail( " you have to pass a params table to a transition.from call." )
		end
		return nil
	end
	checkCall( "from", target, params )

	local reserved = lib._reservedProperties
	local delta = params.delta
	local newParams = {}
	for k, v in pairs( params ) do
		local current = not reserved[k] and numeric( target[k] )
		v = current and numeric( v ) or v
		if current and type( v ) == "number" then
			if delta then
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
	return lib.to( target, newParams )
end

function lib.loop( target, params )
	local tween = lib.to( target, params )
	if tween then
		tween._isLoop = true
	end
	return tween
end

local function setAll( target, values )
	for k, v in pairs( values ) do
		target[k] = v
	end
end

function lib:enterFrame( event )
	local list = lib._transitionTable
	lib._enterFrameTweens = list
	local now = event.time

	local i = 1
	while i <= #list do
		local tween = list[i]
		i = i + 1

		-- _timeStart is a field of the handle the game holds: a value the
		-- game put there that is no number counts as the time it is found
		-- (the cycle starts again then), rather than failing in every
		-- frame, far from the game's code.
		if type( tween._timeStart ) ~= "number" then
			tween._timeStart = now
		end

		if tween._paused and not tween._lastPausedTime then
			tween._lastPausedTime = now
		end
		if tween._resume and tween._lastPausedTime then
			tween._timeStart = tween._timeStart + ( now - tween._lastPausedTime )
			tween._lastPausedTime = nil
			tween._paused = nil
			tween._resume = nil
		end

		local active = not ( tween._paused or tween._cancelled or tween._completed )
		if active and tween._delay then
			if tween._timeStart + tween._delay <= now then
				tween._delay = nil
				tween._timeStart = now
				local params = tween._delayParams
				if params then
					-- Cleared first: a start that raises is reported once.
					tween._delayParams = nil
					lib._initTween( tween, params )
				end
			else
				active = false
			end
		end

		if active then
			local elapsed = now - tween._timeStart
			if elapsed < 0 then
				elapsed = 0
			end
			local d = tween._duration
			local target = tween._target
			local keysStart = tween._keysStart or {}
			local keysFinish = tween._keysFinish or {}

			if elapsed < d then
				local e = elapsed
				if tween._isLoop then
					e = elapsed * 2
					if e > d then
						e = d * 2 - e
					end
				end
				local ease = tween._transition
				for k, start in pairs( keysStart ) do
					target[k] = ease( e, d, start, keysFinish[k] - start )
				end
			else
				-- A ping-pong cycle ends where it began; setting the finish
				-- values between its cycles would flash them for a frame.
				if tween._transition == easing.continuousLoop or tween._isLoop then
					setAll( target, keysStart )
				else
					setAll( target, keysFinish )
				end

				-- iterations is the handle's public field: a value a game
				-- set there that is no number counts as absent (one run).
				local iterations = tween.iterations
				if type( iterations ) ~= "number" or iterations ~= iterations then
					iterations = 1
				end
				if iterations == 1 then
					tween._completed = true
					if tween._onComplete then
						callListener( tween._onComplete, "onComplete", target )
					end
				else
					if iterations > 0 then
						tween.iterations = iterations - 1
					end
					tween._timeStart = tween._timeStart + d
					if tween._onRepeat then
						callListener( tween._onRepeat, "onRepeat", target )
					end
				end
			end
		end
	end

	-- Drop finished tweens, keeping the order of the others.
	local n = 0
	for j = 1, #list do
		local tween = list[j]
		if not ( tween._cancelled or tween._completed ) then
			n = n + 1
			list[n] = tween
		else
			tween._listed = nil
		end
	end
	for j = #list, n + 1, -1 do
		list[j] = nil
	end

	if n == 0 and lib._hasEventListener then
		Runtime:removeEventListener( "enterFrame", lib )
		lib._hasEventListener = false
	end
end

-- The kind of a pause, resume or cancel reference; nil means act on nothing.
local function referenceKind( reference, all )
	local kind = type( reference )
	if kind == "table" then
		if reference._instantiatedByTransLib then
			return "transition"
		end
		return "displayobject"
	elseif kind == "string" then
		return "tag"
	elseif reference == nil then
		if lib.ignoreEmptyReference and not all then
			return nil
		end
		return "all"
	elseif all then
		return "all"
	end
	return nil
end

local function matches( tween, kind, reference )
	if tween._generatedByComposer then
		return false
	end
	if kind == "all" then
		return true
	elseif kind == "tag" then
		return tween.tag == reference
	elseif kind == "displayobject" then
		return tween._target == reference
	end
	return tween == reference
end

-- The triggers are re-armed whenever the state really changes, so that each
-- pause and each resumption calls its callback once, also for a tween that
-- has only one of the two callbacks.
local function pauseTween( tween )
	if not tween._paused then
		tween._resumeTriggered = false
	end
	tween._paused = true
	tween._resume = false
end

local function resumeTween( tween )
	if tween._paused then
		tween._pauseTriggered = false
		tween._resume = true
		tween._paused = false
	end
end

function lib.pause( reference, all )
	local kind = referenceKind( reference, all )
	if not kind then
		return
	end
	if kind == "transition" then
		pauseTween( reference )
	end
	local list = lib._transitionTable
	for i = 1, #list do
		local tween = list[i]
		if kind ~= "transition" and matches( tween, kind, reference ) then
			pauseTween( tween )
		end
		if tween._onPause and tween._paused and not tween._cancelled and not tween._pauseTriggered then
			tween._pauseTriggered = true
			tween._resumeTriggered = false
			callListener( tween._onPause, "onPause", tween._target )
		end
	end
end

function lib.resume( reference, all )
	local kind = referenceKind( reference, all )
	if not kind then
		return
	end
	if kind == "transition" then
		resumeTween( reference )
	end
	local list = lib._transitionTable
	for i = 1, #list do
		local tween = list[i]
		if kind ~= "transition" and matches( tween, kind, reference ) then
			resumeTween( tween )
		end
		if tween._onResume and tween._resume and not tween._cancelled and not tween._resumeTriggered then
			tween._pauseTriggered = false
			tween._resumeTriggered = true
			callListener( tween._onResume, "onResume", tween._target )
		end
	end
end

-- A handle's onCancel is called when the tween is still in the list (also
-- when it completed in this frame): cancelling by handle marks no other
-- tween, so that one is the only callback a walk of the list would call.
function lib.cancel( reference, all )
	if type( reference ) == "table" and reference._instantiatedByTransLib then
		reference._cancelled = true
		if reference._listed and reference._onCancel and not reference._cancelTriggered then
			reference._cancelTriggered = true
			callListener( reference._onCancel, "onCancel", reference._target )
		end
		return
	end
	local kind = referenceKind( reference, all )
	local list = lib._transitionTable
	for i = 1, #list do
		local tween = list[i]
		if kind and matches( tween, kind, reference ) then
			tween._cancelled = true
		end
		if tween._onCancel and tween._cancelled and not tween._cancelTriggered then
			tween._cancelTriggered = true
			callListener( tween._onCancel, "onCancel", tween._target )
		end
	end
end

function lib.pauseAll()
	lib.pause( nil, true )
end

function lib.resumeAll()
	lib.resume( nil, true )
end

function lib.cancelAll()
	lib.cancel( nil, true )
end

-- Sequences. Every transition's start is computed from the original delays
-- and times of those before it, then stored as its delay. A transition in
-- mode "withPrevious" starts together with the one before it. A missing time
-- counts as the 500 ms that `to` will use.
function lib.newSequence( target, params )
	if lib.debugEnabled then
		if target == nil then
			fail( " you have to pass a target object to a transition.createSequence call." )
		elseif params == nil then
			fail( " you have to pass a params table to a transition.createSequence call." )
		elseif params.name == nil then
			fail( " you have to pass a name in the params table to a transition.createSequence call." )
		elseif params.transitions == nil then
			fail( " you have to pass a table of transitions in the params table to a transition.createSequence call." )
		end
	end
	if target == nil or params == nil then
		return
	end
	args.check( 1, "newSequence", target, "table|userdata", "table" )
	args.check( 2, "newSequence", params, "table" )
	if params.name == nil or params.transitions == nil then
		return
	end
	if params.name ~= params.name then
		args.error( 2, "newSequence", "field 'name': table key expected, got nan" )
	end
	local transitions = args.field( 2, "newSequence", params, "transitions", "table" )
	for i = 1, #transitions do
		local t = args.field( 2, "newSequence", transitions, i, "table" )
		-- False takes the default, as in `to`.
		if t.time ~= false then
			args.numberField( 2, "newSequence", t, "time", "finite" )
		end
		if t.delay ~= false then
			args.numberField( 2, "newSequence", t, "delay", "finite" )
		end
	end
	lib._sequenceTable[params.name] = { transitions = transitions, object = target }

	local starts = {}
	for i = 1, #transitions do
		local t = transitions[i]
		local start = t.delay or 0
		for j = i - 1, 1, -1 do
			local earlier = transitions[j]
			start = start + ( earlier.delay or 0 )
			if earlier.mode ~= "withPrevious" then
				start = start + ( earlier.time or 500 )
			end
		end
		if i > 1 and t.mode == "withPrevious" then
			local previous = transitions[i - 1]
			start = start - ( previous.time or 500 ) - ( previous.delay or 0 )
		end
		starts[i] = start
	end
	for i = 1, #transitions do
		transitions[i].delay = starts[i]
	end
end

function lib.runSequence( name )
	if lib.debugEnabled then
		if name == nil then
			fail( " you have to pass a sequence name to a transition.runSequence call." )
		elseif lib._sequenceTable[name] == nil then
			fail( " the sequence name passed to the transition.runSequence call does not exist." )
		end
	end
	local sequence = name ~= nil and lib._sequenceTable[name]
	if not sequence then
		return
	end
	for _, t in ipairs( sequence.transitions ) do
		t.mode = nil
		lib.to( sequence.object, t )
	end
end

-- Ready-made animations: the base params of `to` taken from the caller's
-- params, then the animation's own, which take precedence.
local function baseParams( params )
	return {
		time = params.time or 500,
		delay = params.delay or 0,
		transition = params.transition or easing.linear,
		onStart = params.onStart,
		onComplete = params.onComplete,
		onPause = params.onPause,
		onResume = params.onResume,
		onCancel = params.onCancel,
		onRepeat = params.onRepeat,
		tag = params.tag,
	}
end

local function readyMade( fnName, build )
	return function( target, params )
		if target == nil then
			if lib.debugEnabled then
				fail( " you have to pass a target object to a transition." .. fnName .. " call." )
			end
			return nil
		end
		params = args.opt( 2, fnName, params, "table" ) or {}
		checkCall( fnName, target, params )
		local p = baseParams( params )
		build( p, target, params )
		return lib.to( target, p )
	end
end

lib.blink = readyMade( "blink", function( p, target, params )
	p.time = p.time / 2
	p.transition = easing.continuousLoop
	p.iterations = -1
	p.alpha = 0
end )

lib.moveTo = readyMade( "moveTo", function( p, target, params )
	p.x, p.y = params.x, params.y
	p.xScale, p.yScale, p.alpha = params.xScale, params.yScale, params.alpha
end )

-- The amount of a ...By animation: absent (nil or false) is 0, a numeric
-- string its number, as Lua's arithmetic reads them; anything else is
-- refused at the game's line.
local function byAmount( name, params, key )
	if not params[key] then
		return 0
	end
	return args.field( 2, name, params, key, "number" )
end

lib.moveBy = readyMade( "moveBy", function( p, target, params )
	local dx = byAmount( "moveBy", params, "x" )
	local dy = byAmount( "moveBy", params, "y" )
	-- A target without x or y gets nothing animated on that key anyway.
	p.x = ( numeric( target.x ) or 0 ) + dx
	p.y = ( numeric( target.y ) or 0 ) + dy
	p.xScale, p.yScale, p.alpha = params.xScale, params.yScale, params.alpha
end )

lib.scaleTo = readyMade( "scaleTo", function( p, target, params )
	p.xScale, p.yScale = params.xScale, params.yScale
	p.x, p.y, p.alpha = params.x, params.y, params.alpha
end )

lib.scaleBy = readyMade( "scaleBy", function( p, target, params )
	local dx = byAmount( "scaleBy", params, "xScale" )
	local dy = byAmount( "scaleBy", params, "yScale" )
	p.xScale = ( numeric( target.xScale ) or 0 ) + dx
	p.yScale = ( numeric( target.yScale ) or 0 ) + dy
	p.x, p.y, p.alpha = params.x, params.y, params.alpha
end )

lib.fadeIn = readyMade( "fadeIn", function( p, target, params )
	p.alpha = 1
	p.x, p.y = params.x, params.y
end )

-- The message names fadeIn: that is the text games have always seen.
lib.fadeOut = readyMade( "fadeIn", function( p, target, params )
	p.alpha = 0
	p.x, p.y = params.x, params.y
end )

function lib._setInvisible( object )
	object.isVisible = false
end

function lib._dissolvePrepareSrc( object )
	object.alpha = 1
end

function lib._dissolvePrepareDst( object )
	object.alpha = 0
	object.isVisible = true
end

-- Two tweens made as `to` makes them: a nil source or destination gets none
-- (with debugEnabled, `to`'s error), and the other still fades. The delay
-- is `to`'s to read: one that is no number starts both at once.
function lib.dissolve( source, destination, time, delay )
	args.opt( 1, "dissolve", source, "table|userdata", "table" )
	args.opt( 2, "dissolve", destination, "table|userdata", "table" )
	time = args.optNumber( 3, "dissolve", time or nil, 500, "finite" )
	if type( delay ) == "number" then
		args.number( 4, "dissolve", delay, "finite" )
	end
	lib.to( source, {
		alpha = 0, time = time, delay = delay,
		onStart = lib._dissolvePrepareSrc, onComplete = lib._setInvisible,
	} )
	lib.to( destination, {
		alpha = 1, time = time, delay = delay,
		onStart = lib._dissolvePrepareDst,
	} )
end

-- Time spent suspended does not count: tweens go on where they stopped.
Runtime:addEventListener( "system", function( event )
	if event.type == "applicationSuspend" then
		lib._prevSuspendTime = getTimer()
	elseif event.type == "applicationResume" then
		local now = getTimer()
		local shift = now - lib._prevSuspendTime
		for _, tween in ipairs( lib._transitionTable ) do
			local start = tween._timeStart
			tween._timeStart = type( start ) == "number" and start + shift or now
		end
	end
end )

return lib
