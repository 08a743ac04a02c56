-- 1,000 text objects whose Arabic text changes every frame: a word and a
-- number in Arabic-Indic digits, read from right to left.
local W, H = display.contentWidth, display.contentHeight
local COUNT = 1000
local DIGITS = { "٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩" }

local function digits(n)
	return (tostring(n):gsub("%d", function(d) return DIGITS[tonumber(d) + 1] end))
end

math.randomseed(7)
local texts = {}
for i = 1, COUNT do
	local t = display.newText("٠", math.random(W), math.random(H), native.systemFont, 12)
	t:setFillColor(1, 1, 0.5)
	texts[i] = t
end

local frame = 0
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	for i = 1, COUNT do
		texts[i].text = "رقم " .. digits(frame + i)
	end
end)

print("bench text-arabic: " .. COUNT .. " objects")
