-- 10,000 animated sprites drawn from one image sheet.
local W, H = display.contentWidth, display.contentHeight
local COUNT = 10000

local sheet = graphics.newImageSheet("sheet.png", { width = 32, height = 32, numFrames = 8 })
local sequences = {
	{ name = "spin", start = 1, count = 8, time = 400 },
	{ name = "blink", frames = { 1, 3, 5, 7 }, time = 300, loopDirection = "bounce" },
}

math.randomseed(7)
for i = 1, COUNT do
	local s = display.newSprite(sheet, sequences)
	s.x, s.y = math.random(W), math.random(H)
	s:setSequence(i % 2 == 0 and "spin" or "blink")
	s:play()
end

print("bench sprites: " .. COUNT .. " objects")
