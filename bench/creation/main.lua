-- Creation and removal cost: makes N rectangles with display.newRect, takes
-- every other one out with removeSelf, then collects the removed half (the
-- orphan collection that ends every frame: it finalizes and deletes removed
-- objects) and lets the next frame draw the rest. For N = 10,000, 100,000
-- and 1,000,000 (BENCH_COUNTS overrides: "1000 5000"); the game ends itself
-- when done. Prints one table: seconds and microseconds per object of each
-- step (per created, removed, collected and drawn object). A flat cost per
-- object keeps the last column level as N grows.
--
--   build/bin/zolvin --headless bench/creation
local counts = {}
for n in (os.getenv("BENCH_COUNTS") or "10000 100000 1000000"):gmatch("%d+") do
	counts[#counts + 1] = tonumber(n)
end

-- The wall clock in seconds (the game's own timer may run on a stepped
-- clock): LuaSocket's, or the date command's where it is missing.
local ok, socket = pcall(require, "socket")
local now
if ok and type(socket) == "table" and socket.gettime then
	now = socket.gettime
else
	now = function()
		local f = io.popen("date +%s.%N")
		local t = tonumber(f:read("*l"))
		f:close()
		return t
	end
end

local function row(step, n, per, seconds)
	print(string.format("%-10s %9d %10.3f %10.3f", step, n, seconds, seconds * 1e6 / per))
end

print(string.format("%-10s %9s %10s %10s", "step", "objects", "seconds", "us/object"))

-- One step per frame: create, remove half and collect it; (next frame) the
-- rest was drawn, clear.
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
		local half = math.ceil(n / 2)
		started = now()
		for i = 1, n, 2 do
			objects[i]:removeSelf()
			objects[i] = nil
		end
		row("remove", n, half, now() - started)
		started = now()
		collectgarbage("collectorphans")
		row("collect", n, half, now() - started)
		step, started = "drawn", now()
	elseif step == "drawn" then
		-- The last frame drew the half that stays (and ended the step).
		row("frame", n, n - math.ceil(n / 2), now() - started)
		for i = 2, n, 2 do
			objects[i]:removeSelf()
		end
		objects = nil
		collectgarbage()
		step, k = "create", k + 1
	end
end)
