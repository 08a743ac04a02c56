-- The peer engine's side of the images benchmark: the same work per frame
-- as bench/games/images (images of one 16x16 PNG moved and turned every
-- frame and bounced at the edges), each drawn centred on its position.
-- BENCH_COUNT, BENCH_FRAMES and BENCH_WARMUP as there.
local W, H = 640, 960
local COUNT = tonumber(os.getenv("BENCH_COUNT")) or 10000
local FRAMES = tonumber(os.getenv("BENCH_FRAMES")) or 200
local WARMUP = tonumber(os.getenv("BENCH_WARMUP")) or 10

local images = {}
local picture

function love.load()
	picture = love.graphics.newImage("square16.png")
	math.randomseed(7)
	for i = 1, COUNT do
		images[i] = {
			x = math.random(W), y = math.random(H), rotation = 0,
			vx = math.random() * 4 - 2, vy = math.random() * 4 - 2,
		}
	end
	print("bench images: " .. COUNT .. " objects")
end

local frame, started = 0, nil

function love.update()
	for i = 1, COUNT do
		local image = images[i]
		local x, y = image.x + image.vx, image.y + image.vy
		if x < 0 or x > W then image.vx = -image.vx end
		if y < 0 or y > H then image.vy = -image.vy end
		image.x, image.y = x, y
		image.rotation = image.rotation + 3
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
		local image = images[i]
		graphics.draw(picture, image.x, image.y, rad(image.rotation), 1, 1, 8, 8)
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
