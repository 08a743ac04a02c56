-- 1,000 text objects whose text changes every frame.
local W, H = display.contentWidth, display.contentHeight
local COUNT = 1000

math.randomseed(7)
local texts = {}
for i = 1, COUNT do
	local t = display.newText("0", math.random(W), math.random(H), native.systemFont, 12)
	t:setFillColor(1, 1, 0.5)
	texts[i] = t
end

local frame = 0
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	for i = 1, COUNT do
		texts[i].text = tostring(frame + i)
	end
end)

print("bench text: " .. COUNT .. " objects")
