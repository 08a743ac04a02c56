-- The peer engine's side of the rects benchmark: the same work per frame
-- as bench/games/rects (coloured 8x8 squares moved and turned every frame
-- and bounced at the edges), drawn each frame with the engine's own batched
-- rectangle call. BENCH_COUNT, BENCH_FRAMES and BENCH_WARMUP as there.
local W, H = 640, 960
local COUNT = tonumber(os.getenv("BENCH_COUNT")) or 10000
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 10

local rects = {}

function love.load()
	math.randomseed(7)
	for i = 1, COUNT do
		rects[i] = {
			x = math.random(W), y = math.random(H), rotation = 0,
			vx = math.random() * 4 - 2, vy = math.random() * 4 - 2,
			r = math.random(), g = math.random(), b = math.random(),
		}
	end
	print("bench rects: " .. COUNT .. " objects")
end

local frame, started = 0, nil

function love.update()
	for i = 1, COUNT do
		local r = rects[i]
		local x, y = r.x + r.vx, r.y + r.vy
		if x < 0 or x > W then r.vx = -r.vx end
		if y < 0 or y > H then r.vy = -r.vy end
		r.x, r.y = x, y
		r.rotation = r.rotation + 3
	end
	frame = frame + 1
	if frame == WARMUP then
		started = love.timer.getTime()
	elseif frame == WARMUP + FRAMES then
		print(string.format("ms/frame: %.3f", (love.timer.getTime() - started) * 1000 / FRAMES))
		love.event.quit()
	end
end

local rad = math.rad
local graphics = love.graphics

function love.draw()
	for i = 1, COUNT do
		local r = rects[i]
		graphics.setColor(r.r, r.g, r.b)
		graphics.push()
		graphics.translate(r.x, r.y)
		graphics.rotate(rad(r.rotation))
		graphics.rectangle("fill", -4, -4, 8, 8)
		graphics.pop()
	end
end

-- The usual loop without its 1 ms sleep per frame: vsync is off, and the
-- frames run back to back as the engine's do.
function love.run()
	love.load()
	love.timer.step()
	return function()
		love.event.pump()
		for name, a in love.event.poll() do
			if name == "quit" then return a or 0 end
		end
		love.update(love.timer.step())
		graphics.origin()
		graphics.clear(0, 0, 0)
		love.draw()
		graphics.present()
	end
end
