-- Delayed and repeating calls, driven by Runtime's enterFrame event.
--
-- Timers fire in the order of their due times, and of timers due at the same
-- time the one scheduled last fires first: every insertion takes the next
-- number of a counter (_seq), and the larger number wins a tie.
--
-- The waiting timers stand in two places, so that making and firing one
-- cost the same whether ten thousand or a million wait:
-- - a heap (four children to a node) of the timers due before a boundary;
--   its first element is the next timer due. Their due times and numbers are
--   also kept in two arrays beside it, so that walking the heap compares
--   plain numbers that lie together in memory.
-- - buckets of the later timers, one per 64 ms of due time, filled in any
--   order. When the heap runs out, the earliest bucket is ordered into it and
--   the boundary moves to the bucket's end. The heap stays as small as the
--   timers of one bucket.
--
-- A timer taken out (paused) is only marked (_inHeap cleared); its entry
-- stays until it comes to the top or the marked entries outnumber the live
-- ones and everything is rebuilt. The first element of the heap is always a
-- live timer. pauseAll and resumeAll rebuild in one pass: they are linear.
--
-- Games read timer._runlist (every scheduled timer, the next one due last)
-- and timer._pausedTimers (in the order of their pausing), and walk them to
-- cancel or pause what they hold. Neither is kept as such: reading one
-- builds it from the queue, and the array stays in the library table until
-- the timers it holds change. Taking out or firing its last timer, adding
-- one that goes last, and cancelling (the timer stays where it is) keep it
-- as it is; anything else drops it and the next read builds it anew. So a
-- walk from the last element to the first costs one build, however many
-- timers it cancels or pauses.
--
-- A timer made while the frame's firings run (by a listener, or resumed by
-- one) waits until the next frame even when its due time is already
-- reached: a listener that makes its timer again with no delay would
-- otherwise fire it again in the same frame without end on a clock that
-- stands still within the frame.
--
-- A repeating timer that fired in a frame normally goes back only when the
-- frame's firings are done (through the re-insertion list), so it fires at
-- most once per frame and a late frame catches up one firing per frame. With
-- allowIterationsWithinFrame it is put back at once and fires as often as
-- its planned times fit into the frame.
--
-- While its listener runs, the firing timer stands in none of these places
-- (it goes back when the listener returns): cancelling or pausing by tag or
-- all reaches it as the one firing, and one cancelled or paused there does
-- not go back; resumed there, it goes back as it would have.
--
-- Paused timers keep their order: they stand in the order of their pausing,
-- and resuming puts the last paused back first, so that of timers due at
-- the same time after their resumption the one paused first fires first. A
-- timer leaving the paused list leaves false in its slot (found through its
-- _pauseIndex), and the holes are squeezed out once they outnumber the
-- timers, so that cancelling or resuming one costs the same however many
-- are paused. Timers paused together (pauseAll, a tag) stand in the slots in
-- the order they were found and carry the number of their pausing
-- (_pauseRun): their old numbers tell their order among themselves without a
-- sort. _pausedTimers shows such a run in the order the timers would have
-- fired, the order in which pausing them one by one would have put them.
--
-- A call with a bad argument raises before it changes anything.

local getTimer = system.getTimer
local type, floor, rawget, pairs = type, math.floor, rawget, pairs
local huge = math.huge
local args = require "ZolvinArgs"

local timer = {
	_nextTime = nil,
	allowIterationsWithinFrame = false,
}

-- The heap of the timers due first, and the due time and number of each of
-- its entries.
local heap = {}
local heapTimes, heapSeqs = {}, {}
local heapCount = 0 -- entries of the heap, live or marked

-- Bucket k holds the entries due in [k * kBucketWidth, (k + 1) *
-- kBucketWidth), as timer, number, due time, timer, number, due time ...;
-- bucketKeys is a heap of
-- the keys of the buckets that exist. Every entry of the heap is due before
-- the boundary, every entry of a bucket at or after it.
local kBucketWidth = 64
local buckets = {}
local bucketKeys = {}
local boundary = 0

local liveCount = 0  -- live entries, in the heap, the buckets and pending
local markedCount = 0

-- Timers made while the frame's firings run, due by the frame's time: they
-- join the heap when the firings are done. Entries as in a bucket.
local pending = {}
local pendingCount = 0 -- array slots used, three per entry
local passing = false  -- the frame's firings are running
local passTime = 0     -- the frame's time meanwhile
local firing = nil     -- the timer whose listener runs

-- Paused timers in the order of their pausing; false where one left.
local pausedSlots = {}
local pausedTop = 0  -- slots used
local pausedLive = 0 -- timers among them

-- The arrays last built for _runlist and _pausedTimers, while they are
-- still what those fields hold.
local runView, pausedView

-- Timers waiting to go back at the end of the frame (their due time is
-- already their _time). A timer taken out before that leaves false in its
-- place (_reinsertIndex finds it), so taking one out costs nothing.
local reinsertList = {}
local reinsertLive = 0

local seq = 0
local pauseRuns = 0

-- Whether the library is an enterFrame listener of Runtime.
local listening = false

-------------------------------------------------------------------------------
-- The heap

-- Puts the entry (t, time, s) at i or above.
local function siftUp( heap, i, t, time, s )
	local T, S = heapTimes, heapSeqs
	while i > 1 do
		local p = floor( ( i - 2 ) / 4 ) + 1
		local pt = T[p]
		if pt < time or ( pt == time and S[p] > s ) then
			break
		end
		heap[i], T[i], S[i] = heap[p], pt, S[p]
		i = p
	end
	heap[i], T[i], S[i] = t, time, s
end

-- Puts the entry (t, time, s) at i or below, in a heap of n entries.
local function siftDown( heap, i, n, t, time, s )
	local T, S = heapTimes, heapSeqs
	while true do
		local c = i * 4 - 2
		if c > n then
			break
		end
		local best, bt, bs = c, T[c], S[c]
		local last = c + 3
		if last > n then
			last = n
		end
		for k = c + 1, last do
			local kt = T[k]
			if kt < bt or ( kt == bt and S[k] > bs ) then
				best, bt, bs = k, kt, S[k]
			end
		end
		if time < bt or ( time == bt and s > bs ) then
			break
		end
		heap[i], T[i], S[i] = heap[best], bt, bs
		i = best
	end
	heap[i], T[i], S[i] = t, time, s
end

-- Takes the first entry out.
local function heapPop( heap )
	local n = heapCount
	local T, S = heapTimes, heapSeqs
	local t, time, s = heap[n], T[n], S[n]
	heap[n], T[n], S[n] = nil, nil, nil
	heapCount = n - 1
	if n > 1 then
		siftDown( heap, 1, n - 1, t, time, s )
	end
end

local function heapify( heap )
	local n = heapCount
	local T, S = heapTimes, heapSeqs
	for i = floor( ( n - 2 ) / 4 ) + 1, 1, -1 do
		siftDown( heap, i, n, heap[i], T[i], S[i] )
	end
end

-- The heap of bucket keys: a plain binary heap of numbers.
local function keyPush( k )
	local keys = bucketKeys
	local i = #keys + 1
	while i > 1 do
		local p = floor( i / 2 )
		if keys[p] <= k then
			break
		end
		keys[i] = keys[p]
		i = p
	end
	keys[i] = k
end

local function keyPop()
	local keys = bucketKeys
	local n = #keys
	local top, k = keys[1], keys[n]
	keys[n] = nil
	n = n - 1
	local i = 1
	while true do
		local c = i * 2
		if c > n then
			break
		end
		if c < n and keys[c + 1] < keys[c] then
			c = c + 1
		end
		if k <= keys[c] then
			break
		end
		keys[i] = keys[c]
		i = c
	end
	if n > 0 then
		keys[i] = k
	end
	return top
end

-------------------------------------------------------------------------------
-- The queue: the heap, the buckets and the pending timers

local function isLive( t, s )
	return t._inHeap and t._seq == s
end

-- Puts the entry (t, s, time) into the heap or its bucket.
local function queuePlace( t, s, time )
	if time < boundary then
		heapCount = heapCount + 1
		siftUp( heap, heapCount, t, time, s )
		return
	end
	local k = floor( time / kBucketWidth )
	local bucket = buckets[k]
	if not bucket then
		bucket = { n = 0 }
		buckets[k] = bucket
		keyPush( k )
	end
	-- The length is kept: # searches a large bucket's array for its end.
	local n = bucket.n
	bucket[n + 1] = t
	bucket[n + 2] = s
	bucket[n + 3] = time
	bucket.n = n + 3
end

-- Adds a timer at its _time and _seq. While the frame's firings run, one
-- already due waits in pending.
local function queueAdd( t )
	local time = t._time
	t._inHeap = true
	liveCount = liveCount + 1
	if passing and time <= passTime then
		local n = pendingCount
		pending[n + 1], pending[n + 2], pending[n + 3] = t, t._seq, time
		pendingCount = n + 3
		return
	end
	queuePlace( t, t._seq, time )
end

-- Moves the pending timers into the queue; marked entries leave.
local function flushPending()
	local n = pendingCount
	pendingCount = 0
	for i = 1, n, 3 do
		local t, s, time = pending[i], pending[i + 1], pending[i + 2]
		pending[i], pending[i + 1], pending[i + 2] = nil, nil, nil
		if isLive( t, s ) then
			queuePlace( t, s, time )
		else
			markedCount = markedCount - 1
		end
	end
end

-- Moves the earliest bucket's entries into the (empty) heap. The marked
-- ones go along and leave when they reach the top: checking them here would
-- read every timer table in the bucket's (random) order, and with a million
-- timers those reads, not the ordering, would cost the most.
local function pullBucket( heap )
	local k = keyPop()
	local bucket = buckets[k]
	buckets[k] = nil
	boundary = ( k + 1 ) * kBucketWidth
	local T, S = heapTimes, heapSeqs
	local n = heapCount
	for i = 1, bucket.n, 3 do
		n = n + 1
		heap[n], S[n], T[n] = bucket[i], bucket[i + 1], bucket[i + 2]
	end
	heapCount = n
	heapify( heap )
end

-- Keeps the live entries for which keep( timer ) is true, drops the others,
-- and orders what is left. Linear in the entries.
local function queueFilter( keep )
	local T, S = heapTimes, heapSeqs
	local n = heapCount
	local kept = 0
	for i = 1, n do
		local t = heap[i]
		if isLive( t, S[i] ) and keep( t ) then
			kept = kept + 1
			heap[kept], T[kept], S[kept] = t, T[i], S[i]
		end
	end
	for i = n, kept + 1, -1 do
		heap[i], T[i], S[i] = nil, nil, nil
	end
	heapCount = kept
	heapify( heap )
	local live = kept
	local keys = {}
	for k, bucket in pairs( buckets ) do
		local m = 0
		for i = 1, bucket.n, 3 do
			local t, s = bucket[i], bucket[i + 1]
			if isLive( t, s ) and keep( t ) then
				bucket[m + 1], bucket[m + 2], bucket[m + 3] = t, s, bucket[i + 2]
				m = m + 3
			end
		end
		for i = bucket.n, m + 1, -1 do
			bucket[i] = nil
		end
		bucket.n = m
		if m > 0 then
			keys[#keys + 1] = k
			live = live + m / 3
		else
			buckets[k] = nil
		end
	end
	bucketKeys = {}
	for i = 1, #keys do
		keyPush( keys[i] )
	end
	local m = 0
	for i = 1, pendingCount, 3 do
		local t, s = pending[i], pending[i + 1]
		if isLive( t, s ) and keep( t ) then
			pending[m + 1], pending[m + 2], pending[m + 3] = t, s, pending[i + 2]
			m = m + 3
		end
	end
	for i = pendingCount, m + 1, -1 do
		pending[i] = nil
	end
	pendingCount = m
	liveCount = live + m / 3
	markedCount = 0
end

local function keepAll()
	return true
end

-- Calls f with every live timer waiting.
local function forEachLive( f )
	local S = heapSeqs
	for i = 1, heapCount do
		local t = heap[i]
		if isLive( t, S[i] ) then
			f( t )
		end
	end
	for _, bucket in pairs( buckets ) do
		for i = 1, bucket.n, 3 do
			local t = bucket[i]
			if isLive( t, bucket[i + 1] ) then
				f( t )
			end
		end
	end
	for i = 1, pendingCount, 3 do
		local t = pending[i]
		if isLive( t, pending[i + 1] ) then
			f( t )
		end
	end
end

-- Makes the first entry of the heap the next live timer: marked entries
-- leave the top, an empty heap takes the next bucket. Rebuilds everything
-- when marked entries outnumber the live ones.
local function queueTidy()
	while true do
		if heapCount == 0 then
			if #bucketKeys == 0 then
				break
			end
			pullBucket( heap )
		elseif isLive( heap[1], heapSeqs[1] ) then
			break
		else
			heapPop( heap )
			markedCount = markedCount - 1
		end
	end
	if markedCount > liveCount + 64 then
		queueFilter( keepAll )
	end
end

-------------------------------------------------------------------------------
-- _runlist and _pausedTimers

local function dropRunView()
	if runView then
		runView = nil
		rawset( timer, "_runlist", nil )
	end
end

local function dropPausedView()
	if pausedView then
		pausedView = nil
		rawset( timer, "_pausedTimers", nil )
	end
end

-- From the latest due to the earliest; of timers due at the same time, the
-- one that fires first (the one inserted last) stands later.
local function runlistOrder( a, b )
	local ta, tb = a._time, b._time
	if ta ~= tb then
		return ta > tb
	end
	return a._seq < b._seq
end

local function buildRunView()
	local view, n = {}, 0
	forEachLive( function( t )
		n = n + 1
		view[n] = t
	end )
	table.sort( view, runlistOrder )
	runView = view
	rawset( timer, "_runlist", view )
	return view
end

-- Of timers due at different times, the earlier one fires first; of timers
-- due together, the one inserted last.
local function firingOrder( a, b )
	local ta, tb = a._time, b._time
	if ta ~= tb then
		return ta < tb
	end
	return a._seq > b._seq
end

local function sortRange( list, first, last )
	if last > first then
		local part = {}
		for i = first, last do
			part[i - first + 1] = list[i]
		end
		table.sort( part, firingOrder )
		for i = first, last do
			list[i] = part[i - first + 1]
		end
	end
end

-- Timers paused together (pauseAll, a tag) were paused, one after the
-- other, in the order in which they would have fired; in the slots they
-- stand in the order they were found.
local function buildPausedView()
	local view, n = {}, 0
	local first, run = 1, nil
	for i = 1, pausedTop do
		local t = pausedSlots[i]
		if t then
			local r = t._pauseRun
			if r == nil or r ~= run then
				sortRange( view, first, n )
				first, run = n + 1, r
			end
			n = n + 1
			view[n] = t
		end
	end
	sortRange( view, first, n )
	pausedView = view
	rawset( timer, "_pausedTimers", view )
	return view
end

setmetatable( timer, {
	__index = function( _, key )
		if key == "_runlist" then
			return buildRunView()
		elseif key == "_pausedTimers" then
			return buildPausedView()
		end
	end,
} )

-- A timer just added to the queue: it goes last in _runlist when it is due
-- no later than the last one (being the newest, it fires first on a tie).
local function runViewAdd( t )
	local view = runView
	if view then
		local n = #view
		if n == 0 or t._time <= view[n]._time then
			view[n + 1] = t
		else
			dropRunView()
		end
	end
end

-- A timer that left the queue.
local function runViewRemove( t )
	local view = runView
	if view then
		local n = #view
		if view[n] == t then
			view[n] = nil
		else
			dropRunView()
		end
	end
end

-- Marks a timer's entry dead.
local function queueRemove( t )
	t._inHeap = nil
	liveCount = liveCount - 1
	markedCount = markedCount + 1
	runViewRemove( t )
	queueTidy()
end

-- The paused list: a timer is appended when paused and leaves false in its
-- slot when it goes; the holes are squeezed out once they outnumber the
-- timers.

local function pausedAdd( t )
	local i = pausedTop + 1
	pausedTop = i
	pausedSlots[i] = t
	t._pauseIndex = i
	pausedLive = pausedLive + 1
	local view = pausedView
	if view then
		view[#view + 1] = t
	end
end

-- Squeezes out the holes, keeping the order.
local function pausedCompact()
	local slots, n = pausedSlots, 0
	for i = 1, pausedTop do
		local t = slots[i]
		if t then
			n = n + 1
			slots[n] = t
			t._pauseIndex = n
		end
	end
	for i = pausedTop, n + 1, -1 do
		slots[i] = nil
	end
	pausedTop = n
	pausedLive = n
end

local function pausedRemove( t )
	local i = t._pauseIndex
	if not i or pausedSlots[i] ~= t then
		return
	end
	local slots = pausedSlots
	slots[i] = false
	t._pauseIndex = nil
	pausedLive = pausedLive - 1
	local top = pausedTop
	while top > 0 and not slots[top] do
		slots[top] = nil
		top = top - 1
	end
	pausedTop = top
	if top > 2 * pausedLive + 64 then
		pausedCompact()
	end
	local view = pausedView
	if view then
		local n = #view
		if view[n] == t then
			view[n] = nil
		else
			dropPausedView()
		end
	end
end

-------------------------------------------------------------------------------
-- Argument checks

local function checkId( fnName, x )
	local kind = type( x )
	if kind ~= "string" and kind ~= "table" then
		args.raise( "timer." .. fnName .. "(): invalid timerId or tag (table or string expected, got " .. kind .. ")" )
	end
	-- A table performWithDelay did not make (a transition, a removed display
	-- object) would be half paused or cancelled before failing.
	if kind == "table" and not ( type( rawget( x, "_time" ) ) == "number" and type( rawget( x, "_count" ) ) == "number" ) then
		args.raise( "timer." .. fnName .. "(): invalid timerId or tag (timer expected, got table)" )
	end
	return kind == "string"
end

-------------------------------------------------------------------------------
-- Internal functions

-- The library keeps listening while re-insertion records or pending timers
-- wait, even with nothing else waiting: after a listener error interrupted a
-- frame, the next frame must still put those timers back.
function timer._updateNextTime()
	local first = heapCount > 0
	if first then
		timer._nextTime = heapTimes[1]
	else
		timer._nextTime = nil
	end
	local wanted = first or reinsertLive > 0 or pendingCount > 0
	if wanted ~= listening then
		listening = wanted
		if wanted then
			Runtime:addEventListener( "enterFrame", timer )
		else
			Runtime:removeEventListener( "enterFrame", timer )
		end
	end
end

-- Gives the timer the next number and adds it, as queueAdd does (written
-- out: making a timer is the path games take most); now puts it into the
-- queue also while the frame's firings run, for a repeating timer that may
-- fire again in this frame.
local function insert( t, time, now )
	local s = seq + 1
	seq = s
	t._seq = s
	t._time = time
	t._removed = nil
	t._inHeap = true
	liveCount = liveCount + 1
	if passing and not now and time <= passTime then
		local n = pendingCount
		pending[n + 1], pending[n + 2], pending[n + 3] = t, s, time
		pendingCount = n + 3
	else
		queuePlace( t, s, time )
	end
	if runView then
		runViewAdd( t )
	end
	queueTidy()
	timer._updateNextTime()
end

function timer:_insert( t, time )
	insert( t, time, false )
end

function timer._remove( t )
	if t._inHeap then
		queueRemove( t )
		t._removed = true
	else
		local r = t._reinsertIndex
		if r and reinsertList[r] == t then
			reinsertList[r] = false
			t._reinsertIndex = nil
			reinsertLive = reinsertLive - 1
			t._removed = true
		end
	end
	timer._updateNextTime()
	return t
end

local function flushReinsertList()
	local n = #reinsertList
	for i = 1, n do
		local t = reinsertList[i]
		reinsertList[i] = nil
		if t then
			t._reinsertIndex = nil
			reinsertLive = reinsertLive - 1
			timer:_insert( t, t._time )
		end
	end
end

local function appendReinsert( t )
	local n = #reinsertList + 1
	reinsertList[n] = t
	t._reinsertIndex = n
	reinsertLive = reinsertLive + 1
end

-- Moves the live waiting timers that match into _pausedTimers, first those
-- of the queue as one run, then those of the re-insertion list one by one
-- from the last record to the first. Linear in the timers waiting.
local function pauseMatching( matches, now )
	pauseRuns = pauseRuns + 1
	local run = pauseRuns
	dropRunView()
	queueFilter( function( t )
		if matches( t ) and not t._expired and not t._pauseTime then
			pausedAdd( t )
			t._pauseTime = now
			t._pauseRun = run
			t._inHeap = nil
			t._removed = true
			return false
		end
		return true
	end )
	-- The timer firing now would go back after those that fired before it
	-- in this frame: paused before them, it is resumed after them.
	local t = firing
	if t and matches( t ) and not t._expired and not t._pauseTime then
		pausedAdd( t )
		t._pauseTime = now
		pauseRuns = pauseRuns + 1
		t._pauseRun = pauseRuns
	end
	for i = #reinsertList, 1, -1 do
		local t = reinsertList[i]
		if t and matches( t ) and not t._expired and not t._pauseTime then
			pausedAdd( t )
			t._pauseTime = now
			pauseRuns = pauseRuns + 1
			t._pauseRun = pauseRuns
			timer._remove( t )
		end
	end
	-- The run went in in the order it was found.
	dropPausedView()
	queueTidy()
	timer._updateNextTime()
end

-- Resumes the paused timers that match, from the last paused to the first,
-- as if each were inserted in that order. Linear in the timers waiting and
-- paused.
local function resumeMatching( matches, now )
	pausedCompact()
	dropPausedView()
	dropRunView()
	local paused = pausedSlots
	local i = pausedTop
	while i >= 1 do
		-- The run that ends at i: timers paused together.
		local run = paused[i]._pauseRun
		local first = i
		while first > 1 and run and paused[first - 1]._pauseRun == run do
			first = first - 1
		end
		-- Within a run the old numbers keep their order; the run takes the
		-- next block of numbers.
		local low, high
		for j = first, i do
			local t = paused[j]
			if not t._expired and matches( t ) then
				local s = t._seq or 0
				if not low or s < low then low = s end
				if not high or s > high then high = s end
			end
		end
		if low then
			local base = seq + 1 - low
			for j = first, i do
				local t = paused[j]
				if not t._expired and matches( t ) then
					t._time = now + ( t._time - t._pauseTime )
					t._pauseTime = nil
					t._pauseRun = nil
					t._pauseIndex = nil
					t._seq = base + ( t._seq or 0 )
					if t._removed and t ~= firing then
						t._removed = nil
						queueAdd( t )
					end
					paused[j] = false
				end
			end
			seq = seq + 1 + high - low
		end
		i = first - 1
	end
	pausedCompact()
	queueTidy()
	timer._updateNextTime()
end

-------------------------------------------------------------------------------
-- Public functions

function timer.performWithDelay( delay, listener, a3, a4 )
	delay = args.number( 1, "performWithDelay", delay )

	local iterations = nil
	if type( a3 ) == "number" then
		if a3 ~= a3 then
			args.error( 3, "performWithDelay", "finite number expected, got nan" )
		end
		iterations = a3
	end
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

	-- Every field the timer gets later is named here, so that its table is
	-- made at its final size: a table growing when its timer fires would be
	-- copied then, in due-time order, which scatters over the memory of
	-- many timers. Only a repeating timer reads _inFrameIterations.
	local t = getTimer() + delay
	local r = iterations and iterations - 1
	local entry
	if r and r ~= 0 then
		entry = { _listener = listener, _time = t, _count = 1, _tag = tag, _seq = 0, _inHeap = false,
			_removed = false, _expired = false, _delay = delay, _iterations = r, _reinsertIndex = false,
			_inFrameIterations = timer.allowIterationsWithinFrame }
	else
		entry = { _listener = listener, _time = t, _count = 1, _tag = tag, _seq = 0, _inHeap = false,
			_removed = false, _expired = false }
	end

	insert( entry, t, false )
	return entry
end

function timer.cancel( x )
	local isTag = checkId( "cancel", x )

	if not isTag then
		x._cancelled = true
		x._expired = true
		local left = x._time - ( x._pauseTime or getTimer() )
		-- resume passes over expired timers, so a cancelled one would stay
		-- in _pausedTimers for good.
		if x._pauseTime then
			pausedRemove( x )
		end
		return left, ( x._iterations or 0 ) + 1
	end

	local function mark( t )
		if t and t._tag == x then
			t._cancelled = true
			t._expired = true
		end
	end
	forEachLive( mark )
	for i = 1, #reinsertList do
		mark( reinsertList[i] )
	end
	mark( firing )
	local slots = pausedSlots
	for i = 1, pausedTop do
		local t = slots[i]
		mark( t )
		if t and t._expired then
			slots[i] = false
			t._pauseIndex = nil
		end
	end
	pausedCompact()
	dropPausedView()
end

function timer.pause( x, fromAll )
	local isTag = checkId( "pause", x )

	if isTag then
		pauseMatching( function( t ) return t._tag == x end, getTimer() )
		return
	end

	if x._expired then
		if not fromAll then
			print( "WARNING: timer.pause( timerId ) cannot pause a timerId that is already expired." )
		end
		return 0
	elseif x._pauseTime then
		if not fromAll then
			print( "WARNING: timer.pause( timerId ) ignored because timerId is already paused." )
		end
		return 0
	end

	local now = getTimer()
	pausedAdd( x )
	x._pauseTime = now
	pauseRuns = pauseRuns + 1
	x._pauseRun = pauseRuns
	timer._remove( x )
	return x._time - now
end

function timer.resume( x, fromAll )
	local isTag = checkId( "resume", x )

	if isTag then
		resumeMatching( function( t ) return t._tag == x end, getTimer() )
		return
	end

	if x._expired then
		if not fromAll then
			print( "WARNING: timer.resume( timerId ) cannot resume a timerId that is already expired." )
		end
		return 0
	elseif not x._pauseTime then
		if not fromAll then
			print( "WARNING: timer.resume( timerId ) ignored because timerId was not paused." )
		end
		return 0
	end

	local left = x._time - x._pauseTime
	local time = getTimer() + left
	x._time = time
	x._pauseTime = nil
	x._pauseRun = nil
	pausedRemove( x )
	if x._removed and x ~= firing then
		timer:_insert( x, time )
	end
	return left
end

local function always()
	return true
end

function timer.pauseAll()
	pauseMatching( always, getTimer() )
end

function timer.resumeAll()
	resumeMatching( always, getTimer() )
end

function timer.cancelAll()
	local function mark( t )
		if t then
			t._cancelled = true
			t._expired = true
		end
	end
	forEachLive( mark )
	for i = 1, #reinsertList do
		mark( reinsertList[i] )
	end
	mark( firing )
	local slots = pausedSlots
	for i = pausedTop, 1, -1 do
		local t = slots[i]
		if t then
			mark( t )
			t._pauseIndex = nil
		end
		slots[i] = nil
	end
	pausedTop, pausedLive = 0, 0
	dropPausedView()
end

function timer:enterFrame( event )
	-- Timers are normally put back at the end of their frame; any left here
	-- belong to a frame that a listener's error interrupted, and dropping them
	-- would lose those timers. (A listener that dispatches enterFrame itself
	-- gets the same: that inner frame takes what waits and ends the wait.)
	-- Such an error also left its timer as the one firing.
	passing, firing = false, nil
	if pendingCount > 0 then
		flushPending()
		queueTidy()
		self._updateNextTime()
	end
	if #reinsertList > 0 then
		flushReinsertList()
	end

	if heapCount == 0 then
		return
	end

	local frameTime = event.time
	local timerEvent
	passing, passTime = true, frameTime

	while heapCount > 0 and heapTimes[1] <= frameTime do
		local e = heap[1]
		heapPop( heap )
		e._inHeap = nil
		liveCount = liveCount - 1
		e._removed = true
		if runView then
			runViewRemove( e )
		end
		queueTidy()
		self._updateNextTime()

		-- Cancelling a timer also expires it.
		if not ( e._expired or e._pauseTime ) then
			local n = e._iterations
			if not timerEvent then
				timerEvent = { name = "timer", time = frameTime }
			end
			timerEvent.source = e
			if e._count then
				timerEvent.count = e._count
				e._count = e._count + 1
			end

			-- A listener table whose timer function went away since is
			-- passed over: its firing still counts.
			local listener = e._listener
			firing = e
			if type( listener ) == "function" then
				listener( timerEvent )
			elseif type( listener ) == "table" then
				local f = listener.timer
				if type( f ) == "function" then
					f( listener, timerEvent )
				end
			end
			firing = nil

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
				elseif e._expired then
					-- Cancelled by its own listener: it stays out.
				elseif e._inFrameIterations and e._delay > 0 then
					-- A delay of 0 or less would never catch up with the
					-- frame time; such timers fire once per frame instead.
					insert( e, time, true )
				else
					appendReinsert( e )
					if not listening then
						self._updateNextTime()
					end
				end
			end

			-- A timer that paused itself and then ran out would wait in
			-- _pausedTimers for ever: resume passes over expired timers.
			if e._expired and e._pauseTime then
				e._pauseTime = nil
				pausedRemove( e )
			end
		end
	end

	passing = false
	if pendingCount > 0 then
		flushPending()
		queueTidy()
		self._updateNextTime()
	end
	flushReinsertList()
end

return timer
