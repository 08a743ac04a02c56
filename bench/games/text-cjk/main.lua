-- 1,000 text objects whose Chinese text changes every frame.
local W, H = display.contentWidth, display.contentHeight
local COUNT = 1000
local NUMERALS = { "〇", "一", "二", "三", "四", "五", "六", "七", "八", "九" }

-- The number in Chinese numerals, digit by digit.
local function numerals(n)
	return (tostring(n):gsub("%d", function(d) return NUMERALS[tonumber(d) + 1] end))
end

math.randomseed(7)
local texts = {}
for i = 1, COUNT do
	local t = display.newText("〇", math.random(W), math.random(H), native.systemFont, 12)
	t:setFillColor(1, 1, 0.5)
	texts[i] = t
end

local frame = 0
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	for i = 1, COUNT do
		texts[i].text = "第" .. numerals(frame + i) .. "号"
	end
end)

print("bench text-cjk: " .. COUNT .. " objects")
