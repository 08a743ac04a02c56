-- 1,000 boxes falling into a bin and piling up: the physics step and the
-- write-back of every body into its display object, each frame.
local physics = require "physics"
physics.start()

local COLUMNS, ROWS = 25, 40

local function wall(x, y, w, h)
	local r = display.newRect(x, y, w, h)
	r:setFillColor(0.4)
	physics.addBody(r, "static", { friction = 0.5 })
end
wall(160, 470, 320, 20)
wall(10, 240, 20, 480)
wall(310, 240, 20, 480)

for row = 0, ROWS - 1 do
	for column = 0, COLUMNS - 1 do
		local box = display.newRect(35 + column * 10 + (row % 2) * 2, 440 - row * 10, 9, 9)
		box:setFillColor(0.3 + 0.7 * column / COLUMNS, 0.5, 1 - 0.7 * row / ROWS)
		physics.addBody(box, { density = 1, friction = 0.5 })
	end
end

print("bench physics: " .. COLUMNS * ROWS .. " bodies")
