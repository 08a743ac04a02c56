-- Creation and removal cost: makes N rectangles with display.newRect, then
-- takes every other one out with removeSelf; the next frame collects them
-- (it finalizes and deletes removed objects) and draws the rest. For N =
-- 10,000, 100,000 and 1,000,000 (BENCH_COUNTS overrides: "1000 5000"); the
-- game ends itself when done. Prints one table: seconds and microseconds
-- per object of each step. A flat cost per object keeps the last column
-- level as N grows.
--
--   build/bin/zolvin --headless bench/creation
local counts = {}
for n in (os.getenv("BENCH_COUNTS") or "10000 100000 1000000"):gmatch("%d+") do
	counts[#counts + 1] = tonumber(n)
end

-- The wall clock in seconds (the game's own timer may run on a stepped
-- clock).
local function now()
	local f = io.popen("date +%s.%N")
	local t = tonumber(f:read("*l"))
	f:close()
	return t
end

local function row(step, n, per, seconds)
	print(string.format("%-10s %9d %10.3f %10.3f", step, n, seconds, seconds * 1e6 / per))
end

print(string.format("%-10s %9s %10s %10s", "step", "objects", "seconds", "us/object"))

-- One step per frame: create, remove half, (next frame) collect, clear.
local k, step, objects, started = 1, "create", nil, nil
Runtime:addEventListener("enterFrame", function()
	local n = counts[k]
	if not n then
		os.exit(0)
	end
	if step == "create" then
		objects = {}
		started = now()
		for i = 1, n do
			objects[i] = display.newRect(i % 300, i % 400, 8, 8)
		end
		row("create", n, n, now() - started)
		started = now()
		for i = 1, n, 2 do
			objects[i]:removeSelf()
			objects[i] = nil
		end
		row("remove", n, math.ceil(n / 2), now() - started)
		step, started = "collected", now()
	elseif step == "collected" then
		-- The last frame collected the removed half and drew the rest.
		row("collect", n, math.ceil(n / 2), now() - started)
		for i = 2, n, 2 do
			objects[i]:removeSelf()
		end
		objects = nil
		collectgarbage()
		step, k = "create", k + 1
	end
end)
