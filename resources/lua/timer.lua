-- Delayed and repeating calls, driven by Runtime's enterFrame event.
--
-- _runlist is kept sorted from the latest due time to the earliest, so the
-- next timer due is always the last element and firing pops from the end.
-- The library listens to enterFrame only while _runlist holds a timer.
--
-- A repeating timer that fired in a frame normally goes back into _runlist
-- only when the frame's firings are done (through the re-insertion list), so
-- it fires at most once per frame and a late frame catches up one firing per
-- frame. With allowIterationsWithinFrame it is put back at once and fires as
-- often as its planned times fit into the frame.

local getTimer = system.getTimer

local timer = {
	_runlist = {},
	_pausedTimers = {},
	_nextTime = nil,
	allowIterationsWithinFrame = false,
}

-- Records { library, timer, due time } of repeating timers waiting to go back
-- into _runlist at the end of the frame.
local reinsertList = {}

local function checkId( fnName, x )
	local kind = type( x )
	if kind ~= "string" and kind ~= "table" then
		error( "timer." .. fnName .. "(): invalid timerId or tag (table or string expected, got " .. kind .. ")", 3 )
	end
	return kind == "string"
end

local function removeValue( list, value )
	for i = 1, #list do
		if list[i] == value then
			table.remove( list, i )
			return true
		end
	end
	return false
end

-- Whether the library is an enterFrame listener of Runtime.
local listening = false

-- The library keeps listening while re-insertion records wait, even with an
-- empty _runlist: after a listener error interrupted a frame, the next frame
-- must still put those timers back.
function timer._updateNextTime()
	local runlist = timer._runlist
	local n = #runlist
	if n > 0 then
		timer._nextTime = runlist[n]._time
	else
		timer._nextTime = nil
	end
	local wanted = n > 0 or #reinsertList > 0
	if wanted ~= listening then
		listening = wanted
		if wanted then
			Runtime:addEventListener( "enterFrame", timer )
		else
			Runtime:removeEventListener( "enterFrame", timer )
		end
	end
end

-- Of timers due at the same time, the one inserted last stands nearer the
-- end and fires first.
function timer:_insert( t, time )
	local runlist = self._runlist
	local n = #runlist
	local pos = n + 1
	for i = 1, n do
		if runlist[i]._time < time then
			pos = i
			break
		end
	end
	table.insert( runlist, pos, t )
	t._removed = nil
	self._updateNextTime()
end

function timer._remove( t )
	if removeValue( timer._runlist, t ) then
		t._removed = true
	else
		for i = 1, #reinsertList do
			if reinsertList[i][2] == t then
				t._removed = true
				table.remove( reinsertList, i )
				break
			end
		end
	end
	timer._updateNextTime()
	return t
end

local function flushReinsertList()
	local records = reinsertList
	reinsertList = {}
	for i = 1, #records do
		local r = records[i]
		r[1]:_insert( r[2], r[3] )
	end
end

function timer.performWithDelay( delay, listener, a3, a4 )
	if type( delay ) ~= "number" or delay ~= delay then
		error( "timer.performWithDelay(): delay must be a number (got " .. ( delay ~= delay and "nan" or type( delay ) ) .. ")", 2 )
	end

	local iterations = type( a3 ) == "number" and a3 or nil
	local tag = ""
	if type( a3 ) == "string" then
		tag = a3
	elseif type( a4 ) == "string" then
		tag = a4
	end

	local kind = type( listener )
	if kind ~= "function" and not ( kind == "table" and type( listener.timer ) == "function" ) then
		return nil
	end

	local t = getTimer() + delay
	local entry = { _listener = listener, _time = t }
	if iterations then
		local r = iterations - 1
		if r ~= 0 then
			entry._delay = delay
			entry._iterations = r
		end
	end
	entry._count = 1
	entry._tag = tag
	entry._inFrameIterations = timer.allowIterationsWithinFrame

	timer:_insert( entry, t )
	return entry
end

function timer.cancel( x )
	local isTag = checkId( "cancel", x )

	local candidates
	if isTag then
		candidates = {}
		for _, t in ipairs( timer._runlist ) do candidates[#candidates + 1] = t end
		for _, t in ipairs( timer._pausedTimers ) do candidates[#candidates + 1] = t end
		for _, r in ipairs( reinsertList ) do candidates[#candidates + 1] = r[2] end
	else
		candidates = { x }
	end

	for i = #candidates, 1, -1 do
		local t = candidates[i]
		if not isTag or t._tag == x then
			t._cancelled = true
			t._expired = true
			-- resume passes over expired timers, so a cancelled one would
			-- stay in _pausedTimers for good.
			if t._pauseTime then
				removeValue( timer._pausedTimers, t )
			end
			if not isTag then
				return t._time - ( t._pauseTime or getTimer() ), ( t._iterations or 0 ) + 1
			end
		end
	end
end

function timer.pause( x, fromAll )
	local isTag = checkId( "pause", x )

	if not isTag and not fromAll then
		if x._expired then
			print( "WARNING: timer.pause( timerId ) cannot pause a timerId that is already expired." )
			return 0
		elseif x._pauseTime then
			print( "WARNING: timer.pause( timerId ) ignored because timerId is already paused." )
			return 0
		end
	end

	local candidates
	if isTag then
		candidates = {}
		for _, t in ipairs( timer._runlist ) do candidates[#candidates + 1] = t end
		for _, r in ipairs( reinsertList ) do candidates[#candidates + 1] = r[2] end
	else
		candidates = { x }
	end

	-- An expired (cancelled) or already paused timer is never paused again:
	-- pauseAll would otherwise move cancelled timers into _pausedTimers,
	-- where resumeAll passes over them for good, or list one timer twice.
	local now = getTimer()
	for i = #candidates, 1, -1 do
		local t = candidates[i]
		if ( not isTag or t._tag == x ) and not t._expired and not t._pauseTime then
			local pausedList = timer._pausedTimers
			pausedList[#pausedList + 1] = t
			t._pauseTime = now
			timer._remove( t )
			if not isTag then
				return t._time - now
			end
		end
	end
end

function timer.resume( x, fromAll )
	local isTag = checkId( "resume", x )

	if not isTag and not fromAll then
		if x._expired then
			print( "WARNING: timer.resume( timerId ) cannot resume a timerId that is already expired." )
			return 0
		elseif not x._pauseTime then
			print( "WARNING: timer.resume( timerId ) ignored because timerId was not paused." )
			return 0
		end
	end

	local candidates
	if isTag then
		candidates = {}
		for i, t in ipairs( timer._pausedTimers ) do candidates[i] = t end
	else
		candidates = { x }
	end

	for i = #candidates, 1, -1 do
		local t = candidates[i]
		if not t._expired and t._pauseTime and ( not isTag or t._tag == x ) then
			local left = t._time - t._pauseTime
			local time = getTimer() + left
			t._time = time
			t._pauseTime = nil
			removeValue( timer._pausedTimers, t )
			if t._removed then
				timer:_insert( t, time )
			end
			if not isTag then
				return left
			end
		end
	end
end

function timer.pauseAll()
	local runlist = timer._runlist
	for i = #runlist, 1, -1 do
		local t = runlist[i]
		if t then
			timer.pause( t, true )
		end
	end
	for i = #reinsertList, 1, -1 do
		local r = reinsertList[i]
		if r then
			timer.pause( r[2], true )
		end
	end
end

function timer.resumeAll()
	local paused = timer._pausedTimers
	for i = #paused, 1, -1 do
		local t = paused[i]
		if t then
			timer.resume( t, true )
		end
	end
end

function timer.cancelAll()
	for _, list in ipairs{ timer._runlist, timer._pausedTimers } do
		for i = #list, 1, -1 do
			timer.cancel( list[i] )
		end
	end
	for i = #reinsertList, 1, -1 do
		timer.cancel( reinsertList[i][2] )
	end
end

function timer:enterFrame( event )
	-- Records are normally put back at the end of their frame; any left here
	-- belong to a frame that a listener's error interrupted, and dropping them
	-- would lose those timers.
	if #reinsertList > 0 then
		flushReinsertList()
	end

	local runlist = self._runlist
	if #runlist == 0 then
		return
	end

	local frameTime = event.time
	local timerEvent = { name = "timer", time = frameTime }

	while self._nextTime ~= nil and self._nextTime <= frameTime do
		local e = runlist[#runlist]
		self._remove( e )

		if not ( e._expired or e._cancelled or e._pauseTime ) then
			local n = e._iterations
			timerEvent.source = e
			if e._count then
				timerEvent.count = e._count
				e._count = e._count + 1
			end

			local listener = e._listener
			if type( listener ) == "function" then
				listener( timerEvent )
			else
				listener.timer( listener, timerEvent )
			end

			if n == nil then
				e._expired = true
			elseif n == 0 then
				e._iterations = nil
				e._delay = nil
				e._expired = true
			else
				if n > 0 then
					e._iterations = n - 1
				end
				local time = e._time + e._delay
				e._time = time
				if e._pauseTime then
					-- Paused by its own listener: it already waits in
					-- _pausedTimers and resume puts it back, counting from
					-- the firing it was planned for next.
				elseif e._inFrameIterations and e._delay > 0 then
					-- A delay of 0 or less would never catch up with the
					-- frame time; such timers fire once per frame instead.
					self:_insert( e, time )
				else
					reinsertList[#reinsertList + 1] = { self, e, time }
				end
			end

			-- A timer that paused itself and then ran out would wait in
			-- _pausedTimers for ever: resume passes over expired timers.
			if e._expired and e._pauseTime then
				e._pauseTime = nil
				removeValue( self._pausedTimers, e )
			end
		end
	end

	flushReinsertList()
end

return timer
