-- 10,000 coloured rectangles, each moved and turned every frame from Lua.
local W, H = display.contentWidth, display.contentHeight
local COUNT = 10000

math.randomseed(7)
local rects = {}
for i = 1, COUNT do
	local r = display.newRect(math.random(W), math.random(H), 8, 8)
	r:setFillColor(math.random(), math.random(), math.random())
	r.vx, r.vy = math.random() * 4 - 2, math.random() * 4 - 2
	rects[i] = r
end

Runtime:addEventListener("enterFrame", function()
	for i = 1, COUNT do
		local r = rects[i]
		local x, y = r.x + r.vx, r.y + r.vy
		if x < 0 or x > W then r.vx = -r.vx end
		if y < 0 or y > H then r.vy = -r.vy end
		r.x, r.y = x, y
		r.rotation = r.rotation + 3
	end
end)

print("bench rects: " .. COUNT .. " objects")
