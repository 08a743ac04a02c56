-- Coloured 8x8 squares, each moved and turned every frame from Lua and
-- bounced at the edges. BENCH_COUNT sets how many (10,000 by default);
-- with BENCH_FRAMES set the game times that many frames after
-- BENCH_WARMUP (default 10) and prints "ms/frame: X"; with BENCH_STATS set
-- it also prints the renderer's statistics of the last timed frame.
local W, H = display.contentWidth, display.contentHeight
local COUNT = tonumber(os.getenv("BENCH_COUNT")) or 10000
local FRAMES = tonumber(os.getenv("BENCH_FRAMES"))
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 10
local STATS = os.getenv("BENCH_STATS")
if STATS then display.enableStatistics(true) end

math.randomseed(7)
local rects = {}
for i = 1, COUNT do
	local r = display.newRect(math.random(W), math.random(H), 8, 8)
	r:setFillColor(math.random(), math.random(), math.random())
	r.vx, r.vy = math.random() * 4 - 2, math.random() * 4 - 2
	rects[i] = r
end

-- The wall clock in seconds (the game's own timer runs on the stepped
-- clock under --frames).
local function now()
	local f = io.popen("date +%s.%N")
	local t = tonumber(f:read("*l"))
	f:close()
	return t
end

local frame, started = 0, nil
Runtime:addEventListener("enterFrame", function()
	for i = 1, COUNT do
		local r = rects[i]
		local x, y = r.x + r.vx, r.y + r.vy
		if x < 0 or x > W then r.vx = -r.vx end
		if y < 0 or y > H then r.vy = -r.vy end
		r.x, r.y = x, y
		r.rotation = r.rotation + 3
	end
	if FRAMES then
		frame = frame + 1
		if frame == WARMUP then
			started = now()
		elseif frame == WARMUP + FRAMES then
			print(string.format("ms/frame: %.3f", (now() - started) * 1000 / FRAMES))
			if STATS then
				local s = {}
				display.getStatistics(s)
				print(string.format("statistics: preparation %.2f ms, render CPU %.2f ms, %d draw calls, %d triangles, %d geometry binds, %d program binds, %d texture binds",
					s.preparationTime, s.renderTimeCPU, s.drawCallCount, s.triangleCount, s.geometryBindCount, s.programBindCount, s.textureBindCount))
			end
		end
	end
end)

print("bench rects: " .. COUNT .. " objects")
