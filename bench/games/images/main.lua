-- Images of one 16x16 PNG, each moved and turned every frame from Lua and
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
local images = {}
for i = 1, COUNT do
	local image = display.newImage("square16.png", math.random(W), math.random(H))
	image.vx, image.vy = math.random() * 4 - 2, math.random() * 4 - 2
	images[i] = image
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
		local image = images[i]
		local x, y = image.x + image.vx, image.y + image.vy
		if x < 0 or x > W then image.vx = -image.vx end
		if y < 0 or y > H then image.vy = -image.vy end
		image.x, image.y = x, y
		image.rotation = image.rotation + 3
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

print("bench images: " .. COUNT .. " objects")
